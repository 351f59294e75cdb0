/*
 * Stacks the floating buttons in a column without margins; the widget owns them and centres them
 * on one line, whatever their sizes.
 */
#include "app/widgets/fab_stack.h"

#include <QVBoxLayout>

#include "app/widgets/dictate_fab.h"
#include "app/widgets/new_note_fab.h"

FabStack::FabStack(std::function<void()> onNewNote, std::function<void()> onNewNoteLongPress,
                   std::function<void()> onDictate, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("fabStack"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // Holds the widget at its layout's size hint, so it is no larger than its buttons need.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // An empty function leaves `_dictate` null, which users of dictateButton() must allow for.
  if (onDictate) {
    _dictate = new DictateFab(std::move(onDictate), this);
    layout->addWidget(_dictate, 0, Qt::AlignHCenter);
  }
  _newNote = new NewNoteFab(std::move(onNewNote), std::move(onNewNoteLongPress), this);
  layout->addWidget(_newNote, 0, Qt::AlignHCenter);
}
