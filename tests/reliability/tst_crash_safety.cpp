// test-options: TIMEOUT 600 DEPENDS crash_worker
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "support/feed_server.h"
#include "support/sqlite_fixture.h"
#include "support/test_wait.h"

// A library process that merges pages and writes local edits is killed at a random point,
// again and again. After every kill the file is sound, every edit it reported committed is
// there and still waits for its push unless the server took exactly that version, the
// cursor never runs ahead of the merged rows, and a sync run against the same server ends
// where an uninterrupted one would.

namespace {

constexpr int kKills = 200;
constexpr int kAtOnce = 4;  // libraries killed side by side

struct Ack {
  QString id, updatedAt, body;
  QStringList tags;
  bool deleted = false;
};

struct Row {
  QString body, updatedAt;
  QStringList tags;
  bool dirty = false, deleted = false;
};

struct FeedEntry {
  qint64 seq;
  QString id, updatedAt, body;  // updatedAt empty: a deletion
};

QStringList tagList(const QString& json) {
  QStringList out;
  for (const QJsonValue& v : QJsonDocument::fromJson(json.toUtf8()).array()) out << v.toString();
  return out;
}

QHash<QString, Row> readRows(const QString& db) {
  QHash<QString, Row> rows;
  for (const QStringList& r : SqliteFixture(db).rows("SELECT id, body, tags, updated_at, dirty, deleted FROM notes"))
    rows.insert(r[0], Row{r[1], r[3], tagList(r[2]), r[4] == QLatin1String("1"), r[5] == QLatin1String("1")});
  return rows;
}

QString serverTime(int day, int i) {
  return QStringLiteral("2020-%1-01T00:%2:00.000Z").arg(day, 2, 10, QLatin1Char('0')).arg(i, 2, 10, QLatin1Char('0'));
}

}  // namespace

class TestCrashSafety : public QObject {
  Q_OBJECT

  TestHttpServer _server;
  FeedServer _feed{&_server};
  QList<FeedEntry> _entries;
  QHash<QByteArray, QList<QJsonObject>> _pushes;  // by token: each process has its own
  // Figures for the summary.
  int _acks = 0, _midPull = 0, _withPushes = 0;

  void putNote(const QString& id, const QString& body, const QString& at) {
    const qint64 seq = _feed.putNote(id, QJsonDocument(QJsonObject{{"id", id}, {"title", body}, {"body", body},
                                                                    {"tags", QJsonArray{"server"}},
                                                                    {"created_at", at}, {"updated_at", at}})
                                                 .toJson(QJsonDocument::Compact));
    _entries.append({seq, id, at, body});
  }

  // The version of each note the feed gives up to a sequence number.
  QHash<QString, FeedEntry> feedUpTo(qint64 cursor) const {
    QHash<QString, FeedEntry> out;
    for (const FeedEntry& e : _entries)
      if (e.seq <= cursor) out.insert(e.id, e);
    return out;
  }

  // The pushed payload of a note at this version, when the server got one.
  static bool pushedExactly(const QHash<QString, QJsonObject>& pushed, const QString& id, const Row& row) {
    const auto it = pushed.constFind(id + u'|' + row.updatedAt);
    if (it == pushed.constEnd()) return false;
    QStringList tags;
    for (const QJsonValue& v : it->value("tags").toArray()) tags << v.toString();
    return it->value("body").toString() == row.body && tags == row.tags && it->value("deleted").toBool() == row.deleted;
  }

  QHash<QString, QJsonObject> pushedVersions(quint32 seed) const {
    QHash<QString, QJsonObject> out;
    for (const QJsonObject& push : _pushes.value("tok-" + QByteArray::number(seed)))
      for (const QJsonValue& n : push.value("notes").toArray()) {
        const QJsonObject o = n.toObject();
        out.insert(o.value("id").toString() + u'|' + o.value("updated_at").toString(), o);
      }
    return out;
  }

  // Every reported edit is there, at its version or a later one of this device, and
  // waits for its push unless the server has exactly that version.
  void checkAcknowledged(const QHash<QString, Ack>& acks, const QHash<QString, Row>& rows,
                         const QHash<QString, QJsonObject>& pushed, bool afterResync) {
    for (const Ack& a : acks) {
      const auto row = rows.constFind(a.id);
      if (row == rows.constEnd()) {
        // Only a deletion the server accepted removes the row: this one, or a later one
        // that was committed just before the kill and not reported any more.
        bool deletedLater = false;
        for (auto p = pushed.cbegin(); p != pushed.cend(); ++p)
          deletedLater |= p->value("id").toString() == a.id && p->value("deleted").toBool() &&
                          p->value("updated_at").toString() >= a.updatedAt;
        QVERIFY2(deletedLater, qPrintable(QStringLiteral("lost: %1 at %2%3").arg(a.id, a.updatedAt,
                                                                              afterResync ? " after the new run" : "")));
        continue;
      }
      // The row holds the reported version or a later write of this device (one within the
      // same millisecond shares the update time); the server's versions are all older.
      QVERIFY2(row->updatedAt >= a.updatedAt, qPrintable("rolled back: " + a.id));
      if (afterResync)
        QVERIFY2(!row->dirty && pushedExactly(pushed, a.id, *row), qPrintable("not pushed: " + a.id));
      else
        QVERIFY2(row->dirty || pushedExactly(pushed, a.id, *row), qPrintable("clean but not pushed: " + a.id));
    }
  }

  // Every change up to the cursor is merged: its note is there at that version or later,
  // or gone when the feed deleted it.
  void checkCursor(qint64 cursor, const QHash<QString, Row>& rows) {
    const QHash<QString, FeedEntry> upTo = feedUpTo(cursor);
    const QHash<QString, FeedEntry> last = feedUpTo(_feed.head());
    for (const FeedEntry& e : upTo) {
      if (e.updatedAt.isEmpty()) {
        QVERIFY2(!rows.contains(e.id), qPrintable("deleted on the server, still here: " + e.id));
        continue;
      }
      // The server answers only for notes it still has.
      if (last.value(e.id).updatedAt.isEmpty()) continue;
      const auto row = rows.constFind(e.id);
      QVERIFY2(row != rows.constEnd(), qPrintable(QStringLiteral("cursor %1 ahead of %2").arg(cursor).arg(e.id)));
      QVERIFY2(row->updatedAt >= e.updatedAt, qPrintable(QStringLiteral("cursor %1 ahead of %2").arg(cursor).arg(e.id)));
      if (row->updatedAt == e.updatedAt) QCOMPARE(row->body, e.body);
    }
  }

  static qint64 storedCursor(const QString& db, const QString& baseUrl) {
    const QString key = QStringLiteral("cursor::") + baseUrl;
    return SqliteFixture(db).value(qPrintable(QStringLiteral("SELECT value FROM meta WHERE key = '%1'").arg(key))).toLongLong();
  }

  struct Library {
    quint32 seed = 0;
    QTemporaryDir data, config;
    std::unique_ptr<QProcess> process;
    QByteArray out;
    QString db() const { return data.filePath(QStringLiteral("corvel/corvel.db")); }
  };

  void start(Library& lib, const QStringList& mode) {
    lib.process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", lib.data.path());
    env.insert("XDG_CONFIG_HOME", lib.config.path());
    lib.process->setProcessEnvironment(env);
    lib.process->setStandardErrorFile(QProcess::nullDevice());
    lib.out.clear();
    QProcess* p = lib.process.get();
    connect(p, &QProcess::readyReadStandardOutput, this, [p, &lib] { lib.out += p->readAllStandardOutput(); });
    p->start(QCoreApplication::applicationDirPath() + "/crash_worker",
             mode + QStringList{_server.baseUrl(), QString::number(lib.seed)});
  }

  // Runs the event loop (the server lives in it) until every process has ended.
  static bool waitAll(const std::vector<std::unique_ptr<Library>>& libs, int ms) {
    QElapsedTimer t;
    t.start();
    auto running = [&] {
      for (const auto& lib : libs)
        if (lib->process->state() != QProcess::NotRunning) return true;
      return false;
    };
    while (running() && t.elapsed() < ms) TestWait::run(1);
    for (const auto& lib : libs) lib->out += lib->process->readAllStandardOutput();
    return !running();
  }

  static QHash<QString, Ack> reportedEdits(const QByteArray& out, int* count) {
    QHash<QString, Ack> acks;  // the latest per note
    for (const QByteArray& line : out.split('\n')) {
      if (!line.startsWith('{')) continue;
      const QJsonObject o = QJsonDocument::fromJson(line).object();
      if (o.isEmpty()) continue;  // the last line, cut by the kill
      QStringList tags;
      for (const QJsonValue& v : o.value("tags").toArray()) tags << v.toString();
      acks.insert(o.value("id").toString(), Ack{o.value("id").toString(), o.value("updated_at").toString(),
                                                 o.value("body").toString(), tags, o.value("deleted").toBool()});
      ++*count;
    }
    return acks;
  }

  void killSideBySide(quint32 firstSeed) {
    std::vector<std::unique_ptr<Library>> libs;
    for (quint32 seed = firstSeed; seed < firstSeed + kAtOnce && seed <= kKills; ++seed) {
      libs.push_back(std::make_unique<Library>());
      libs.back()->seed = seed;
      start(*libs.back(), {});
    }
    QElapsedTimer ready;
    ready.start();
    auto allReady = [&] {
      for (const auto& lib : libs)
        if (!lib->out.startsWith("READY\n")) return false;
      return true;
    };
    while (!allReady() && ready.elapsed() < 20000) TestWait::run(1);
    QVERIFY(allReady());
    // Each one is killed at its own moment, while the server answers from this event loop.
    for (const auto& lib : libs)
      QTimer::singleShot(int(QRandomGenerator(lib->seed).bounded(2, 80)), lib->process.get(), &QProcess::kill);
    QVERIFY(waitAll(libs, 20000));

    for (const auto& lib : libs) {
      QCOMPARE(lib->process->exitStatus(), QProcess::CrashExit);
      const QHash<QString, Ack> acks = reportedEdits(lib->out, &_acks);
      QCOMPARE(SqliteFixture(lib->db()).value("PRAGMA integrity_check"), QStringLiteral("ok"));
      const QHash<QString, Row> rows = readRows(lib->db());
      checkAcknowledged(acks, rows, pushedVersions(lib->seed), false);
      const qint64 cursor = storedCursor(lib->db(), _server.baseUrl());
      checkCursor(cursor, rows);
      if (QTest::currentTestFailed()) QFAIL(qPrintable(QStringLiteral("after the kill with seed %1").arg(lib->seed)));
      if (cursor > 0 && cursor < _feed.head()) ++_midPull;
      if (!_pushes.value("tok-" + QByteArray::number(lib->seed)).isEmpty()) ++_withPushes;
      _pending.insert(lib->seed, acks);
    }

    // The same libraries sync again: each ends where an undisturbed run would.
    for (const auto& lib : libs) start(*lib, {QStringLiteral("--resync")});
    QVERIFY(waitAll(libs, 60000));
    for (const auto& lib : libs) {
      QVERIFY2(lib->process->exitStatus() == QProcess::NormalExit && lib->process->exitCode() == 0,
               lib->out.constData());
      const QString db = lib->db();
      QCOMPARE(SqliteFixture(db).value("PRAGMA integrity_check"), QStringLiteral("ok"));
      const QHash<QString, Row> settled = readRows(db);
      QCOMPARE(storedCursor(db, _server.baseUrl()), _feed.head());
      checkCursor(_feed.head(), settled);
      for (auto it = settled.cbegin(); it != settled.cend(); ++it) QVERIFY2(!it->dirty, qPrintable(it.key()));
      // A server note this library never touched has the server's last word.
      for (const FeedEntry& e : feedUpTo(_feed.head()))
        if (!e.updatedAt.isEmpty() && settled.value(e.id).updatedAt.startsWith(QLatin1String("2020-")))
          QCOMPARE(settled.value(e.id).updatedAt, e.updatedAt);
      checkAcknowledged(_pending.take(lib->seed), settled, pushedVersions(lib->seed), true);
      if (QTest::currentTestFailed()) QFAIL(qPrintable(QStringLiteral("after the new run with seed %1").arg(lib->seed)));
    }
  }

  QHash<quint32, QHash<QString, Ack>> _pending;

 private slots:
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    // A kill loses nothing the kernel was handed, so the libraries may live in memory: the
    // test then spends its time on kills rather than on waiting for the disk.
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable()) qputenv("TMPDIR", "/dev/shm");
    connect(&_server, &TestHttpServer::requestReceived, this, [this](const TestHttpServer::Request& r) {
      if (r.path == QLatin1String("/api/sync/push"))
        _pushes[r.header("authorization").mid(7)].append(QJsonDocument::fromJson(r.body).object());
    });
    QVERIFY(_server.listen());
    _feed.pageSize = 5;
    for (int i = 0; i < 40; ++i) putNote(QStringLiteral("s%1").arg(i), QStringLiteral("# Server %1").arg(i), serverTime(1, i));
    for (int i = 0; i < 10; ++i) putNote(QStringLiteral("d%1").arg(i), QStringLiteral("# Doomed %1").arg(i), serverTime(1, i));
    for (int i = 0; i < 20; ++i)
      putNote(QStringLiteral("s%1").arg(i), QStringLiteral("# Server %1, again").arg(i), serverTime(6, i));
    for (int i = 0; i < 10; ++i)
      _entries.append({_feed.remove(QStringLiteral("note"), QStringLiteral("d%1").arg(i)), QStringLiteral("d%1").arg(i), {}, {}});
  }

  void killedAtRandomPoints() {
    for (quint32 seed = 1; seed <= kKills; seed += kAtOnce) {
      killSideBySide(seed);
      if (QTest::currentTestFailed()) return;
    }
    qInfo("%d kills survived; %d reported edits checked; %d kills fell inside a pull, %d after a push",
          kKills, _acks, _midPull, _withPushes);
  }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crash_safety.moc"
