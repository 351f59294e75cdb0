#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "app/widgets/actions_popup.h"

class ActionScreen;
class EditorBackend;
class EditorCore;
class EditorPane;
class NoteCommands;
class ShareCommands;
class QWidget;

// The "Share / Export" menu of the note actions and the "Share" menu behind its
// "Share…" row: which rows they hold, and what each chosen row does.
class ShareExportMenu : public QObject {
  Q_OBJECT
 public:
  // `canCopyLink`: a note is open and a server is set up.
  static QList<PopupAction<QString>> exportRows(bool canCopyLink, bool published, bool noteOpen);
  static QList<PopupAction<QString>> shareRows(bool configured);

  ShareExportMenu(EditorPane* pane, EditorCore* core, NoteCommands* commands, ShareCommands* share,
                  EditorBackend* backend, ActionScreen* messages);

  // The share and export menu, anchored to `anchor` (the note actions button).
  void open(QWidget* anchor);
  void runExport(const QString& value);
  // The share menu; runs the chosen row.
  void openShareMenu();
  void runShare(const QString& value);
  // The share links sheet of the open note (a new note is saved first).
  void manageShareLinks();

 private:
  bool _paneShown() const;

  QPointer<EditorPane> _pane;
  QPointer<EditorCore> _core;
  QPointer<NoteCommands> _commands;
  QPointer<ShareCommands> _share;
  QPointer<EditorBackend> _backend;
  QPointer<ActionScreen> _messages;
};
