#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/models/tag.h"
#include "app/state/tag_operations.h"

class CorvelClient;
class LocalStore;
class SyncEngine;
class TagPaneController;
class TagPaneFooter;
class TagTree;
class WorkspaceController;
class QToolButton;
class QProgressBar;

// The tag column of the main window (or the content of the shell's drawer): note scopes,
// the map and graph covers, the quick filters, the pinned tags and the tag tree, with the
// sync progress above and the footer below. Taps steer the workspace; notes dropped on
// rows are edited in the store; the tag menu runs the tag operations.
//
// The pane reaches its surroundings by name, so that it needs no link to the shell: the
// nearest ancestor with an invokable closeDrawer() closes the drawer that holds it; the
// settings page opens through ScreenRoutes.
class TagPane : public QWidget {
  Q_OBJECT
 public:
  struct Config {
    CorvelClient* client = nullptr;
    std::shared_ptr<LocalStore> store;
    SyncEngine* engine = nullptr;
    WorkspaceController* workspace = nullptr;
    std::function<void()> onConfigChanged;
    bool compact = false;
    std::function<void()> onHide;  // given: the "Hide tags" button
    std::function<void()> onPin;   // given: the "Pin tags column" button
  };

  explicit TagPane(Config config, QWidget* parent = nullptr);
  ~TagPane() override;

  TagTree* tree() const { return _tree; }
  TagPaneFooter* footer() const { return _footer; }
  // The tags as last read; the read runs on a worker and ends with tagsLoaded().
  const QList<Tag>& tags() const { return _tags; }
  int loadedRevision() const { return _loadedRevision; }
  bool readingTags() const { return _readsDone != _readsAsked; }
  bool isShown() const { return isVisible(); }
  const TagOperations& operations() const { return _ops; }

  // The column shell's values for its current layout.
  void setShellOptions(bool compact, std::function<void()> onHide, std::function<void()> onPin);
  const Config& config() const { return _config; }

  // The tag menu at a global position, and the operations it offers.
  void tagActions(const QString& path, const QPoint& globalPos);
  void createTag(const QString& parent);

 signals:
  void tagsLoaded();

 private:
  void onWorkspaceChanged();
  void refresh();
  void rebuild();
  void applyShellOptions();
  void closeDrawer();
  void openSettings();
  void importExportMenu(QWidget* button);
  // The folder operations: "import", "import-files" and "export" of everything.
  void runPortation(const QString& choice);
  void exportTag(const QString& path);
  void notify(const QString& text);

  Config _config;
  TagPaneController* _source;
  TagOperations _ops;
  QList<Tag> _tags;
  int _loadedRevision = -1;
  int _readsAsked = 0;
  int _readsDone = 0;
  bool _tagsRead = false;
  TagTree* _tree = nullptr;
  TagPaneFooter* _footer = nullptr;
  QProgressBar* _progress = nullptr;
  QToolButton* _pinButton = nullptr;
  QToolButton* _hideButton = nullptr;
  QWidget* _stripSpacer = nullptr;
  QObject* _actionScreen = nullptr;  // the pane as the folder operations see it
};
