#include "app/screens/editor/editor_routes.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QWidget>

#include "app/models/note_link.h"
#include "app/screens/editor/backlinks_screen.h"
#include "app/screens/editor/note_link_picker.h"
#include "app/screens/editor/note_versions_screen.h"
#include "app/screens/editor/plain_note_view.h"
#include "app/services/editor_page_bridge.h"
#include "app/state/editor_backend.h"
#include "app/state/editor_core.h"
#include "app/state/note_versions_controller.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/root_navigator.h"

EditorRoutes::EditorRoutes(QWidget* pane, EditorCore* core, PlainNoteView* plain, EditorBackend* backend,
                           WorkspaceController* workspace)
    : QObject(pane), _pane(pane), _core(core), _plain(plain), _backend(backend), _workspace(workspace) {}

void EditorRoutes::_push(RootNavigator* navigator, QWidget* page) {
  navigator->push(page);
  // The page goes however it is left (a choice, Escape, Back): the keyboard goes back to the
  // note's caret, as when a menu of the note closes. The navigator has shown the pane again
  // by then (it heard of the page's end first). A control elsewhere that has the keyboard
  // by then (the search field, after the pages were all left for it) keeps it.
  connect(page, &QObject::destroyed, this, [this] {
    if (!_pane || !_pane->isVisible() || !_core) return;
    const QWidget* focused = QApplication::focusWidget();
    if (focused && focused != _pane && !focused->isAncestorOf(_pane) && !_pane->isAncestorOf(focused)) return;
    emit keyboardBack();
  });
}

void EditorRoutes::linkToNote() {
  RootNavigator* navigator = _pane ? RootNavigator::of(_pane) : nullptr;
  if (!navigator || !_backend || !_backend->store() || !_core) return;
  const QPointer<EditorRoutes> self(this);
  _push(
      navigator,
      new NoteLinkPicker(_backend->libraryPath(), _core->noteId(), [self](const std::optional<Note>& chosen) {
        if (!chosen || !self) return;
        // The picker is going: the pane is shown again once its route has left the stack.
        QMetaObject::invokeMethod(
            self,
            [self, note = *chosen] {
              if (!self || !self->_pane || !self->_pane->isVisible() || !self->_core) return;
              const QString title = note.title.isEmpty() ? QStringLiteral("note") : note.title;
              if (self->_core->plainView() && self->_plain) {
                // The link as Markdown, at the plain-text view's cursor.
                QString label = title;
                label.replace(QLatin1Char('['), QStringLiteral("\\["))
                    .replace(QLatin1Char(']'), QStringLiteral("\\]"));
                self->_plain->editor()->insertPlainText(
                    QStringLiteral("[%1](%2)").arg(label, noteLinkUrl(note.id)));
                return self->_core->refocusEditor();
              }
              self->_core->bridge()->callPage(QStringLiteral("insertLink"), {noteLinkUrl(note.id), title},
                                              [core = self->_core](const QVariant&) {
                                                if (core) core->refocusEditor();
                                              });
            },
            Qt::QueuedConnection);
      }));
}

void EditorRoutes::openBacklinks() {
  const std::optional<QString> id = _core ? _core->noteId() : std::nullopt;
  RootNavigator* navigator = _pane ? RootNavigator::of(_pane) : nullptr;
  if (!id || !navigator || !_backend || !_backend->store()) return;
  const QPointer<WorkspaceController> workspace = _workspace;
  _push(navigator,
        new BacklinksScreen(_backend->libraryPath(), *id, BacklinksScreen::headerTitle(_core->markdown()),
                            [workspace](const QString& noteId) {
                              if (workspace) workspace->selectNote(noteId);
                            }));
}

void EditorRoutes::openVersions() {
  const std::optional<QString> noteId = _core ? _core->noteId() : std::nullopt;
  if (!noteId || !_pane || !_backend) return;
  auto* history =
      new NoteVersionsController(_backend->client(), _backend->engine(), _backend->store(), *noteId);
  auto* screen = new NoteVersionsScreen(history, _core->markdown());
  QPointer<EditorRoutes> self(this);
  QPointer<EditorCore> core(_core);
  QPointer<NoteVersionsController> pushes(history);
  screen->setSaveFirst([core, pushes](std::function<void(bool)> done) {
    if (!core) return done(false);
    core->persistNote([pushes, done] {
      if (!pushes) return done(false);
      pushes->pushNoteEdit(done);
    });
  });
  screen->setClosed([self, core, id = *noteId](std::optional<QString> body) {
    if (!body || !self || !core || core->noteId() != id) return;
    // The save answers after the page has left the window: the pane shows the notice.
    core->replaceDocument(*body, [self, core] {
      if (!self || !core) return;
      emit self->message(QStringLiteral("Version restored"));
      core->refocusEditor();
    });
  });
  if (RootNavigator* navigator = RootNavigator::of(_pane)) return _push(navigator, screen);
  // A pane outside the window's navigator: the page covers its window.
  QWidget* host = _pane->window();
  screen->setParent(host);
  screen->setGeometry(host->rect());
  screen->show();
  screen->raise();
  screen->setFocus();
}
