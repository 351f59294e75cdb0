/*
 * Lists the notes held by the core's trash and turns swipes and row actions into a restore or a
 * purge. sync() copies the sort field, the notes and the loading flag from the core into the model
 * and the frame. Nothing here listens for changes in the core, so sync() has to be called after
 * each one. A restore runs at once, while a purge first goes through a question, whichever gesture
 * started it.
 */
#include "app/screens/list/server_trash_view.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/screens/shared/note_dialogs.h"
#include "app/services/media_links.h"
#include "app/state/note_list_core.h"
#include "app/util/futures.h"
#include "app/widgets/note_list_frame.h"
#include "app/widgets/note_list_view.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/theme_colors.h"

namespace {
const QColor kRestoreTint(0x2E, 0x7D, 0x32);
const QColor kRestoreIcon(0x1B, 0x5E, 0x20);
constexpr int kHintMs = 2000;
}  // namespace

ServerTrashView::ServerTrashView(NoteListCore* core, NoteThumbnails* thumbnails, QWidget* parent)
    : QWidget(parent), _core(core) {
  setObjectName(QStringLiteral("serverTrashView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  _model.setThumbFinder(thumbUrls);
  _frame = new NoteListFrame(&_model, thumbnails, this);
  layout->addWidget(_frame);
  NoteListView* view = _frame->view();
  view->setAccessibleName(QStringLiteral("Trash"));
  view->setSwipeBackground([](const Note&, SwipeDirection dir) {
    const ThemeColors& theme = ThemeColors::current();
    if (dir == SwipeDirection::startToEnd) return SwipeBackground{withAlpha(kRestoreTint, 0.18), AppIcon::restore, kRestoreIcon};
    return SwipeBackground{withAlpha(theme.error, 0.16), AppIcon::deleteForever, theme.error};
  });
  // The actions hold a copy of the note, not the row number, so they still act on the right note
  // if rows shift before one is chosen.
  view->setRowActions([this](int row) {
    const Note note = _model.noteAt(row);
    return QList<RowAction>{{QStringLiteral("Restore"), [this, note] { restore(note); }},
                            {QStringLiteral("Delete forever"), [this, note] { askPurge(note); }}};
  });
  connect(view, &NoteListView::tapped, this, [this](int) {
    NoticeArea::sinkFor(this)(Notice::plain(QStringLiteral("Drag right to restore, left to delete forever"), kHintMs));
  });
  connect(view, &NoteListView::swipeCommitted, this,
          [this](int row, SwipeDirection dir) { onSwipe(row, dir == SwipeDirection::startToEnd ? 1 : -1); });
  connect(view, &NoteListView::refreshRequested, this, [this] {
    // The load can outlast the list view, so the continuation checks a guarded pointer before it
    // ends the refresh state.
    QPointer<NoteListView> v(listView());
    v->setRefreshing(true);
    Futures::then(_core->trash().load(), this, [v](QFuture<void>) {
      if (v) v->setRefreshing(false);
    });
  });
}

NoteListView* ServerTrashView::listView() const { return _frame->view(); }

void ServerTrashView::sync() {
  _model.setSortField(_core->sort().field);
  _model.setNotes(_core->trash().notes());
  const bool loading = _core->trash().loading();
  _frame->setLoading(loading);
  // During a first load the list has no notes either, so the message waits until loading is over.
  _frame->setEmptyText(!loading && _core->trash().notes().isEmpty() ? QStringLiteral("Trash is empty.") : QString());
}

void ServerTrashView::restore(const Note& note) {
  const NoticeSink notices = NoticeArea::sinkFor(this);
  // The note is read again after remove(), so the reference must not point into the trash's own
  // list. The callers here pass copies.
  _core->trash().remove(note);
  _core->trash().restore(note, notices);
}

void ServerTrashView::askPurge(const Note& note, std::function<void(bool)> done) {
  QPointer<ServerTrashView> self(this);
  // The answer may come after the view is gone, hence the guarded pointer. `done` runs for a no as
  // well, and it receives the answer, not the outcome of the purge.
  confirmPurgeNote(this, note.title, [self, note, done](bool yes) {
    if (self && yes) {
      const NoticeSink notices = NoticeArea::sinkFor(self);
      self->_core->trash().remove(note);
      self->_core->trash().purge(note, notices);
    }
    if (done) done(yes);
  });
}

void ServerTrashView::onSwipe(int row, int direction) {
  if (row < 0 || row >= _model.rowCount()) return;
  const Note note = _model.noteAt(row);
  NoteListView* view = listView();
  if (direction > 0) {
    view->settleSwipe(false);
    restore(note);
    return;
  }
  QPointer<NoteListView> v(view);
  askPurge(note, [v](bool purged) {
    // A yes gives settleSwipe(false), as for a restore, since the note leaves the list. A no gives
    // settleSwipe(true), since the note stays.
    if (v) v->settleSwipe(!purged);
  });
}
