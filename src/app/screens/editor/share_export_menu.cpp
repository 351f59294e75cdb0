/*
 * Builds two popup menus for sharing and exporting a note and turns the chosen row's string id
 * into a call on the share commands or the backend. open() shows the first menu and passes the
 * choice to runExport(), whose "share" id leads on to openShareMenu() and runShare(). Popups and
 * note lookups answer through callbacks, so these hold guarded pointers and check again that the
 * pane is shown before acting. The row ids are the contract between the row builders and the run
 * methods: an id unknown to a run method does nothing.
 */
#include "app/screens/editor/share_export_menu.h"

#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/share_links_sheet.h"
#include "app/screens/shared/note_dialogs.h"
#include "app/services/action_screen.h"
#include "app/state/editor_backend.h"
#include "app/state/editor_core.h"
#include "app/state/note_commands.h"
#include "app/state/share_commands.h"
#include "app/widgets/glass_card.h"

// `published` changes just the label of the link row; either label leads to the same copyLink()
// call. With no link to copy and no note open, the rows are share, pdf and copymd.
QList<PopupAction<QString>> ShareExportMenu::exportRows(bool canCopyLink, bool published, bool noteOpen) {
  QList<PopupAction<QString>> rows{{"share", "Share…", AppIcon::share}};
  if (canCopyLink) rows.append({"link", published ? "Copy public link" : "Copy private link", AppIcon::link});
  rows.append({"pdf", "Export PDF", AppIcon::pictureAsPdf});
  if (noteOpen) rows.append({"md", "Export Markdown", AppIcon::notes});
  rows.append({"copymd", "Copy as Markdown", AppIcon::fileCopyOutlined});
  return rows;
}

// The "md" id occurs in the export menu too, but there it exports the note, while here it shares
// Markdown. The ids of this list must therefore go to runShare(), not runExport().
QList<PopupAction<QString>> ShareExportMenu::shareRows(bool configured) {
  QList<PopupAction<QString>> rows;
  if (configured) {
    rows.append({"copylink", "Copy read-only link", AppIcon::link, std::nullopt,
                 QStringLiteral("Anyone with the link can read this note")});
    rows.append({"copyeditlink", "Copy edit link", AppIcon::group, std::nullopt,
                 QStringLiteral("Anyone with the link can edit, live")});
    rows.append({"sharelink", "Share link…", AppIcon::share});
    rows.append({"manage", "Manage share links…", AppIcon::linkOff, std::nullopt,
                 QStringLiteral("View, copy, or revoke read & edit links")});
  }
  rows.append({"md", "Share as Markdown", AppIcon::document});
  rows.append({"text", "Share as plain text", AppIcon::notes});
  return rows;
}

// The pane is the QObject parent and so deletes this menu with itself. The other objects are not
// owned, and their guarded pointers turn null when they are destroyed.
ShareExportMenu::ShareExportMenu(EditorPane* pane, EditorCore* core, NoteCommands* commands,
                                 ShareCommands* share, EditorBackend* backend, ActionScreen* messages)
    : QObject(pane),
      _pane(pane),
      _core(core),
      _commands(commands),
      _share(share),
      _backend(backend),
      _messages(messages) {}

bool ShareExportMenu::_paneShown() const { return _pane && _pane->isVisible(); }

void ShareExportMenu::open(QWidget* anchor) {
  if (!_pane || !_core) return;
  PopupOptions options;
  options.title = QStringLiteral("Share / Export");
  if (const auto rect = anchorRectOf(anchor)) options.anchorRect = QRectF(*rect);
  const QList<PopupAction<QString>> rows =
      exportRows(_core->canCopyLinkFromMenu(), _core->published(), _core->noteId().has_value());
  // The popup answers later, when this object may be gone, so the callback tests `self` before it
  // touches a member.
  QPointer<ShareExportMenu> self(this);
  showActionsPopup<QString>(_pane, rows, options, [self](std::optional<QString> value) {
    // The pane can be hidden or a deletion begun while the popup is open; the choice is then
    // dropped, and the editor is not refocused either.
    if (!self || !self->_paneShown() || !self->_commands || self->_commands->deleting()) return;
    if (!value) {
      if (self->_core) self->_core->refocusEditor();
      return;
    }
    self->runExport(*value);
  });
}

void ShareExportMenu::runExport(const QString& value) {
  if (!_pane || !_core || !_share) return;
  if (value == QLatin1String("share")) {
    openShareMenu();
  } else if (value == QLatin1String("link")) {
    _share->copyLink();
  } else if (value == QLatin1String("pdf")) {
    _share->exportPdf(shareOriginFromContext(_pane));
  } else if (value == QLatin1String("md")) {
    if (_core->noteId() && _backend) _backend->exportNote(_messages, *_core->noteId());
  } else if (value == QLatin1String("copymd")) {
    _share->copyMarkdown();
  }
}

void ShareExportMenu::openShareMenu() {
  if (!_core) return;
  // Comes before the menu is built, and the pane is checked after it, so that a pane no longer
  // shown by then gets no menu.
  _core->settleBeforeShare();
  if (!_paneShown()) return;
  const bool configured = _backend && _backend->serverConfigured();
  PopupOptions options;
  options.title = QStringLiteral("Share");
  QPointer<ShareExportMenu> self(this);
  showActionsPopup<QString>(_pane, shareRows(configured), options, [self](std::optional<QString> value) {
    if (self && value && self->_paneShown()) self->runShare(*value);
  });
}

void ShareExportMenu::runShare(const QString& value) {
  if (!_pane || !_share) return;
  const QRect origin = shareOriginFromContext(_pane);
  if (value == QLatin1String("copylink")) _share->copyLink();
  else if (value == QLatin1String("copyeditlink")) _share->copyEditLink();
  else if (value == QLatin1String("sharelink")) _share->shareLinkNative(origin);
  else if (value == QLatin1String("manage")) manageShareLinks();
  else if (value == QLatin1String("md")) _share->shareMarkdown(origin);
  else if (value == QLatin1String("text")) _share->sharePlainText(origin);
}

void ShareExportMenu::manageShareLinks() {
  if (!_share) return;
  QPointer<ShareExportMenu> self(this);
  _share->withNote([self](const QString& id) {
    if (!self || !self->_paneShown() || !self->_backend || !self->_backend->client() || !self->_share) return;
    // The sheet's callbacks hold their own guarded pointers to the share commands and the pane, so
    // they do not depend on this menu object still being there.
    QPointer<ShareCommands> share(self->_share);
    QPointer<EditorPane> pane(self->_pane);
    ShareLinksSheet::open(
        self->_pane, self->_backend->client(), id,
        [share] {
          if (share) share->linksChanged();
        },
        [pane](const QString& text) {
          if (pane) pane->snack(text);
        });
  });
}
