#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

#include "app/api/corvel_client.h"
#include "app/services/link_router.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "support/test_wait.h"

namespace {
// A window that records what the links asked of it; a note id "THROW" fails inside it.
struct RecordingHost : LinkRouter::Host {
  QStringList opened;
  QStringList told;
  QStringList trashed;
  int prompts = 0;
  void confirmServerLink(const ServerLinkPrompt&, std::function<void(bool)> done) override {
    ++prompts;
    done(false);
  }
  void connectionChanged() override {}
  void tell(const QString& message) override { told << message; }
  bool noteInTrash(const QString& id) override { return trashed.contains(id); }
  void openNote(const QString& id) override {
    if (id == QLatin1String("THROW")) throw std::runtime_error("the note could not be shown");
    opened << id;
  }
};
// A router on a client of throwaway preferences, in front of a recording window.
struct RouterEnv {
  QTemporaryDir dir;
  KeyValueStore prefs{dir.filePath(QStringLiteral("corvel.conf"))};
  MemorySecretStore secrets;
  CorvelClient client{&prefs, &secrets};
  RecordingHost host;
  LinkRouter router{&client, &host};
  QSignalSpy handled{&router, &LinkRouter::linkHandled};
};
}  // namespace

class TestLinkRouter : public QObject {
  Q_OBJECT

 private slots:
  // Whatever goes wrong inside one link fails that link alone: the queue goes on.
  void aFailingLinkStopsNoLaterOne() {
    RouterEnv env;
    auto [host, router, handled] = std::tie(env.host, env.router, env.handled);

    QFuture<void> failing = router.handle(QStringLiteral("corvel://note/THROW"));
    QFuture<void> refused = router.handle(QStringLiteral("corvel://pair?host=https%3A%2F%2Fh.example&token=t"));
    QFuture<void> next = router.handle(QStringLiteral("corvel://note/01NEXT"));
    QTRY_COMPARE(handled.size(), 3);
    QVERIFY(failing.isFinished() && next.isFinished() && refused.isFinished());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.waitForFinished());
    next.waitForFinished();
    refused.waitForFinished();
    QCOMPARE(host.prompts, 1);
    QCOMPARE(host.opened, QStringList{QStringLiteral("01NEXT")});
  }

  // A link to a note in the trash opens nothing and says the note is gone; the links
  // around it open their notes.
  void aLinkToATrashedNoteOpensNothing() {
    RouterEnv env;
    auto [host, router, handled] = std::tie(env.host, env.router, env.handled);
    host.trashed = {QStringLiteral("01GONE")};

    for (const char* link : {"corvel://note/01LIVE", "corvel://note/01GONE", " CORVEL://NOTE/01LAST "})
      router.handle(QString::fromLatin1(link));
    QTRY_COMPARE(handled.size(), 3);
    QCOMPARE(host.opened, (QStringList{QStringLiteral("01LIVE"), QStringLiteral("01LAST")}));
    QCOMPARE(host.told, QStringList{QStringLiteral("That linked note no longer exists.")});
  }
};

QTEST_GUILESS_MAIN(TestLinkRouter)
#include "tst_link_router.moc"
