// The libraries this device knows and the moves between them, without a widget.
#include <QSignalSpy>
#include <QtTest>

#include "app/services/libraries.h"
#include "app/state/library_list_controller.h"
#include "support/api_test_env.h"

namespace {
// Keeps the order of the list, so comparing ids also checks how the libraries are sorted.
QStringList ids(const QList<CorvelLibrary>& libraries) {
  QStringList out;
  for (const CorvelLibrary& l : libraries) out << l.id();
  return out;
}
}  // namespace

class TestLibraryListController : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> env;
  std::unique_ptr<TestHttpServer> other;
  QString home;
  QString away;

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  // Two servers are listening, and each is recorded as a library with its own token. The client
  // starts out connected to the first, so home is made current to agree with it; the upserts are
  // waited for because the tests rely on both being there.
  void init() {
    env = std::make_unique<ApiTestEnv>();
    other = std::make_unique<TestHttpServer>();
    other->listen();
    Libraries::configure(&env->prefs, &env->secrets);
    QVERIFY(finish(Libraries::upsert(env->server.baseUrl(), QStringLiteral("tok-1"))));
    QVERIFY(finish(Libraries::upsert(other->baseUrl(), QStringLiteral("tok-2"))));
    home = CorvelLibrary::idFromHost(env->server.baseUrl());
    away = CorvelLibrary::idFromHost(other->baseUrl());
    Libraries::setCurrent(home);
  }
  void cleanup() {
    other.reset();
    env.reset();
  }

  void aSwitchSavesTheOtherConnection() {
    LibraryListController list(&env->client, nullptr);
    QCOMPARE(ids(list.libraries()), (QStringList{home, away}));
    QCOMPARE(list.currentId(), home);
    QSignalSpy busy(&list, &LibraryListController::busyChanged);
    QSignalSpy notices(&list, &LibraryListController::notice);
    QSignalSpy moved(&list, &LibraryListController::moved);
    // A copy, because libraries() returns a list that may change during the move, and the label is
    // still needed for the notice afterwards.
    const CorvelLibrary target = list.libraries().last();
    list.switchTo(target);
    QTRY_COMPARE(moved.size(), 1);
    // Busy is reported twice for one switch, first true and then false, so a screen that follows
    // the signal is not left waiting.
    QCOMPARE(busy.size(), 2);
    QCOMPARE(busy.first().first().toBool(), true);
    QCOMPARE(busy.last().first().toBool(), false);
    QCOMPARE(notices.first().first().toString(), QStringLiteral("Switched to ") + target.label());
    // The switch changes both sides: the client's saved address and the registry's current
    // library.
    QCOMPARE(env->client.baseUrl(), other->baseUrl());
    QCOMPARE(list.currentId(), away);
  }

  void aRemovalForgetsTheLibraryAndConnectsToTheNext() {
    // Routed on the server of the library being removed, not on the one the client is connected
    // to, since the token to give up belongs there.
    other->routeJson("DELETE", QStringLiteral("/api/tokens/self"), "{}");
    LibraryListController list(&env->client, nullptr);
    QSignalSpy notices(&list, &LibraryListController::notice);
    QSignalSpy moved(&list, &LibraryListController::moved);
    const CorvelLibrary gone = list.libraries().last();
    // No copy of it here: nothing unsent goes with it.
    QCOMPARE(LibraryListController::unsyncedEdits(gone), 0);
    list.remove(gone);
    QTRY_COMPARE(moved.size(), 1);
    QCOMPARE(ids(list.libraries()), QStringList{home});
    QCOMPARE(notices.first().first().toString(),
             QStringLiteral("Removed ") + gone.label() + QStringLiteral(" from this device"));
    // The library removed was not the current one, so the client is on the home server before and
    // after.
    QCOMPARE(env->client.baseUrl(), env->server.baseUrl());
  }

  void aMoveEndsAfterTheControllerIsGone() {
    auto list = std::make_unique<LibraryListController>(&env->client, nullptr);
    list->switchTo(list->libraries().last());
    // Destroyed straight after the call, before the event loop has run again, so the rest of the
    // move has to finish without the controller.
    list.reset();
    // The move itself still ends: the other connection is saved.
    QTRY_COMPARE(env->client.baseUrl(), other->baseUrl());
  }
};

QTEST_GUILESS_MAIN(TestLibraryListController)
#include "tst_library_list_controller.moc"
