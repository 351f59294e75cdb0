#pragma once

#include "app/widgets/screen_routes.h"

// The routes between the screen areas, as the shell composes them.
class ShellRoutes : public ScreenRoutes {
 public:
  // Installs the one instance (again is harmless).
  static void install();

  void openSettings(QWidget* context, CorvelClient* client, SyncEngine* engine,
                    std::function<void()> onConfigChanged) override;
  QWidget* signup(CorvelClient* client, std::function<void()> onConfigChanged) override;
  QWidget* selfHostSetup(CorvelClient* client, std::function<void()> onConfigChanged) override;
  QWidget* claim(CorvelClient* client, std::function<void()> onConfigChanged) override;
  QWidget* pairShow(CorvelClient* client) override;
  QWidget* pairScan(std::function<void(const PairResult& result)> accepted) override;
};
