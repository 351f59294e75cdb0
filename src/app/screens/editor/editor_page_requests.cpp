/*
 * Connects what the editor page asks for with native dialogs, menus, the backend and the share
 * sheet. The constructor does all the wiring: each signal of the core gets one handler, which
 * opens something over the pane or hands the request on. Answers go back through the core, while
 * errors leave through the message signal for the pane to show. A dialog or a future can finish
 * after the pane or the core has gone, so the handlers that wait hold guarded pointers and test
 * them again when called.
 */
#include "app/screens/editor/editor_page_requests.h"

#include <QFuture>
#include <QRect>
#include <QWidget>

#include "app/screens/editor/editor_attach.h"
#include "app/screens/editor/editor_drawing.h"
#include "app/screens/editor/editor_media.h"
#include "app/services/note_sharing.h"
#include "app/state/editor_backend.h"
#include "app/state/editor_core.h"
#include "app/util/futures.h"
#include "app/widgets/link_address_dialog.h"
#include "app/widgets/tag_editor_dialog.h"
#include "platform/stand_ins.h"

EditorPageRequests::EditorPageRequests(QWidget* pane, EditorCore* core, EditorMedia* media,
                                       EditorAttach* attach, EditorBackend* backend)
    : QObject(pane), _pane(pane), _core(core), _backend(backend) {
  connect(core, &EditorCore::tagEditorRequested, this, [this](const QStringList& tags, const QStringList& recent) {
    QPointer<EditorCore> open(_core);
    if (!_pane || !open) return;
    showTagEditor(
        _pane, [open](const QString& tag) { if (open) open->addTag(tag); },
        [open](const QString& tag) { if (open) open->removeTag(tag); }, tags, recent,
        [open] { if (open) open->refocusEditor(); });
  });
  connect(core, &EditorCore::linkAddressRequested, this, [this] {
    QPointer<EditorCore> open(_core);
    if (!_pane || !open) return;
    // An answer without an address is passed on as well, and the keyboard returns to the note in
    // both cases.
    askLinkAddress(_pane, [open](const std::optional<QString>& address) {
      if (!open) return;
      // The page sets the link first, then takes the keyboard back with its caret there.
      open->answerLinkAddress(address);
      open->refocusEditor();
    });
  });
  connect(core, &EditorCore::attachmentOpenRequested, this, [this](const QString& path, const QString& name) {
    if (!_backend) return;
    QPointer<EditorPageRequests> self(this);
    Futures::then(_backend->openAttachment(path, name, _origin()), this,
                  [self](QFuture<std::optional<QString>> f) {
                    // result() throws again whatever the task threw, and that must not escape into
                    // the event loop. Only an error returned as a text becomes a notice.
                    if (!self) return;
                    try {
                      if (const std::optional<QString> error = f.result()) emit self->message(*error);
                    } catch (const std::exception&) {
                    }
                  });
  });
  connect(core, &EditorCore::filesOffered, media, &EditorMedia::ingestFromEditorFiles);
  connect(core, &EditorCore::attachRequested, attach, [attach] { attach->openMenu(); });
  connect(core, &EditorCore::drawingRequested, this, [this](const QString& kind, const QString& svgB64) {
    if (_pane && _core) EditorDrawing::open(_core, _pane, kind, svgB64);
  });
  connect(core, &EditorCore::pngShareRequested, this, [this](const QByteArray& png, const QString& name) {
    ShareSheet* sheet = StandIns::shareSheet();
    if (!sheet) return emit message(QStringLiteral("Sharing is not available."));
    auto* sharing = new NoteSharing(*sheet, {}, this);
    QPointer<EditorPageRequests> self(this);
    sharing->sharePngBytes(png, name, _origin(), [self, sharing](std::optional<QString> error) {
      // The callback may still be running inside the sharing object, so its deletion waits for the
      // event loop.
      sharing->deleteLater();
      if (self && error) emit self->message(*error);
    });
  });
}

// A 1 x 1 rectangle at the pane's centre, on the screen.
QRect EditorPageRequests::_origin() const {
  // A pane of 401 x 301 whose corner is at (100, 50) on the screen gives the point (300, 200).
  // With the pane gone the rectangle is null.
  return _pane ? QRect(_pane->mapToGlobal(_pane->rect().center()), QSize(1, 1)) : QRect();
}
