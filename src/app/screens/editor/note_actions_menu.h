#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "app/widgets/actions_popup.h"

class EditorBackend;
class EditorCore;
class EditorPane;
class NoteCommands;
class QWidget;

// The note actions menu of the editor pane: which rows the open note gets, and what each
// chosen row does. The commands with dialogs (delete, save as template, note info) and
// those of the platform (clipboard, URL launcher) run here; the rest are the note
// commands' or the pane's.
class NoteActionsMenu : public QObject {
  Q_OBJECT
 public:
  // What the rows depend on.
  struct Facts {
    bool noteOpen = false;  // the note is saved
    bool pinned = false;
    bool published = false;
    QString slug;
    std::optional<QString> status;  // none or empty: no task
    bool configured = false;        // a server is set up
    bool readingThisNote = false;   // read-aloud plays this note
  };
  static QList<PopupAction<QString>> rows(const Facts& facts);

  NoteActionsMenu(EditorPane* pane, EditorCore* core, NoteCommands* commands, EditorBackend* backend);

  // The facts of the note the pane shows now.
  Facts facts() const;
  // Opens the menu under `anchor` (the actions button) and runs the chosen row.
  void open(QWidget* anchor);
  // The command of a row's value; a value no row has does nothing.
  void run(const QString& value, QWidget* anchor, bool pinned);

 private:
  void _viewOnSite();
  void _deleteNote();
  void _copyId();
  void _saveAsTemplate();
  void _showInfo();
  bool _paneShown() const;

  QPointer<EditorPane> _pane;
  QPointer<EditorCore> _core;
  QPointer<NoteCommands> _commands;
  QPointer<EditorBackend> _backend;
};
