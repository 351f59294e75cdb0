#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class CorvelClient;
class LocalStore;
class QLabel;
class QPushButton;
class SyncEngine;
class WorkspaceController;

// What the column shell gives the editor pane in each layout.
struct EditorPaneOptions {
  bool compact = false;
  std::function<void()> onBack;       // back to the notes (the shell's exit from focus)
  std::function<void()> onShowNotes;  // show the notes list
  std::function<void()> onShowTags;   // show the tag column
  std::function<void()> onFocus;      // focus on the note
};

// The editor pane, in a plain stand-in until the editor itself lands: it shows which
// note the workspace has open and offers the shell's actions. The shell makes it once
// and hands it new options whenever its layout changes.
class EditorPane : public QWidget {
  Q_OBJECT
 public:
  using Options = EditorPaneOptions;

  EditorPane(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
             WorkspaceController* workspace, Options options = {}, QWidget* parent = nullptr);
  ~EditorPane() override;

  const Options& options() const { return _options; }
  void setOptions(Options options);

 private:
  void refresh();

  CorvelClient* _client;
  std::shared_ptr<LocalStore> _store;
  SyncEngine* _engine;
  QPointer<WorkspaceController> _workspace;
  Options _options;
  QLabel* _title = nullptr;
  QPushButton* _back = nullptr;
  QPushButton* _showNotes = nullptr;
  QPushButton* _showTags = nullptr;
  QPushButton* _focus = nullptr;
};
