#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/state/workspace_controller.h"

class AnimatedColumn;
class CorvelClient;
class EdgeSwipeStrip;
class EditorPane;
class KeyBindings;
class LiveSyncStatus;
class LocalStore;
class MacTitleBar;
class Messenger;
class NoteListPane;
class NotesGraphPane;
class NotesMapPane;
class QPropertyAnimation;
class ShellDrawer;
class SyncEngine;
class TagPane;

// The main window's content under the title bar. From the width and the workspace it
// decides how many columns show and where the tag pane, the note list, the editor and the
// two covers go: up to three columns on a wide window, one page at a time with the tags
// in a drawer on a narrow one. The five panes are made once and move between places, so
// each keeps its state across layout changes.
class WideShell : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double slide READ slide WRITE setSlide)
 public:
  static constexpr double kSwipeVelocity = 350;

  // How the body is arranged, the first case that applies.
  enum class Arrangement { graphOverlay, slidingStack, cover, noteFocus, row };

  WideShell(Messenger* messenger, CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
            WorkspaceController* workspace, std::function<void()> onConfigChanged, QWidget* parent = nullptr);
  ~WideShell() override;

  // The hysteresis between the two kinds of layout: none before the first pass.
  static bool multiColumnFor(std::optional<bool> previous, double width);

  // The latest layout pass; none of these is meaningful before the first one.
  bool multiColumn() const { return _multi; }
  ShellMode mode() const { return _mode; }
  Arrangement arrangement() const { return _arrangement; }
  bool tagsInDrawer() const { return _tagsInDrawer; }
  int layoutPasses() const { return _passes; }

  TagPane* tagPane() const { return _tagPane; }
  NoteListPane* listPane() const { return _listPane; }
  EditorPane* editorPane() const { return _editorPane; }
  NotesMapPane* mapPane() const { return _mapPane; }
  NotesGraphPane* graphPane() const { return _graphPane; }
  MacTitleBar* titleBar() const { return _titleBar; }
  QWidget* body() const { return _body; }
  ShellDrawer* drawer() const { return _drawer; }
  EdgeSwipeStrip* edgeStrip() const { return _edgeStrip; }
  AnimatedColumn* tagColumn() const { return _tagColumn; }
  AnimatedColumn* tagDivider() const { return _tagDivider; }
  AnimatedColumn* listColumn() const { return _listColumn; }
  QPropertyAnimation* slideAnimation() const { return _slideAnimation; }

  // How far the back layer of the sliding stack has slid away: 0 shown … 1 gone.
  double slide() const { return _slide; }
  void setSlide(double slide);

  // Opens the drawer when the tags live in it, else shows the tag column.
  void openTags();
  // A system back action that would leave the home route; false when the shell keeps it
  // and goes back to the notes instead.
  bool requestLeave();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Snapshot {
    ShellPage page = ShellPage::notes;
    bool tags = false, notes = false, focus = false, map = false, graph = false;
  };
  Snapshot snapshotOf() const;
  void onWorkspaceChanged();
  void layoutPass();
  void arrange();
  void placeTagPane();
  void updateTitleBar();
  void updateLiveState();
  void moveTo(QWidget* pane, QWidget* parent);

  void onPinTagsColumn();
  void onHideTagsColumn();
  void onShowTagsColumn();
  void onEnterFocus();
  void onExitFocusToNotes();

  std::shared_ptr<LocalStore> _store;
  QPointer<WorkspaceController> _workspace;
  std::function<void()> _onConfigChanged;

  MacTitleBar* _titleBar = nullptr;
  LiveSyncStatus* _liveSync = nullptr;
  QWidget* _body = nullptr;
  KeyBindings* _bindings = nullptr;
  TagPane* _tagPane = nullptr;
  NoteListPane* _listPane = nullptr;
  EditorPane* _editorPane = nullptr;
  NotesMapPane* _mapPane = nullptr;
  NotesGraphPane* _graphPane = nullptr;
  AnimatedColumn* _tagColumn = nullptr;
  AnimatedColumn* _tagDivider = nullptr;
  AnimatedColumn* _listColumn = nullptr;
  QWidget* _listDivider = nullptr;
  QWidget* _coverDivider = nullptr;
  EdgeSwipeStrip* _edgeStrip = nullptr;
  ShellDrawer* _drawer = nullptr;
  QPropertyAnimation* _slideAnimation = nullptr;

  std::optional<bool> _decision;
  bool _multi = false;
  ShellMode _mode = ShellMode::split;
  Arrangement _arrangement = Arrangement::row;
  bool _phoneStack = false;
  bool _tagsInDrawer = true;
  bool _canPinTags = false;
  bool _tagColumnInUse = false;
  double _slide = 0;
  int _passes = 0;
  Snapshot _snapshot;
};
