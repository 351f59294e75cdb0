#pragma once

#include "app/screens/covers/cover_stand_in.h"

// The graph cover, a plain one.
class NotesGraphPane : public CoverStandIn {
  Q_OBJECT
 public:
  // `standalone` is always false in the column shell.
  NotesGraphPane(std::shared_ptr<LocalStore> store, CorvelClient* client, WorkspaceController* workspace,
                bool standalone = false, Options options = {}, QWidget* parent = nullptr)
      : CoverStandIn(CoverKind::graph, std::move(store), client, workspace, standalone, std::move(options), parent) {}
};
