/*
 * Shows note titles through a NoteTitleModel and keeps at most one row highlighted, which a field
 * elsewhere can steer. Notes come in by setNotes, which resets the model and so also drops the
 * highlight; clicks go out as rowClicked. The highlight is no field of its own but the selection
 * model's current, selected index.
 */
#include "app/screens/editor/note_title_list.h"

#include "app/screens/editor/note_title_model.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

NoteTitleList::NoteTitleList(AppIcon icon, int iconSize, QWidget* parent) : QListView(parent) {
  const ThemeColors& theme = ThemeColors::current();
  _model = new NoteTitleModel(makeIcon(icon, theme.primary, iconSize), this);
  // This also creates the selection model that highlighted() and setHighlighted() work on.
  setModel(_model);
  setObjectName(QStringLiteral("noteTitleList"));
  // A library may hold 100,000 notes: rows of one height are laid out without measuring each.
  setUniformItemSizes(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setIconSize(QSize(iconSize, iconSize));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setMouseTracking(true);
  setFont(uiFont(14));
  setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; outline: 0; color: %1; }"
                               " QListView::item { border-bottom: 1px solid %2; padding: 10px 12px; color: %1; }"
                               " QListView::item:hover { background: %3; }"
                               " QListView::item:selected { background: %4; color: %1; }")
                    .arg(theme.onSurface.name(), withAlpha(theme.outline, 0.35).name(QColor::HexArgb),
                         withAlpha(theme.onSurface, 0.05).name(QColor::HexArgb),
                         withAlpha(theme.primary, 0.18).name(QColor::HexArgb)));
  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit rowClicked(index.row());
  });
}

void NoteTitleList::setNotes(QList<Note> notes) { _model->setNotes(std::move(notes)); }

const QList<Note>& NoteTitleList::notes() const { return _model->notes(); }

// A current index alone is not enough: a view can have a current row that is not selected, and
// that counts as none.
int NoteTitleList::highlighted() const {
  const QModelIndex current = selectionModel()->currentIndex();
  return current.isValid() && selectionModel()->isSelected(current) ? current.row() : -1;
}

// A row outside the list clears the highlight, so -1 means none. With three notes, 2 marks the
// last row and 3 clears.
void NoteTitleList::setHighlighted(int row) {
  if (row < 0 || row >= _model->rowCount()) {
    selectionModel()->clear();
    return;
  }
  const QModelIndex index = _model->index(row);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  scrollTo(index);
}
