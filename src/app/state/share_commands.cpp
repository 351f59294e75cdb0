/*
 * Takes the open note out of the editor, to the clipboard or the share sheet. Links go through
 * withSavedNote() first, since the server calls need a note id; copyLink() and shareLinkNative()
 * both build on shareableUrl(). The Markdown, text and PDF exports read the editor core directly
 * and do not save first. Asynchronous callbacks hold a QPointer to the controller, because it may
 * go while a request runs. Notices pass through _tell(), which drops them once the pane is off
 * screen.
 */
#include "app/state/share_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <memory>

#include "app/api/corvel_client.h"
#include "app/api/unauthorized.h"
#include "app/services/note_sharing.h"
#include "app/state/editor_core.h"
#include "app/state/note_commands.h"
#include "app/state/workspace_controller.h"
#include "app/util/futures.h"
#include "platform/share_sheet.h"
#include "platform/stand_ins.h"

namespace {

const QString kSaveFirst = QStringLiteral("Save the note first.");

void toClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

}  // namespace

// The four collaborators are kept in QPointers, which turn null when the object is destroyed, so
// they are tested again after an asynchronous step.
ShareCommands::ShareCommands(EditorCore* core, NoteCommands* commands, CorvelClient* client,
                             WorkspaceController* workspace, std::function<void()> kick,
                             std::function<bool()> shown, HeadlessWebViewFactory views, QObject* parent)
    : QObject(parent),
      _core(core),
      _commands(commands),
      _client(client),
      _workspace(workspace),
      _kick(std::move(kick)),
      _shown(std::move(shown)),
      _views(std::move(views)) {}

// Rethrows the stored error to sort it by type. A null error gives `otherwise`, as does any
// failure but Unauthorized.
QString ShareCommands::failureText(const std::exception_ptr& error, const QString& otherwise) {
  if (!error) return otherwise;
  try {
    std::rethrow_exception(error);
  } catch (const Unauthorized&) {
    return QStringLiteral("Unauthorized — check your token in Settings.");
  } catch (...) {
    return otherwise;
  }
}

void ShareCommands::_tell(const QString& text) {
  if (_isShown()) emit message(text);
}

QString ShareCommands::_title() const { return _core ? EditorCore::titleText(_core->markdown()) : QString(); }

void ShareCommands::withNote(std::function<void(const QString& id)> then) {
  if (!_commands) return;
  auto ran = std::make_shared<bool>(false);
  QPointer<ShareCommands> self(this);
  // The second callback speaks only when the first has not run; the shared flag carries that fact
  // between the two lambdas, which may outlive this call.
  _commands->withSavedNote(
      [ran, then = std::move(then)](const QString& id) {
        *ran = true;
        then(id);
      },
      [self, ran] {
        if (self && !*ran) self->_tell(kSaveFirst);
      });
}

// Calls `done` with one of three results: an address and no error, no address with the server's
// error, or neither when there was nothing to ask for.
void ShareCommands::shareableUrl(UrlDone done) {
  if (!_commands || !_client) return done(std::nullopt, nullptr);
  auto ran = std::make_shared<bool>(false);
  QPointer<ShareCommands> self(this);
  _commands->withSavedNote(
      [self, ran, done](const QString& id) {
        *ran = true;
        if (!self || !self->_core || !self->_client) return done(std::nullopt, nullptr);
        const QString slug = self->_core->slug();
        // A published note with a slug needs no share request: its address is made from the slug
        // at once. Otherwise shareNote() supplies a private one.
        if (self->_core->published() && !slug.isEmpty()) return done(self->_client->publicUrl(slug), nullptr);
        Futures::then(self->_client->shareNote(id), self, [done](QFuture<QString> f) {
          try {
            done(Futures::value(f), nullptr);
          } catch (...) {
            done(std::nullopt, std::current_exception());
          }
        });
      },
      [ran, done] {
        // Without this a caller would never hear that no note was saved; the flag prevents a
        // second answer when the first callback ran.
        if (!*ran) done(std::nullopt, nullptr);
      });
}

void ShareCommands::copyLink() {
  QPointer<ShareCommands> self(this);
  shareableUrl([self](std::optional<QString> url, std::exception_ptr error) {
    if (!self) return;
    // The error is tested before the address because a server failure also arrives without an
    // address.
    if (error) return self->_tell(failureText(error, QStringLiteral("Could not copy the link.")));
    if (!url) return self->_tell(kSaveFirst);
    toClipboard(*url);
    const bool published = self->_core && self->_core->published();
    self->_tell(published ? QStringLiteral("Public link copied") : QStringLiteral("Private share link copied"));
  });
}

// Lists the existing links first and creates one only when no edit link is among them, so a
// repeated call does not add another while one is listed.
void ShareCommands::copyEditLink() {
  QPointer<ShareCommands> self(this);
  withNote([self](const QString& id) {
    if (!self || !self->_client) return;
    // Serves both requests, listing and creating, so that either failure gives the same notice.
    auto failed = [self](const std::exception_ptr& error) {
      if (self) self->_tell(failureText(error, QStringLiteral("Could not create the edit link.")));
    };
    auto copied = [self](const ShareLinkInfo& link) {
      if (!self) return;
      toClipboard(link.openUrl());
      self->_tell(QStringLiteral("Edit link copied — anyone with it can edit, live"));
      emit self->collabJoinAsked();
    };
    Futures::then(self->_client->listShares(id), self, [self, id, failed, copied](QFuture<ShareState> f) {
      ShareState state;
      try {
        state = Futures::value(f);
      } catch (...) {
        return failed(std::current_exception());
      }
      // The client may have gone while the list was loading, and createShare() below needs it.
      if (!self || !self->_client) return;
      if (!state.sharingEnabled)
        return self->_tell(QStringLiteral("Turn on Sharing in Settings to create edit links."));
      if (const std::optional<ShareLinkInfo> link = state.byPermission(QStringLiteral("edit")))
        return copied(*link);
      Futures::then(self->_client->createShare(id, QStringLiteral("edit")), self,
                    [failed, copied](QFuture<ShareLinkInfo> made) {
                      try {
                        copied(Futures::value(made));
                      } catch (...) {
                        failed(std::current_exception());
                      }
                    });
    });
  });
}

NoteSharing* ShareCommands::_newSharing() {
  ShareSheet* sheet = StandIns::shareSheet();
  if (!sheet) {
    _tell(QStringLiteral("Sharing is not available."));
    return nullptr;
  }
  // Parented to this controller, so it is destroyed with it even if no answer comes; otherwise the
  // caller's callback deletes it.
  return new NoteSharing(*sheet, _views, this);
}

// Holds the commands' deleting flag from before the request until finish(), which every branch
// that still has the controller reaches, with a notice or without.
void ShareCommands::shareLinkNative(const QRect& origin) {
  if (!_client || !_client->isConfigured() || !_commands) return;
  _commands->setDeleting(true);
  QPointer<ShareCommands> self(this);
  auto finish = [self](const std::optional<QString>& notice) {
    if (!self) return;
    if (self->_commands) self->_commands->setDeleting(false);
    if (notice) self->_tell(*notice);
  };
  shareableUrl([self, origin, finish](std::optional<QString> url, std::exception_ptr error) {
    if (!self) return;
    if (error) return finish(failureText(error, QStringLiteral("Could not create a share link.")));
    if (!url) return finish(kSaveFirst);
    NoteSharing* sharing = self->_newSharing();
    // No notice here, as _newSharing() has already given one.
    if (!sharing) return finish(std::nullopt);
    sharing->shareText(*url, origin, self->_title(), [sharing, finish](std::optional<QString> failure) {
      // deleteLater() rather than delete, because this is a callback handed to the object itself,
      // which may still be executing.
      sharing->deleteLater();
      // The sheet's own failure text is replaced by the general one; success passes no notice and
      // just clears the flag.
      finish(failure ? std::optional<QString>(QStringLiteral("Could not create a share link.")) : std::nullopt);
    });
  });
}

void ShareCommands::exportPdf(const QRect& origin) {
  if (!_core) return;
  NoteSharing* sharing = _newSharing();
  if (!sharing) return;
  QPointer<ShareCommands> self(this);
  // Without a client the base address is empty and the export still goes on.
  const QString base = _client ? _client->baseUrl() : QString();
  sharing->shareNotePdf(base, _core->bodyJson(), _core->markdown(), origin, _title(),
                        [self, sharing](std::optional<QString> error) {
                          sharing->deleteLater();
                          if (self && error) self->_tell(QStringLiteral("Could not export the PDF."));
                        });
}

// Unlike the PDF export, this shows the error text from NoteSharing as it came.
void ShareCommands::shareMarkdown(const QRect& origin) {
  if (!_core) return;
  NoteSharing* sharing = _newSharing();
  if (!sharing) return;
  QPointer<ShareCommands> self(this);
  sharing->shareMarkdownFile(_core->markdown(), origin, _title(), [self, sharing](std::optional<QString> error) {
    sharing->deleteLater();
    if (self && error) self->_tell(*error);
  });
}

// Hands over the same Markdown source as shareMarkdown(), as text instead of a file; no markup is
// removed here.
void ShareCommands::sharePlainText(const QRect& origin) {
  if (!_core) return;
  NoteSharing* sharing = _newSharing();
  if (!sharing) return;
  QPointer<ShareCommands> self(this);
  sharing->shareText(_core->markdown(), origin, _title(), [self, sharing](std::optional<QString> error) {
    sharing->deleteLater();
    if (self && error) self->_tell(*error);
  });
}

void ShareCommands::copyMarkdown() {
  if (!_core) return;
  toClipboard(_core->markdown());
  _tell(QStringLiteral("Markdown copied"));
}

// An empty kick function or a vanished workspace is skipped without stopping the other steps; the
// signal is sent regardless.
void ShareCommands::linksChanged() {
  if (_kick) _kick();
  emit collabJoinAsked();
  if (_workspace) _workspace->bumpRevision();
}
