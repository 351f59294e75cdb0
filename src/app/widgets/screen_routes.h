#pragma once

#include <QWidget>
#include <functional>

class CorvelClient;
class SyncEngine;
struct PairResult;

// The pages one screen area opens that another area owns. The areas do not see each
// other: the shell, which composes them, implements this and installs it before any
// area asks. The pages come back unshown; the caller pushes them.
class ScreenRoutes {
 public:
  virtual ~ScreenRoutes() = default;

  // The installed routes; one must have been installed.
  static ScreenRoutes& current();
  static void install(ScreenRoutes* routes);

  // The settings over `context`: pushed on its navigator, else shown over its window.
  virtual void openSettings(QWidget* context, CorvelClient* client, SyncEngine* engine,
                            std::function<void()> onConfigChanged) = 0;

  // The connection flows of the onboarding. `onConfigChanged` runs once the device is
  // connected; `accepted` once a scanned pairing is accepted.
  virtual QWidget* signup(CorvelClient* client, std::function<void()> onConfigChanged) = 0;
  virtual QWidget* selfHostSetup(CorvelClient* client, std::function<void()> onConfigChanged) = 0;
  virtual QWidget* claim(CorvelClient* client, std::function<void()> onConfigChanged) = 0;
  virtual QWidget* pairShow(CorvelClient* client) = 0;
  virtual QWidget* pairScan(std::function<void(const PairResult& result)> accepted) = 0;
};
