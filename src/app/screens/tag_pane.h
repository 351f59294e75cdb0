#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class CorvelClient;
class LocalStore;
class QPushButton;
class SyncEngine;
class WorkspaceController;

// What the column shell gives the tag pane in each layout.
struct TagPaneOptions {
  bool compact = false;          // in the shell's phone stack: a tap also closes the drawer
  std::function<void()> onHide;  // optional: "Hide tags"
  std::function<void()> onPin;   // optional: "Pin tags column"
};

// The tag pane, in a plain stand-in until the tag column itself lands: the scopes, the
// two covers and the buttons the shell asks for, and the settings. The shell makes it once
// and hands it new options whenever its layout changes.
class TagPane : public QWidget {
  Q_OBJECT
 public:
  using Options = TagPaneOptions;

  TagPane(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
          WorkspaceController* workspace, std::function<void()> onConfigChanged, Options options = {},
          QWidget* parent = nullptr);

  const Options& options() const { return _options; }
  void setOptions(Options options);

 private:
  void tapped(const std::function<void()>& action);

  CorvelClient* _client;
  std::shared_ptr<LocalStore> _store;
  SyncEngine* _engine;
  QPointer<WorkspaceController> _workspace;
  std::function<void()> _onConfigChanged;
  Options _options;
  QPushButton* _hide = nullptr;
  QPushButton* _pin = nullptr;
};
