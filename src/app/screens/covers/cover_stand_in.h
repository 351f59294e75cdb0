#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "app/state/workspace_controller.h"

class CorvelClient;
class LocalStore;
class QPushButton;

// What the column shell gives a cover in each layout.
struct CoverStandInOptions {
  bool showTagsButton = false;
  std::function<void()> onOpenTags;
};

// What the plain map and graph covers share: a title, the leading Tags button the shell
// asks for, and the way out of the cover.
class CoverStandIn : public QWidget {
  Q_OBJECT
 public:
  using Options = CoverStandInOptions;

  const Options& options() const { return _options; }
  void setOptions(Options options);

 protected:
  CoverStandIn(CoverKind kind, std::shared_ptr<LocalStore> store, CorvelClient* client,
               WorkspaceController* workspace, bool standalone, Options options, QWidget* parent);
  ~CoverStandIn() override;

 private:
  void takeSearchSlot();

  CoverKind _kind;
  std::shared_ptr<LocalStore> _store;
  CorvelClient* _client;
  QPointer<WorkspaceController> _workspace;
  bool _standalone;
  Options _options;
  QPushButton* _tags = nullptr;
};
