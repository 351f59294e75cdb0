#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/state/note_list_core.h"
#include "app/state/note_list_model.h"
#include "app/widgets/note_list_view.h"

class ActionScreen;
class CorvelClient;
class FabStack;
class FileDropVeil;
class KeyBindings;
class LocalStore;
class NoteListCore;
class NoteListFrame;
class NoteListReach;
class NoteThumbnails;
class QAction;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class ServerTrashView;
class SyncEngine;
class WorkspaceController;
struct Note;

// The column that lists notes: the header with the search field and the sort menu, the
// banner of the active tag, the list (or the server trash), the buttons that start a new
// note, a drop target for files and the list's keys. The logic is the NoteListCore's; the
// pane shows it and hands it what the user does.
class NoteListPane : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    bool showTagsButton = false;
    std::function<void()> onOpenTags;
    std::function<void()> onPinTags;     // optional
    std::function<void()> onEnterFocus;  // optional
    // Longer lists are held by place (NoteListCore::Collaborators::heldWholeMax).
    qint64 heldWholeMax = NoteListCore::kHeldWholeMax;
  };

  NoteListPane(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
               WorkspaceController* workspace, Options options, QWidget* parent = nullptr);
  ~NoteListPane() override;

  const Options& options() const { return _options; }
  // The column shell's options for its current layout.
  void setOptions(Options options);

  NoteListCore* core() const { return _core.get(); }
  NoteListModel* model() { return &_model; }
  NoteListView* listView() const;
  NoteListFrame* listFrame() const { return _frame; }
  ServerTrashView* trashView() const { return _trash; }
  QLineEdit* searchField() const { return _search; }
  QAction* offlineMarker() const { return _offline; }
  QAction* clearAction() const { return _clear; }
  QToolButton* sortButton() const { return _sortButton; }
  QWidget* tagBanner() const { return _banner; }
  NoteThumbnails* thumbnails() const { return _thumbnails; }
  bool dropHovering() const { return _veil != nullptr; }

  // The pane's commands.
  void focusSearch();
  void deleteSelected();
  void showSortMenu();
  void syncAndRefresh();
  void openContextMenu(int row, const QPoint& windowPos);
  void confirmDelete(const Note& note, std::function<void(bool)> done);
  void deleteNote(const Note& note);
  QList<RowAction> rowSemanticsActions(const Note& note);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildHeader(QWidget* header);
  void applyOptions();
  void bindKeys();
  void syncList();
  void syncState();
  void syncSelection();
  void startTransition();
  void placeOverlays();
  void onTap(int row);
  void onSwipe(int row, bool startToEnd);
  void composeFromTemplate();
  void dictate();
  void setDropHovering(bool on);

  CorvelClient* _client;  // handed on to the dictation dialog
  std::unique_ptr<NoteListReach> _reach;
  QPointer<WorkspaceController> _ws;
  Options _options;
  std::unique_ptr<NoteListCore> _core;
  NoteListModel _model;
  NoteThumbnails* _thumbnails = nullptr;
  // The rules of the list shown last: a list shown again under the same ones is the same
  // list read again, whose place the view keeps.
  struct ListRules {
    QString query;
    std::optional<QString> tag;
    std::optional<QuickFilter> filter;
    NoteScope scope = NoteScope::all;
    NoteSort sort;
    bool hideCompleted = false;
    bool trash = false;
    bool operator==(const ListRules&) const = default;
  };
  std::optional<ListRules> _shownRules;

  QLineEdit* _search = nullptr;
  QAction* _offline = nullptr;
  QAction* _clear = nullptr;
  QToolButton* _sortButton = nullptr;
  QToolButton* _tagsButton = nullptr;
  QToolButton* _pinButton = nullptr;
  QToolButton* _focusButton = nullptr;
  QWidget* _banner = nullptr;
  QLabel* _bannerText = nullptr;
  QWidget* _listArea = nullptr;
  QStackedWidget* _stack = nullptr;
  NoteListFrame* _frame = nullptr;
  ServerTrashView* _trash = nullptr;
  FabStack* _fabs = nullptr;
  bool _fabsWithDictate = false;
  FileDropVeil* _veil = nullptr;
  ActionScreen* _screen = nullptr;
  KeyBindings* _keys = nullptr;
  KeyBindings* _searchKeys = nullptr;
  QObject* _transition = nullptr;
  bool _settingSearchText = false;
};
