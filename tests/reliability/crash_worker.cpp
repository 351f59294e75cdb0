// A library process for the crash-safety test. Usage:
//   crash_worker <base URL> <seed>          syncs with the server and writes local edits one
//       after the other, reporting every edit the store has committed, until it is killed;
//   crash_worker --resync <base URL> <seed> runs one sync and exits, 0 when it went through.
// The library lives under $XDG_DATA_HOME, the preferences under $XDG_CONFIG_HOME; the
// token is "tok-" and the seed, so that the server can tell the processes apart.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/api/sync_service.h"
#include "app/data/local_store.h"
#include "app/util/futures.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"

namespace {

// One line straight to the pipe: what was written survives the kill.
void say(const QByteArray& line) {
  const QByteArray out = line + '\n';
  qsizetype done = 0;
  while (done < out.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, out.constData() + done, size_t(out.size() - done));
    if (n <= 0) return;
    done += n;
  }
}

// The committed state of a note, as the store gives it back after the write.
void acknowledge(LocalStore& store, const QString& id, bool deleted) {
  const std::optional<Note> note = store.getNote(id);
  if (!note) return;
  say(QJsonDocument(QJsonObject{{"id", id},
                                {"updated_at", note->updatedAtIso.value_or(QString())},
                                {"body", note->body.value_or(QString())},
                                {"tags", QJsonArray::fromStringList(note->tags)},
                                {"deleted", deleted}})
          .toJson(QJsonDocument::Compact));
}

const QStringList kWords = {"alpha", "beta", "gamma", "delta", "milk", "eggs", "plan", "call", "über", "naïve"};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  QStringList args = app.arguments().mid(1);
  const bool resync = args.value(0) == QLatin1String("--resync");
  if (resync) args.removeFirst();
  const QString baseUrl = args.value(0);
  QRandomGenerator rng(args.value(1).toUInt());
  const QString token = QStringLiteral("tok-") + args.value(1);

  KeyValueStore prefs(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("corvel.conf")));
  MemorySecretStore secrets;
  CorvelClient client(&prefs, &secrets);
  std::shared_ptr<LocalStore> store = LocalStore::open();
  SyncService service(&client);
  SyncEngine engine(&client, store, &service);

  QStringList own;  // live notes made here
  // Server notes this process may edit once merged; the feed never deletes them.
  QStringList shared;
  for (int i = 0; i < 40; ++i) shared << QStringLiteral("s%1").arg(i);
  int made = 0;
  auto words = [&rng](int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << kWords[rng.bounded(kWords.size())];
    return out.join(u' ');
  };
  auto tags = [&rng]() {
    QStringList out;
    for (const char* t : {"a", "b/c", "Work"})
      if (rng.bounded(2)) out << QString::fromLatin1(t);
    return out;
  };

  QTimer steps;
  QObject::connect(&steps, &QTimer::timeout, &app, [&]() {
    const int r = int(rng.bounded(100));
    if (r < 8) {
      if (!engine.isBusy()) engine.syncNow();
    } else if (r < 45 || own.isEmpty()) {
      const Note note = store->upsertNoteLocal(QStringLiteral("# Note %1\n\n%2").arg(++made).arg(words(6)), tags());
      own << note.id;
      acknowledge(*store, note.id, false);
    } else if (r < 85) {
      const bool mine = rng.bounded(3) != 0;
      const QString id = mine ? own[rng.bounded(own.size())] : shared[rng.bounded(shared.size())];
      if (!store->getNote(id)) return;
      switch (rng.bounded(3)) {
        case 0: {
          LocalStore::UpsertOptions options;
          options.id = id;
          store->upsertNoteLocal(QStringLiteral("# Edited %1\n\n%2").arg(id, words(4)), tags(), options);
          break;
        }
        case 1: store->setNoteTagsLocal(id, tags()); break;
        default: store->setNoteTaskLocal(id, QStringLiteral("todo")); break;
      }
      acknowledge(*store, id, false);
    } else if (r < 93) {
      const QString id = own.takeAt(rng.bounded(own.size()));
      store->deleteNoteLocal(id);
      acknowledge(*store, id, true);
    }
    // Otherwise the network gets a turn.
  });

  if (resync) {
    Futures::then(client.saveConfig(baseUrl, token), &app, [&]() {
      Futures::then(engine.syncNow(), &app, [&]() {
        const std::optional<QString> error = engine.lastError.value();
        if (error) say(error->toUtf8());
        QCoreApplication::exit(error ? 1 : 0);
      });
    });
    return app.exec();
  }

  Futures::then(client.saveConfig(baseUrl, token), &app, [&]() {
    say("READY");
    // A few edits first, so that the first run has something to push.
    for (int i = int(rng.bounded(4)); i > 0; --i) steps.timeout({});
    engine.syncNow();
    steps.start(1);
  });
  return app.exec();
}
