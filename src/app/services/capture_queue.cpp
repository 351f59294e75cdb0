/*
 * Turns the JSON envelopes of a queue folder into notes, through the server when one is configured
 * and otherwise through the local store. A drain takes a sorted snapshot of the folder and walks
 * it one envelope at a time: local images are uploaded, their URLs are put into the envelope, the
 * envelope is pushed, and only then are its files deleted. A failed upload or push ends the run
 * with the count so far and leaves the rest on disk. A table keyed by folder keeps runs from
 * overlapping and merges requests made during one into a single follow-up.
 */
#include "app/services/capture_queue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPromise>
#include <QtConcurrent>
#include <algorithm>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/services/app_group.h"
#include "app/util/futures.h"
#include "app/util/time_utils.h"
#include "platform/ready_futures.h"

namespace {

// Text of blanks alone comes out empty, so localNoteBody falls back to its next choice.
QString textMember(const Json& envelope, const char* key) {
  return ApiJson::stringMember(envelope, key).trimmed();
}

QStringList textItems(const Json& envelope, const char* key) {
  QStringList out;
  const auto it = envelope.find(key);
  if (it == envelope.end() || !it->is_array()) return out;
  for (const Json& item : *it) out << json_fields::textForm(item);
  return out;
}

void safeDelete(const QString& file) { QFile::remove(file); }

// The drain running for a queue folder, and the one more run asked for meanwhile.
struct DrainState {
  bool running = false;
  // Null while nobody waits for a follow-up; drainEnded then drops the folder's entry.
  std::shared_ptr<QPromise<int>> again;
  std::function<QFuture<int>()> againRun;
};
// Keyed by path and shared by the whole process, so separate CaptureQueue objects for one folder
// still take turns. There is no lock: drains must be asked for and must end on one thread.
QHash<QString, DrainState>& drains() {
  static QHash<QString, DrainState> states;
  return states;
}

// One drain over a snapshot of the folder's envelopes.
class DrainRun : public std::enable_shared_from_this<DrainRun> {
 public:
  DrainRun(QString dir, QStringList files, bool configured, CaptureQueue::Push push, std::shared_ptr<LocalStore> store,
           CaptureQueue::Upload upload)
      : _dir(std::move(dir)),
        _files(std::move(files)),
        _configured(configured),
        _push(std::move(push)),
        _store(std::move(store)),
        _upload(std::move(upload)) {
    _promise.start();
  }

  QFuture<int> start() {
    // This may finish the promise before it returns, as with an empty folder; the future taken
    // afterwards still carries the result.
    next();
    return _promise.future();
  }

 private:
  // Local notes are written inside the loop, while an upload or push leaves it and pushEnvelope
  // calls back here on success. _index advances before the file is handled, so the resumed loop
  // begins with the following one.
  void next() {
    while (_index < _files.size()) {
      const QString file = _files[_index++];
      QFile f(file);
      Json envelope;
      if (f.open(QIODevice::ReadOnly)) envelope = ApiJson::tryParse(f.readAll());
      if (!envelope.is_object()) {
        const QDateTime modified = QFileInfo(file).lastModified().toUTC();
        // A broken envelope changed 59 s ago stays for a later drain, one changed 61 s ago is
        // deleted, and exactly 60 s still stays. Without a valid time it is deleted at once.
        if (!modified.isValid() || modified.msecsTo(currentUtc()) > CaptureQueue::kUnreadableGraceMs)
          safeDelete(file);
        continue;
      }
      const QStringList names = CaptureQueue::_localImageNames(envelope);
      if (!names.isEmpty()) {
        if (!_configured) continue;  // a later drain with a server takes it
        withImages(file, std::move(envelope), names);
        return;
      }
      if (_configured) {
        pushEnvelope(file, envelope, {});
        return;
      }
      try {
        CaptureQueue::materializeLocal(*_store, envelope);
      } catch (...) {
        // Unlike a failed push, this reaches the caller as an exception; the envelope's file is
        // still there for another drain.
        _promise.setException(std::current_exception());
        _promise.finish();
        return;
      }
      safeDelete(file);
      ++_count;
    }
    _promise.addResult(_count);
    _promise.finish();
  }

  void withImages(const QString& file, Json envelope, const QStringList& names) {
    // The callbacks hold this pointer to keep the run alive, because drain() drops its own once
    // start() has returned.
    auto self = shared_from_this();
    auto urls = std::make_shared<QStringList>();
    uploadFrom(names, 0, urls, [self, file, envelope = std::move(envelope), names, urls](bool ok) mutable {
      if (!ok) return self->stop();
      Json images = Json::array();
      // URLs already listed come first, then the uploaded ones. Only the copy in memory changes:
      // the file keeps its local_images until the push succeeds, so a later drain can start over
      // from it.
      for (const QString& existing : textItems(envelope, "images")) images.push_back(json_fields::utf8(existing));
      for (const QString& url : *urls) images.push_back(json_fields::utf8(url));
      envelope["images"] = std::move(images);
      envelope.erase("local_images");
      QStringList imageFiles;
      for (const QString& name : names) imageFiles << self->_dir + u'/' + name;
      self->pushEnvelope(file, envelope, imageFiles);
    });
  }

  // Calls itself with the next index after each upload, so the URLs keep the order of the names.
  // Two names give calls with i = 0, 1 and 2, and the last reports true; a failure reports false
  // and skips the rest.
  void uploadFrom(const QStringList& names, int i, std::shared_ptr<QStringList> urls, std::function<void(bool)> done) {
    if (i >= names.size()) return done(true);
    auto self = shared_from_this();
    ReadyFutures::recover(_upload(_dir + u'/' + names[i], names[i]).then([urls](const QString& url) {
                            urls->append(url);
                            return true;
                          }),
                          [] { return false; })
        .then([self, names, i, urls, done](bool ok) {
          if (!ok) return done(false);
          self->uploadFrom(names, i + 1, urls, done);
        });
  }

  void pushEnvelope(const QString& file, const Json& envelope, const QStringList& imageFiles) {
    auto self = shared_from_this();
    // A failed push becomes false here, so the continuation runs either way and the drain's future
    // gets finished.
    ReadyFutures::recover(_push(envelope).then([] { return true; }), [] { return false; })
        .then([self, file, imageFiles](bool ok) {
          if (!ok) return self->stop();
          for (const QString& image : imageFiles) safeDelete(image);
          safeDelete(file);
          ++self->_count;
          self->next();
        });
  }

  // A failed upload or push: this envelope and every later one wait for the next drain.
  void stop() {
    // The count so far is a normal result: the caller sees fewer notes, not an error.
    _promise.addResult(_count);
    _promise.finish();
  }

  QString _dir;
  QStringList _files;
  bool _configured;
  CaptureQueue::Push _push;
  std::shared_ptr<LocalStore> _store;
  CaptureQueue::Upload _upload;
  QPromise<int> _promise;
  qsizetype _index = 0;
  int _count = 0;
};

void drainEnded(const QString& dir) {
  DrainState& state = drains()[dir];
  state.running = false;
  if (!state.again) {
    drains().remove(dir);
    return;
  }
  // Both are moved out before run() is called, so a request made during the follow-up gets its own
  // promise. Do not use state after that call: a follow-up that ends at once may remove the entry.
  auto promise = std::move(state.again);
  auto run = std::move(state.againRun);
  state.again.reset();
  state.againRun = nullptr;
  // Taking the future rather than its value lets a failed run reach the waiting callers too.
  run().then([promise](QFuture<int> f) {
    try {
      promise->addResult(Futures::value(f));
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
}

}  // namespace

QFuture<std::optional<CaptureQueue>> CaptureQueue::open() {
  auto promise = std::make_shared<QPromise<std::optional<CaptureQueue>>>();
  promise->start();
  AppGroup::containerPath([promise](std::optional<QString> path) {
    if (path && !path->isEmpty())
      promise->addResult(CaptureQueue(QDir(*path).filePath(QStringLiteral("capture_queue"))));
    else
      promise->addResult(std::optional<CaptureQueue>());
    promise->finish();
  });
  return promise->future();
}

QStringList CaptureQueue::_envelopes() const {
  QStringList files;
  const QDir dir(_dir);
  if (!dir.exists()) return files;
  // Without the Hidden flag, names that begin with a dot would be passed over.
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::NoSort))
    if (info.fileName().endsWith(QLatin1String(".json"))) files << info.absoluteFilePath();
  // The listing is unsorted, so the order is made here; it compares text, not numbers: "10.json"
  // comes before "9.json".
  std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
  return files;
}

QFuture<int> CaptureQueue::drain(bool configured, Push push, std::shared_ptr<LocalStore> store, Upload upload) {
  const QString dir = _dir;
  // The folder is listed when the run starts, not when it is asked for, so a follow-up also finds
  // envelopes that arrived meanwhile.
  auto run = [dir, configured, push, store, upload]() -> QFuture<int> {
    drains()[dir].running = true;
    auto drainRun = std::make_shared<DrainRun>(dir, CaptureQueue(dir)._envelopes(), configured, push, store, upload);
    QFuture<int> result = drainRun->start();
    return result.then([dir](QFuture<int> f) {
      drainEnded(dir);
      return Futures::value(f);  // passes a failure on
    });
  };
  DrainState& state = drains()[dir];
  if (state.running) {
    // If B and C ask while A runs, both get the same future, and the one follow-up uses C's
    // arguments.
    if (!state.again) {
      state.again = std::make_shared<QPromise<int>>();
      state.again->start();
    }
    state.againRun = run;
    return state.again->future();
  }
  return run();
}

CaptureQueue::Push CaptureQueue::pushWith(CorvelClient& client) {
  // Becomes null when the client is destroyed; a later push then fails and its envelope stays
  // queued.
  QPointer<CorvelClient> c(&client);
  return [c](const Json& envelope) -> QFuture<void> {
    if (!c) return ReadyFutures::failed("client gone");
    return c->capture(envelope).then([](const Note&) {});
  };
}

CaptureQueue::Upload CaptureQueue::uploadWith(CorvelClient& client) {
  QPointer<CorvelClient> c(&client);
  return [c](const QString& file, const QString& name) -> QFuture<QString> {
    // The file is read on a pool thread. The next step returns a future itself, hence the unwrap()
    // before the URL is taken.
    return Futures::then(QtConcurrent::run([file]() {
                           QFile f(file);
                           if (!f.open(QIODevice::ReadOnly))
                             throw std::runtime_error("capture image unreadable");
                           return f.readAll();
                         }),
                         c.data(),
                         [c, name](const QByteArray& bytes) {
                           // The clipper stores images of any kind: say what the bytes are.
                           const QString sniffed = QMimeDatabase().mimeTypeForData(bytes).name();
                           // Only the bytes decide, not the file name; content recognised as
                           // something other than an image is sent as JPEG.
                           const QString type = sniffed.startsWith(QLatin1String("image/"))
                                                    ? sniffed
                                                    : QStringLiteral("image/jpeg");
                           return c->uploadAsset(bytes, type, name);
                         })
        .unwrap()
        .then([](const Asset& asset) { return asset.url; });
  };
}

Note CaptureQueue::materializeLocal(LocalStore& store, const Json& envelope) {
  QStringList tags = textItems(envelope, "tags");
  tags << QStringLiteral("source:web-clip");
  const Note note = store.upsertNoteLocal(localNoteBody(envelope), tags);
  store.setNoteTaskLocal(note.id, QStringLiteral("inbox"), std::nullopt, std::nullopt, 0);
  return note;
}

QStringList CaptureQueue::_localImageNames(const Json& envelope) {
  QStringList names;
  for (const QString& item : textItems(envelope, "local_images")) {
    // Keeps the last path part, so "../x.jpg" becomes "x.jpg" and "shots/" is skipped as empty.
    // This matters because these names are joined to the queue folder for reading and for
    // deletion.
    const QString name = item.section(u'/', -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) continue;
    names << name;
  }
  return names;
}

QString CaptureQueue::localNoteBody(const Json& envelope) {
  const QString title = textMember(envelope, "title");
  const QString url = textMember(envelope, "url");
  const QString text = textMember(envelope, "text");
  const QString selection = textMember(envelope, "selection");
  const QString heading = !title.isEmpty() ? title : !url.isEmpty() ? _host(url) : QStringLiteral("Captured");

  QString body = QStringLiteral("# ") + heading + QStringLiteral("\n\n");
  if (!selection.isEmpty()) {
    // Each line needs its own mark: "a\nb" becomes "> a\n> b\n". The blank line added after it
    // ends the quote, so the text below stays outside.
    for (const QString& line : selection.split(u'\n')) body += QStringLiteral("> ") + line + u'\n';
    body += u'\n';
  }
  // Text equal to the selection is already in the quote and is not repeated.
  if (!text.isEmpty() && text != selection) body += text + QStringLiteral("\n\n");
  if (!url.isEmpty()) body += u'[' + heading + QStringLiteral("](") + url + QStringLiteral(")\n");
  for (const QString& image : textItems(envelope, "images"))
    if (!image.trimmed().isEmpty()) body += QStringLiteral("![](") + image + QStringLiteral(")\n");
  return body;
}

QString CaptureQueue::_host(const QString& address) {
  const qsizetype scheme = address.indexOf(QLatin1String("://"));
  if (scheme < 0) return address;
  QString rest = address.mid(scheme + 3);
  qsizetype end = rest.size();
  for (const QChar stop : {u'/', u'?', u'#'}) {
    const qsizetype at = rest.indexOf(stop);
    if (at >= 0) end = std::min(end, at);
  }
  rest.truncate(end);
  if (rest.startsWith(QLatin1String("www."))) rest.remove(0, 4);
  return rest;
}
