// test-options: WEBENGINE TIMEOUT 600 LIBS corvel_runner corvel_app_harness
// What assistive technology finds on each main screen: every control a user can reach
// (shown, and either focusable or of a role a user acts on) has a name and a role of its
// own. The accessibility tree is walked as a screen reader walks it, from the window.
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QScrollBar>
#include <QtTest>

#include "app/screens/covers/notes_graph_pane.h"
#include "app/screens/covers/notes_map_pane.h"
#include "app/screens/onboarding/welcome_screen.h"
#include "app/screens/shell/wide_shell.h"
#include "app/state/workspace_controller.h"
#include "settings_env.h"
#include "support/test_wait.h"

namespace {

bool actedOn(QAccessible::Role role) {
  switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
      return true;
    default:
      return false;
  }
}

QString describe(const QWidget* w) {
  QStringList chain;
  for (const QWidget* p = w; p && chain.size() < 4; p = p->parentWidget())
    chain << QStringLiteral("%1#%2").arg(QString::fromLatin1(p->metaObject()->className()), p->objectName());
  return chain.join(QStringLiteral(" < "));
}

// Every reachable control under `iface` without a name or a role, described.
void walk(QAccessibleInterface* iface, QStringList& faults, QSet<QObject*>& seen) {
  for (int i = 0; i < iface->childCount(); ++i) {
    QAccessibleInterface* child = iface->child(i);
    if (!child || !child->isValid()) continue;
    // Items of views and the nodes of web pages are no widgets: their views name them.
    auto* w = qobject_cast<QWidget*>(child->object());
    if (!w || seen.contains(w)) continue;
    seen.insert(w);
    if (!w->isVisible() || child->state().invisible) continue;
    // The scroll bars Qt gives every scrolling view are read as the view's.
    if (qobject_cast<QScrollBar*>(w)) continue;
    const QAccessible::Role role = child->role();
    const bool focusable = w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    if (focusable || actedOn(role)) {
      if (child->text(QAccessible::Name).trimmed().isEmpty())
        faults << QStringLiteral("no name: %1 (role %2)").arg(describe(w)).arg(int(role));
      if (role == QAccessible::Client || role == QAccessible::NoRole || role == QAccessible::Grouping)
        faults << QStringLiteral("no role: %1 (\"%2\")").arg(describe(w), child->text(QAccessible::Name));
    }
    walk(child, faults, seen);
  }
}

QStringList unnamed(QWidget* window) {
  QStringList faults;
  QSet<QObject*> seen;
  QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
  if (!root) return {QStringLiteral("the window has no accessible interface")};
  walk(root, faults, seen);
  faults.removeDuplicates();
  return faults;
}

}  // namespace

class TestAccessibleNames : public QObject {
  Q_OBJECT
  MemorySecretStore _secrets;

  // The faults of every screen walked so far, each under its screen's name.
  QStringList faults;
  void check(QWidget* window, const QString& screen) {
    for (const QString& fault : unnamed(window)) faults << screen + QStringLiteral(": ") + fault;
  }
  void reportFaults() {
    const QStringList found = std::exchange(faults, {});
    for (const QString& fault : found) qWarning().noquote() << fault;
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n  ") + found.join(QStringLiteral("\n  "))));
  }

  // The main window on a library connected to `server`.
  static void startConnected(AppEnv& env, SettingsServer& server) {
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.configure(server.http.baseUrl(), QStringLiteral("device-token"));
    env.start();
  }

 private slots:
  void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("corvel")); }
  void cleanup() { LocalStore::deleteDatabaseFile(QStringLiteral("corvel.db")); }

  void theWelcome() {
    AppEnv env(&_secrets);
    env.start();
    QTRY_VERIFY(env.home()->welcome() && env.home()->welcome()->isVisible());
    check(env.window, "welcome");
    reportFaults();
  }

  void theMainWindowAndItsCovers() {
    SettingsServer server;
    AppEnv env(&_secrets);
    startConnected(env, server);
    QVERIFY(env.harness->waitEditorLoaded());
    check(env.window, "main window");

    env.ws().setGraphView(true);
    QTRY_VERIFY_WITH_TIMEOUT(env.home()->shell()->graphPane() && env.home()->shell()->graphPane()->isVisible(), 30000);
    check(env.window, "graph");
    env.ws().setGraphView(false);

    env.ws().setMapView(true);
    QTRY_VERIFY_WITH_TIMEOUT(env.home()->shell()->mapPane() && env.home()->shell()->mapPane()->isVisible(), 30000);
    check(env.window, "map");
    env.ws().setMapView(false);
    reportFaults();
  }

  void everySettingsSection() {
    SettingsServer server;
    AppEnv env(&_secrets);
    startConnected(env, server);
    SettingsScreen* settings = SettingsUi::open(env);
    QVERIFY(settings);
    const auto sections = settings->visibleSections();
    QVERIFY(!sections.isEmpty());
    for (const SettingsScreen::Section& section : sections) {
      QVERIFY2(SettingsUi::openSection(settings, section.id), qPrintable(section.id));
      TestWait::run(200);
      check(env.window, QStringLiteral("settings, ") + section.id);
    }
    reportFaults();
  }
};

CORVEL_APP_TEST_MAIN(TestAccessibleNames)
#include "tst_accessible_names.moc"
