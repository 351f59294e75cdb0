#pragma once

#include <QString>
#include <functional>

#include "app/util/app_icons.h"

// One fixed row of the tag tree: a scope, a cover or a quick filter.
struct TagFilterEntry {
  QString label;
  AppIcon icon = AppIcon::labelOutlined;
  bool selected = false;
  std::function<void()> onTap;
  // Given: the row takes dropped notes (their ids).
  std::function<void(const QString& noteId)> onDrop;
};
