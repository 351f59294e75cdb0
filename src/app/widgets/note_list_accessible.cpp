/*
 * Exposes the note list to Qt's accessibility system. A factory creates the list node, which
 * creates row nodes on request and caches their ids by note id. Row nodes hold no index: each
 * query looks the note up in the model again, so a node survives reordering and turns invalid once
 * its note is gone.
 */
#include "app/widgets/note_list_accessible.h"

#include "app/state/note_list_model.h"
#include "app/widgets/note_list_view.h"

void NoteListAccessible::installFactory() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory([](const QString&, QObject* object) -> QAccessibleInterface* {
    if (auto* view = qobject_cast<NoteListView*>(object)) return new NoteListAccessible(view);
    // Null declines the object, leaving other factories to handle it.
    return nullptr;
  });
}

NoteListAccessible::NoteListAccessible(NoteListView* view) : QAccessibleWidget(view, QAccessible::List) {}

// Row nodes are registered with Qt under their own ids and have no QObject behind them, so the
// list removes them here.
NoteListAccessible::~NoteListAccessible() {
  for (QAccessible::Id id : std::as_const(_rows)) QAccessible::deleteAccessibleInterface(id);
}

NoteListView* NoteListAccessible::view() const { return static_cast<NoteListView*>(widget()); }

int NoteListAccessible::childCount() const { return view() ? view()->noteModel()->rowCount() : 0; }

QAccessibleInterface* NoteListAccessible::child(int index) const {
  NoteListView* v = view();
  if (!v || index < 0 || index >= v->noteModel()->rowCount()) return nullptr;
  const QString id = v->noteModel()->noteAt(index).id;
  // Keyed by note, not position: if a note moves from row 3 to row 0, child(0) returns the node
  // that child(3) gave before.
  auto it = _rows.constFind(id);
  if (it != _rows.constEnd()) {
    // The stored id may no longer resolve to a node; then a new one is made and replaces the
    // entry.
    if (QAccessibleInterface* existing = QAccessible::accessibleInterface(*it)) return existing;
  }
  auto* row = new NoteRowAccessible(v, id);
  _rows.insert(id, QAccessible::registerAccessibleInterface(row));
  return row;
}

int NoteListAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto* row = dynamic_cast<const NoteRowAccessible*>(child);
  if (!row || !view()) return -1;
  return view()->noteModel()->rowOf(row->noteId());
}

QAccessibleInterface* NoteListAccessible::childAt(int x, int y) const {
  NoteListView* v = view();
  if (!v) return nullptr;
  // Screen readers pass screen coordinates, while indexAt() expects viewport ones.
  const QPoint local = v->viewport()->mapFromGlobal(QPoint(x, y));
  const QModelIndex index = v->indexAt(local);
  return index.isValid() ? child(index.row()) : nullptr;
}

NoteRowAccessible::NoteRowAccessible(NoteListView* view, const QString& noteId) : _view(view), _id(noteId) {}

// Gives -1 when the view is destroyed or the note has left the model. The other methods test this
// before using `_view`, so a non-negative row also means the view is alive.
int NoteRowAccessible::row() const { return _view ? _view->noteModel()->rowOf(_id) : -1; }

bool NoteRowAccessible::isValid() const { return row() >= 0; }

QWindow* NoteRowAccessible::window() const {
  return _view && _view->window() ? _view->window()->windowHandle() : nullptr;
}

QAccessibleInterface* NoteRowAccessible::parent() const {
  return _view ? QAccessible::queryAccessibleInterface(_view.data()) : nullptr;
}

QString NoteRowAccessible::text(QAccessible::Text t) const {
  const int r = row();
  if (r < 0 || t != QAccessible::Name) return QString();
  return _view->noteModel()->texts(r).semantic;
}

QRect NoteRowAccessible::rect() const {
  const int r = row();
  if (r < 0) return QRect();
  // visualRect() is relative to the viewport, so the mapping to the screen goes through the
  // viewport, not the view.
  const QRect local = _view->visualRect(_view->noteModel()->index(r));
  return QRect(_view->viewport()->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State NoteRowAccessible::state() const {
  QAccessible::State s;
  const int r = row();
  if (r < 0) {
    s.invalid = true;
    return s;
  }
  s.focusable = true;
  s.selectable = true;
  s.selected = _view->noteModel()->data(_view->noteModel()->index(r), NoteListModel::SelectedRole).toBool();
  s.focused = _view->hasFocus() && _view->currentIndex().row() == r;
  const QRect shown = _view->viewport()->rect();
  // A partly visible row still counts as on screen; only one with no overlap is offscreen.
  s.offscreen = !shown.intersects(_view->visualRect(_view->noteModel()->index(r)));
  return s;
}

void* NoteRowAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The cast must come before the conversion to void*: the action interface is a second base, at a
  // different address from the object's first one.
  if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
  return nullptr;
}

QStringList NoteRowAccessible::actionNames() const {
  const int r = row();
  if (r < 0) return {};
  QStringList names{pressAction()};
  for (const RowAction& a : _view->rowActions(r)) names << a.label;
  return names;
}

void NoteRowAccessible::doAction(const QString& actionName) {
  const int r = row();
  if (r < 0) return;
  if (actionName == pressAction()) {
    _view->activateRow(r);
    return;
  }
  // Actions are fetched anew and matched by label, so a name that no longer applies does nothing,
  // and of two equal labels the first one runs.
  for (const RowAction& a : _view->rowActions(r)) {
    if (a.label == actionName) {
      if (a.run) a.run();
      return;
    }
  }
}
