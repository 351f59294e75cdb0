#include "app/screens/editor/editor_attach.h"

#include <QFuture>
#include <QMimeData>
#include <QWidget>

#include "app/screens/editor/editor_media.h"
#include "app/services/editor_page_bridge.h"
#include "app/services/file_ingest.h"
#include "app/services/ingest_file.h"
#include "app/state/editor_backend.h"
#include "app/state/editor_core.h"
#include "app/state/workspace_controller.h"
#include "app/util/futures.h"
#include "app/widgets/actions_popup.h"
#include "platform/pickers.h"
#include "platform/stand_ins.h"

EditorAttach::EditorAttach(QWidget* pane, EditorCore* core, EditorMedia* media, EditorBackend* backend,
                           WorkspaceController* workspace, ActionScreen* messages)
    : QObject(pane),
      _pane(pane),
      _core(core),
      _media(media),
      _backend(backend),
      _workspace(workspace),
      _messages(messages) {}

void EditorAttach::openMenu(QWidget* anchor) {
  if (!_pane || !_core || !_media) return;
  if (_core->plainView()) {
    _media->canAttach();
    return _core->refocusEditor();
  }
  // A click on the bar leaves the page without its focus: typing goes on in the document.
  // Drawings live in the note itself: they need no upload.
  QList<PopupAction<QString>> rows;
  // Without a server the file rows stay, saying why they cannot be used; choosing one tells it again.
  const std::optional<QString> fileSubtitle =
      _backend && _backend->serverConfigured() ? std::nullopt : std::optional(EditorMedia::kNoServer);
  Pickers* pickers = StandIns::pickers();
  rows.append({QStringLiteral("image"), QStringLiteral("Choose Image"), AppIcon::photoLibrary, {}, fileSubtitle});
  // Only a camera that is there is offered.
  if (pickers && pickers->hasCamera())
    rows.append({QStringLiteral("camera"), QStringLiteral("Camera"), AppIcon::camera, {}, fileSubtitle});
  rows.append({QStringLiteral("file"), QStringLiteral("Choose File"), AppIcon::folderOpen, {}, fileSubtitle});
  if (_core->noteId()) {
    rows.append({QStringLiteral("draw:excalidraw"), QStringLiteral("Sketch"), AppIcon::editDocument});
    rows.append({QStringLiteral("draw:pixel"), QStringLiteral("Pixel Drawing"), AppIcon::mosaic});
  }
  PopupOptions options;
  options.title = QStringLiteral("Attach");
  if (QWidget* window = _pane->window(); anchor && window)
    options.anchorRect = QRectF(QRect(anchor->mapTo(window, QPoint(0, 0)), anchor->size()));
  QPointer<EditorAttach> self(this);
  showActionsPopup<QString>(_pane, rows, options, [self](std::optional<QString> kind) {
    if (!self || !self->_core || !self->_media) return;
    if (kind && kind->startsWith(QLatin1String("draw:"))) {
      // The page opens the drawing; the focus comes back when it closes.
      self->_core->bridge()->callPage(QStringLiteral("newDrawing"), {kind->mid(5)});
      return;
    }
    if (kind && self->_media->canAttach()) self->_media->pickAndUpload(*kind, StandIns::pickers());
    self->_core->refocusEditor();
  });
}

void EditorAttach::takeDrop(const QMimeData& drop, bool selected) {
  // Told at once, before any file is read.
  if (!_media || (selected && !_media->canAttach())) return;
  QPointer<EditorAttach> self(this);
  Futures::then(FileIngest::fromDrop(drop), this, [self, selected](QFuture<FileIngest::Collected> f) {
    if (!self || !self->_media) return;
    FileIngest::Collected dropped;
    try {
      dropped = f.result();
    } catch (const std::exception&) {
    }
    QList<IngestFile>& files = dropped.files;
    const int tooLarge = dropped.tooLarge;
    if (selected) {
      if (files.isEmpty())
        return emit self->message(FileIngest::withTooLarge(QStringLiteral("Nothing to attach."), tooLarge));
      if (tooLarge > 0) emit self->message(FileIngest::withTooLarge(QString(), tooLarge));
      return self->_media->ingestDroppedFiles(files);
    }
    // Without an open note every dropped file becomes a note of its own.
    if (files.isEmpty())
      return emit self->message(FileIngest::withTooLarge(QStringLiteral("Nothing to import."), tooLarge));
    QPointer<WorkspaceController> workspace = self->_workspace;
    const bool started = self->_backend && self->_backend->importAsNotes(
                                               std::move(files), self->_messages,
                                               workspace ? workspace->activeTag() : std::nullopt,
                                               [workspace](const Note& note) {
                                                 if (workspace) workspace->selectNote(note.id);
                                               },
                                               tooLarge);
    if (!started) emit self->message(QStringLiteral("Connect a daemon to import files."));
  });
}
