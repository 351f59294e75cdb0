/*
 * Creates the screens that other areas open through the ScreenRoutes interface, so those areas
 * need not include each other. Settings are shown right here; the other routes return a new page
 * that the caller has to place.
 */
#include "app/screens/shell/shell_routes.h"

#include "app/screens/onboarding/claim_screen.h"
#include "app/screens/onboarding/pair_scan_screen.h"
#include "app/screens/onboarding/pair_show_screen.h"
#include "app/screens/onboarding/self_host_setup_screen.h"
#include "app/screens/onboarding/signup_screen.h"
#include "app/screens/settings/settings_screen.h"
#include "app/util/app_links.h"
#include "app/widgets/root_navigator.h"

void ShellRoutes::install() {
  // The static instance lives until the program ends, so the installed pointer stays valid.
  static ShellRoutes routes;
  ScreenRoutes::install(&routes);
}

void ShellRoutes::openSettings(QWidget* context, CorvelClient* client, SyncEngine* engine,
                               std::function<void()> onConfigChanged) {
  auto* page = new SettingsScreen(client, engine, std::move(onConfigChanged));
  // The nearest RootNavigator above the context takes the page; without one, the page shows itself
  // over the context.
  for (QWidget* w = context->parentWidget(); w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<RootNavigator*>(w)) {
      navigator->push(page);
      return;
    }
  }
  page->showOver(context);
}

QWidget* ShellRoutes::signup(CorvelClient* client, std::function<void()> onConfigChanged) {
  return new SignupScreen(client, std::move(onConfigChanged));
}

QWidget* ShellRoutes::selfHostSetup(CorvelClient* client, std::function<void()> onConfigChanged) {
  return new SelfHostSetupScreen(client, std::move(onConfigChanged));
}

QWidget* ShellRoutes::claim(CorvelClient* client, std::function<void()> onConfigChanged) {
  return new ClaimScreen(client, std::move(onConfigChanged));
}

QWidget* ShellRoutes::pairShow(CorvelClient* client) { return new PairShowScreen(client); }

QWidget* ShellRoutes::pairScan(std::function<void(const PairResult& result)> accepted) {
  auto* page = new PairScanScreen;
  // With the page as the connection's context, the callback is dropped when the page is destroyed.
  QObject::connect(page, &PairScanScreen::accepted, page, std::move(accepted));
  return page;
}
