#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "app/services/headless_web_view.h"

class CorvelClient;
class EditorCore;
class NoteCommands;
class NoteSharing;
class WorkspaceController;

// What takes the open note out of the editor without widgets: its shareable address,
// the public, private and edit links on the clipboard, and the note handed to the
// platform's share sheet as a link, Markdown, plain text or PDF.
class ShareCommands : public QObject {
  Q_OBJECT
 public:
  // The address, or none (a blank new note that was not saved); the error of the server
  // when there was one.
  using UrlDone = std::function<void(std::optional<QString> url, std::exception_ptr error)>;

  // `kick` is SyncEngine::kickAfterLocalWrite; `shown` tells whether the pane is still on
  // screen; `views` makes the hidden page the PDF is printed from.
  ShareCommands(EditorCore* core, NoteCommands* commands, CorvelClient* client, WorkspaceController* workspace,
                std::function<void()> kick, std::function<bool()> shown, HeadlessWebViewFactory views,
                QObject* parent = nullptr);

  // The public site address while the note is published with a slug, else the server's
  // private share address; a new note is saved first.
  void shareableUrl(UrlDone done);
  void copyLink();
  // The first edit link of the note, made when there is none; never turns sharing on.
  void copyEditLink();
  // The shareable address through the share sheet, as text.
  void shareLinkNative(const QRect& origin);
  void exportPdf(const QRect& origin);
  void shareMarkdown(const QRect& origin);
  void sharePlainText(const QRect& origin);
  void copyMarkdown();
  // Runs `then` with the open note's id, saving a new note first; says "Save the note
  // first." when there is still none.
  void withNote(std::function<void(const QString& id)> then);
  // After the links of the note changed on the server: the sync kick, the live session,
  // the revision bump.
  void linksChanged();

  // The notice for a failed server call: the token's when the server refused it.
  static QString failureText(const std::exception_ptr& error, const QString& otherwise);

 signals:
  // A notice for the pane's message bar.
  void message(const QString& text);
  // An edit link was copied or the links changed: the note's live session may start.
  void collabJoinAsked();

 private:
  bool _isShown() const { return !_shown || _shown(); }
  void _tell(const QString& text);
  QString _title() const;
  // A NoteSharing for one call, which deletes it when answered; none (and the user told)
  // without a share sheet.
  NoteSharing* _newSharing();

  QPointer<EditorCore> _core;
  QPointer<NoteCommands> _commands;
  QPointer<CorvelClient> _client;
  QPointer<WorkspaceController> _workspace;
  std::function<void()> _kick;
  std::function<bool()> _shown;
  HeadlessWebViewFactory _views;
};
