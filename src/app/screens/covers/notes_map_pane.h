#pragma once

#include "app/screens/covers/cover_stand_in.h"

// The map cover, a plain one.
class NotesMapPane : public CoverStandIn {
  Q_OBJECT
 public:
  // `standalone` is always false in the column shell.
  NotesMapPane(std::shared_ptr<LocalStore> store, CorvelClient* client, WorkspaceController* workspace,
                bool standalone = false, Options options = {}, QWidget* parent = nullptr)
      : CoverStandIn(CoverKind::map, std::move(store), client, workspace, standalone, std::move(options), parent) {}
};
