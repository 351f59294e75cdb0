#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/screens/editor/editor_chrome.h"
#include "app/state/editor_core.h"

class ActionScreen;
class EditorToolbar;
class FindBar;
class CorvelClient;
class FileDropVeil;
class NoteActionsMenu;
class NoteCommands;
class LocalStore;
class Messenger;
class QLabel;
class QTimer;
class PlainNoteView;
class ReadAloudBar;
class BusySpinner;
class EditorAttach;
class EditorBackend;
class EditorFocus;
class EditorMedia;
class EditorRoutes;
class EditorKeyHold;
class ShareCommands;
class ShareExportMenu;
class SwitchVeil;
class SyncEngine;
class TagPillFab;
class TaskStrip;
class WorkspaceController;

// The editor pane: the note that the workspace selects (or the new note being composed)
// in the editor page, with the placeholder, the loading spinner, the switch veil, the
// chrome (EditorChrome), the tag pill, the bars, the notices and the file drop veil over
// it, placed by EditorLayers, and kept in step with the core.
class EditorPane : public QWidget {
  Q_OBJECT
 public:
  // Which of the shell's buttons (back, notes list, tags column, note focus) the layout offers.
  using ShellButtons = EditorChrome::ShellButtons;

  // The engine's kick and finished runs drive autosave's sync and the reload. `hooks`
  // carry what other parts of the editor provide (media, drawing, sharing...); the pane
  // fills the sync kick, the window channel's focus hand-off and the URL launcher.
  EditorPane(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine, WorkspaceController* workspace,
             bool compact, Messenger* messenger, EditorCore::Hooks hooks = {}, QWidget* parent = nullptr);
  ~EditorPane() override;

  EditorCore* core() const { return _core; }
  // Made once the window has painted its first frame.
  QWidget* webView() const { return _view; }
  // The column shell's values for its current layout; each button offered asks through its signal.
  void setShellLayout(bool compact, ShellButtons buttons);

  // For tests: the layers shown.
  bool placeholderShown() const;
  bool spinnerShown() const;
  QString titleBarText() const;
  int tagPillCount() const;
  // The message bar's text while it is shown, else empty.
  QString messageText() const;
  // The notice of a save the store refused, while it waits to be stored; else empty.
  QString saveTroubleText() const;
  // A plain message bar at the bottom of the pane for 4 s, while the pane is shown, above
  // the controls there.
  void snack(const QString& text);
  // The Attach menu (EditorAttach), under `anchor` when given.
  void openAttachMenu(QWidget* anchor = nullptr);
  EditorMedia* media() const { return _media; }
  // For tests: a spinner stands in for the note actions button while uploads run.
  bool uploadSpinnerShown() const;
  EditorToolbar* toolbar() const { return _toolbar; }
  // The find bar while it is shown, else none.
  FindBar* findBar() const { return _findBar; }
  TaskStrip* taskStrip() const { return _taskStrip; }
  // The plain-text view of a note too large for the page; hidden while the page shows the note.
  PlainNoteView* plainView() const { return _plain; }

  // The note commands of the open note. The note actions menu, under `anchor`.
  void showNoteActions(QWidget* anchor);
  NoteCommands* noteCommands() const { return _commands; }

  // The share and export menu, anchored to `anchor` (the note actions button).
  void showShareExportMenu(QWidget* anchor);

  // The task menu, under `anchor` (the task strip or the note actions button).
  void showTaskMenu(QWidget* anchor);

  // What was opened over the note closed: the note's caret has the keyboard again, and the
  // keys typed meanwhile wait for it.
  void keyboardBack();
  // The link picker inserts a link to the chosen note; the backlinks page lists the notes
  // that link here.
  void linkToNote();
  void openBacklinks();

  // The server's versions of the open note, with their differences and the restore.
  void openVersions();

  // Starts or stops reading the open note aloud.
  void readAloud();
  ReadAloudBar* readAloudBar() const { return _readAloudBar; }

 signals:
  // Files dropped on the pane; "selected" tells whether a note is open.
  void filesDropped(const QList<QUrl>& urls, bool selected);
  void backRequested();       // back to the notes list (the back button, a swipe)
  void showNotesRequested();  // show the notes list column
  void showTagsRequested();   // show the tags column
  void focusNoteRequested();  // enter note focus

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool _selected() const;
  void _startPage();
  // Shows a note's Markdown in the plain-text view, or (none) hides it.
  void _showPlain(const std::optional<QString>& markdown);
  void _rebuild();
  void _layoutLayers();
  void _setDropHover(bool hovering);
  void _syncFindBar();
  void _syncKeyboardToggle();

  QPointer<WorkspaceController> _workspace;
  EditorBackend* _backend = nullptr;
  ActionScreen* _messages = nullptr;
  bool _compact;
  ShellButtons _buttons;
  EditorCore* _core = nullptr;
  EditorMedia* _media = nullptr;
  EditorAttach* _attach = nullptr;
  EditorRoutes* _routes = nullptr;
  EditorFocus* _focus = nullptr;
  NoteCommands* _commands = nullptr;
  NoteActionsMenu* _actionsMenu = nullptr;
  ShareCommands* _share = nullptr;
  ShareExportMenu* _shareMenu = nullptr;

  QWidget* _area = nullptr;
  QWidget* _view = nullptr;
  QLabel* _placeholder = nullptr;
  PlainNoteView* _plain = nullptr;
  BusySpinner* _spinner = nullptr;
  SwitchVeil* _veil = nullptr;
  EditorChrome* _chrome = nullptr;
  TagPillFab* _tagPill = nullptr;
  TaskStrip* _taskStrip = nullptr;
  FileDropVeil* _dropVeil = nullptr;
  EditorToolbar* _toolbar = nullptr;
  FindBar* _findBar = nullptr;
  ReadAloudBar* _readAloudBar = nullptr;
  QLabel* _messageBar = nullptr;
  QLabel* _saveTroubleBar = nullptr;
  QTimer* _messageTimer = nullptr;
  // The left edge strip of the compact layout: a quick swipe to the right goes back.
  QWidget* _edgeStrip = nullptr;
  QPoint _swipeStart;
  qint64 _swipeStartMs = 0;
  EditorKeyHold* _keyHold = nullptr;
  int _composeSerial = 0;
  bool _dropHovering = false;
};
