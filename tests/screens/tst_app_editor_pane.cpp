// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
// The editor pane as the assembled app shows it against a test server: the chrome around
// the page for each kind of selection, and the open note read again when a sync brings a
// newer copy from the server.
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

#include "app/api/sync_engine.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/editor_toolbar.h"
#include "app/state/editor_core.h"
#include "app_env.h"

namespace {

bool shown(const QWidget* w) { return w && w->isVisibleTo(w->window()); }

QToolButton* actionsButton(EditorPane* pane) {
  for (QToolButton* b : pane->findChildren<QToolButton*>())
    if (b->toolTip() == QLatin1String("Note actions") && shown(b)) return b;
  return nullptr;
}

}  // namespace

class TestAppEditorPane : public QObject {
  Q_OBJECT
  MemorySecretStore _secrets;

 private slots:
  void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("corvel")); }
  void cleanup() { LocalStore::deleteDatabaseFile(QStringLiteral("corvel.db")); }

  // Nothing selected: the placeholder alone. A note: its page with the formatting toolbar,
  // the tag pill and the note actions. A new note: no note actions until it is saved.
  void theChromeFollowsTheSelection() {
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    QVERIFY(env.harness->waitEditorLoaded());
    EditorPane* pane = env.harness->editor();
    env.ws().clearSelection();
    QTRY_VERIFY(pane->placeholderShown());
    QLabel* placeholder = nullptr;
    for (QLabel* l : pane->findChildren<QLabel*>())
      if (shown(l) && l->text() == QStringLiteral("Select a note, or ＋ to write one")) placeholder = l;
    QVERIFY(placeholder);
    QVERIFY(!actionsButton(pane));

    const Note note = env.harness->store()->upsertNoteLocal(QStringLiteral("# Chrome\n\nbody"), {"one", "two"});
    env.ws().bumpRevision();
    QVERIFY(env.harness->openNote(note.id));
    QTRY_VERIFY(!pane->placeholderShown());
    QVERIFY(!shown(placeholder));
    QTRY_VERIFY(actionsButton(pane));
    QTRY_COMPARE(pane->tagPillCount(), 2);
    QVERIFY(shown(pane->toolbar()));

    QVERIFY(env.harness->composeNew());
    QTRY_VERIFY(!actionsButton(pane));
    QVERIFY(shown(pane->toolbar()));
    env.harness->type(QStringLiteral("Fresh"));
    QVERIFY(env.harness->waitSaved());
    QTRY_VERIFY(actionsButton(pane));
  }

  // A newer copy from the server replaces the open note's text and tags once the sync has
  // stored it, while nothing is being typed.
  void aSyncReloadsTheOpenNote() {
    Server server;
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.configure(server.http.baseUrl(), QStringLiteral("device-token"));
    env.start();
    QVERIFY(env.harness->waitEditorLoaded());
    SyncEngine* engine = env.home()->engine();
    QVERIFY(engine);
    const Note note = env.harness->store()->upsertNoteLocal(QStringLiteral("# Trip"), {});
    env.ws().bumpRevision();
    QVERIFY(env.harness->openNote(note.id));
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isBusy(), 15000);
    engine->syncNow();
    QTRY_VERIFY_WITH_TIMEOUT(env.harness->store()->dirtyNotePayloads().empty(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isBusy(), 15000);

    server.feed.putNote(
        note.id,
        QStringLiteral(R"({"id":"%1","title":"Trip","body":"# Trip\n\nbook the train","tags":["travel"],)"
                       R"("created_at":"2030-01-01T00:00:00.000Z","updated_at":"2030-01-02T00:00:00.000Z"})")
            .arg(note.id)
            .toUtf8());
    engine->syncNow();
    const auto markdown = [&] {
      return QJsonDocument::fromJson(env.harness->eval(QStringLiteral("getDocPair()")).toString().toUtf8())
          .object()
          .value(QStringLiteral("md"))
          .toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(markdown(), QStringLiteral("# Trip\n\nbook the train"), 15000);
    QCOMPARE(env.harness->core()->tags(), QStringList{QStringLiteral("travel")});
    QTRY_COMPARE(env.harness->editor()->tagPillCount(), 1);
    // Nothing to save: what the page shows is what the store holds.
    QVERIFY(env.harness->waitSaved());
    QCOMPARE(env.harness->store()->getNote(note.id)->body, QStringLiteral("# Trip\n\nbook the train"));
  }
};

CORVEL_APP_TEST_MAIN(TestAppEditorPane)
#include "tst_app_editor_pane.moc"
