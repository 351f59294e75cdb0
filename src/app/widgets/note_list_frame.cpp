/*
 * Stacks three children in one widget and decides which of them shows. setLoading() swaps the list
 * for the spinner, setEmptyText() lays a text over the list, and place() gives all three their
 * geometry. Leaving the loading state does not bring the text back by itself, so setEmptyText()
 * has to come after setLoading(false).
 */
#include "app/widgets/note_list_frame.h"

#include <QLabel>

#include "app/widgets/busy_spinner.h"
#include "app/widgets/note_list_view.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/widgets_layout.h"

NoteListFrame::NoteListFrame(NoteListModel* model, NoteThumbnails* thumbnails, QWidget* parent) : QWidget(parent) {
  _view = new NoteListView(model, thumbnails, this);
  _empty = plainLabel(this);
  _empty->setObjectName(QStringLiteral("emptyListLine"));
  _empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  _empty->setWordWrap(true);
  _empty->setFont(uiFont(13.5));
  _empty->setAttribute(Qt::WA_TransparentForMouseEvents);
  _empty->hide();
  _progress = new BusySpinner(28, 3, this);
  _progress->setObjectName(QStringLiteral("listProgress"));
  _progress->setAccessibleName(QStringLiteral("Loading"));
  _progress->setColor(ThemeColors::current().primary);
  _progress->resize(_progress->sizeHint());
  _progress->hide();
}

// isVisibleTo() asks for the spinner's own state, so the answer holds even before the frame itself
// is on screen.
bool NoteListFrame::isLoading() const { return _progress->isVisibleTo(this); }

void NoteListFrame::setLoading(bool loading) {
  _progress->setVisible(loading);
  _view->setVisible(!loading);
  if (loading) _empty->hide();
  place();
}

void NoteListFrame::setEmptyText(const QString& text) {
  _empty->setText(text);
  _empty->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().muted().name()));
  _empty->setVisible(!text.isEmpty() && !isLoading());
  if (_empty->isVisibleTo(this)) _empty->raise();
}

void NoteListFrame::resizeEvent(QResizeEvent*) { place(); }

void NoteListFrame::place() {
  _view->setGeometry(rect());
  // 24 pixels stay free on either side: a width of 300 leaves 252, and a frame narrower than 48
  // gets 0 instead of a negative width.
  _empty->setGeometry(24, WidgetsLayout::kListEmptyLineTop, qMax(0, width() - 48),
                      qMax(0, height() - WidgetsLayout::kListEmptyLineTop));
  _progress->move((width() - _progress->width()) / 2, (height() - _progress->height()) / 2);
}
