/*
 * Edits a theme draft and counts the requests that reach a loopback server. An edit changes the
 * shared AppAppearance at once, while the send waits for a delay to run out; destroying the draft
 * after an edit sends once more if sync is on. That is why drafts live in inner blocks or behind a
 * unique_ptr: the tests choose when that last send happens. init has to load the preferences,
 * switch sync on and set the paper theme, because this state is shared between tests.
 */
#include <QtTest>

#include "app/models/builtin_appearances.h"
#include "app/services/app_prefs.h"
#include "app/state/app_appearance.h"
#include "app/state/theme_editor_draft.h"
#include "support/api_test_env.h"
#include "support/test_wait.h"

// The theme editor's draft against the real client and a loopback server: one send per
// settled edit, one more on leaving after an edit, none without one.
class TestThemeEditorDraft : public QObject {
  Q_OBJECT
  std::unique_ptr<ApiTestEnv> _env;
  const QString kPath = QStringLiteral("/api/settings/appearance");
  // Read by the route at each request, so a test can change it after init and still get the new
  // status.
  int _putStatus = 200;

  int puts() const { return int(_env->server.requestsTo(kPath).size()); }
  // A later request has reached the server: a send started before it would have too.
  void settle() {
    _env->server.routeJson("GET", "/api/settings/sharing", "{\"enabled\":false}");
    _env->client.getSharingEnabled();
    QTRY_VERIFY(!_env->server.requestsTo("/api/settings/sharing").isEmpty());
  }
  QString lastSentId() const {
    const QList<TestHttpServer::Request> sent = _env->server.requestsTo(kPath);
    return sent.isEmpty() ? QString() : sent.last().json().toObject().value("id").toString();
  }

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void init() {
    _env = std::make_unique<ApiTestEnv>();
    _putStatus = 200;
    _env->server.route("PUT", kPath, [this](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QByteArray("{}"), _putStatus);
    });
    AppPrefs::load(_env->prefs);
    AppPrefs::setSyncAppearance(true);
    AppAppearance::instance().load(_env->prefs);
    AppAppearance::instance().set(*builtinById(QStringLiteral("paper")));
  }

  void noEditSendsNothing() {
    {
      ThemeEditorDraft draft(AppAppearance::instance().value(), &_env->client);
      QCOMPARE(draft.draft().id(), QStringLiteral("paper"));
      QVERIFY(!draft.changed());
    }
    settle();
    QCOMPARE(puts(), 0);
    QCOMPARE(AppAppearance::instance().value().id(), QStringLiteral("paper"));
  }

  // Closing within the debounce: only the send on leaving.
  void closeWithinTheDelaySendsOnce() {
    {
      ThemeEditorDraft draft(AppAppearance::instance().value(), &_env->client);
      draft.apply(draft.draft().copyWith({.scale = 1.1}));
      QCOMPARE(AppAppearance::instance().value().id(), QStringLiteral("custom"));
      QCOMPARE(AppAppearance::instance().value().scale(), 1.1);
      // Still inside the delay: the look has changed locally, but nothing has been sent.
      QCOMPARE(puts(), 0);
      QVERIFY(draft.syncPending());
    }
    QTRY_COMPARE(puts(), 1);
    QCOMPARE(lastSentId(), QStringLiteral("custom"));
    QCOMPARE(_env->server.requestsTo(kPath).last().json().toObject().value("scale").toDouble(), 1.1);
    // The stored copy is the edited one.
    QCOMPARE(AppearanceSpec::decode(*KeyValueStore(_env->prefs.filePath()).getString("corvel.appearance")).scale(), 1.1);
  }

  // A drag of many steps settles into one send, and leaving later sends again.
  void settledEditsSendOnceThenOnLeaving() {
    auto draft = std::make_unique<ThemeEditorDraft>(AppAppearance::instance().value(), &_env->client);
    // The radius runs from 2.0 to 21.0, and the last step, 2.0 + 19, is the value the server must
    // end up with.
    for (int i = 0; i < 20; ++i) draft->apply(draft->draft().copyWith({.radius = 2.0 + i}));
    QTRY_COMPARE(puts(), 1);
    QVERIFY(!draft->syncPending());
    // This is the unique_ptr's reset: it destroys the draft. In resetCountsAsAnEdit, draft.reset()
    // calls the draft's own method instead.
    draft.reset();
    QTRY_COMPARE(puts(), 2);
    QCOMPARE(_env->server.requestsTo(kPath).last().json().toObject().value("radius").toDouble(), 21.0);
  }

  void resetCountsAsAnEdit() {
    // The look is already the default, so the reset gives the same colours; it still marks the
    // draft changed and gives it the custom id.
    AppAppearance::instance().set(defaultAppearance());
    {
      ThemeEditorDraft draft(AppAppearance::instance().value(), &_env->client);
      draft.reset();
      QVERIFY(draft.changed());
      QCOMPARE(draft.draft().id(), QStringLiteral("custom"));
      QCOMPARE(draft.draft().name(), QStringLiteral("Custom"));
      QCOMPARE(draft.draft().colors().toJson().dump(), defaultAppearance().colors().toJson().dump());
    }
    QTRY_COMPARE(puts(), 1);
    QCOMPARE(lastSentId(), QStringLiteral("custom"));
  }

  void syncOffSendsNothing() {
    AppPrefs::setSyncAppearance(false);
    auto draft = std::make_unique<ThemeEditorDraft>(AppAppearance::instance().value(), &_env->client);
    draft->apply(draft->draft().copyWith({.lineHeight = 1.8}));
    // Waits until the delay has run out, so both moments that could send, settling and leaving,
    // are passed with sync off.
    QTRY_VERIFY(!draft->syncPending());
    draft.reset();
    settle();
    QCOMPARE(puts(), 0);
    QCOMPARE(AppAppearance::instance().value().lineHeight(), 1.8);
  }

  // A failed send is told and the local choice stays.
  void failedSendIsToldAndTheLookStays() {
    _putStatus = 500;
    int failures = 0;
    {
      // The only send comes from the destructor, so the callback runs after the draft is gone;
      // failures is declared outside the block for that reason.
      ThemeEditorDraft draft(AppAppearance::instance().value(), &_env->client, [&failures] { ++failures; });
      draft.apply(draft.draft().copyWith({.noteWidth = 800.0}));
    }
    QTRY_COMPARE(failures, 1);
    QCOMPARE(AppAppearance::instance().value().id(), QStringLiteral("custom"));
    QCOMPARE(AppAppearance::instance().value().noteWidth(), 800.0);
  }
};

QTEST_MAIN(TestThemeEditorDraft)
#include "tst_theme_editor_draft.moc"
