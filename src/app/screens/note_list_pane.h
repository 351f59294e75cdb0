#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class CorvelClient;
class LocalStore;
class QLineEdit;
class QPushButton;
class SyncEngine;
class WorkspaceController;

// What the column shell gives the note list pane in each layout.
struct NoteListPaneOptions {
  bool showTagsButton = false;
  std::function<void()> onOpenTags;
  std::function<void()> onPinTags;     // optional
  std::function<void()> onEnterFocus;  // optional
};

// The note list pane, in a plain stand-in until the list itself lands: its header with
// the buttons the shell asks for and the search field. The shell makes it once and hands
// it new options whenever its layout changes.
class NoteListPane : public QWidget {
  Q_OBJECT
 public:
  using Options = NoteListPaneOptions;

  NoteListPane(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
               WorkspaceController* workspace, Options options = {}, QWidget* parent = nullptr);
  ~NoteListPane() override;

  const Options& options() const { return _options; }
  void setOptions(Options options);
  QLineEdit* searchField() const { return _search; }

 private:
  CorvelClient* _client;
  std::shared_ptr<LocalStore> _store;
  SyncEngine* _engine;
  QPointer<WorkspaceController> _workspace;
  Options _options;
  QPushButton* _tags = nullptr;
  QPushButton* _pin = nullptr;
  QPushButton* _focus = nullptr;
  QLineEdit* _search = nullptr;
};
