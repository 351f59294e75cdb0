/*
 * Keeps attachment bodies on disk, in one folder per server, and fetches what is not there yet. A
 * look-up runs from resourceFor through ensure to download and attempt, and settle hands the
 * outcome to everyone waiting for that file. _inFlight ties this together: while a file has an
 * entry there, further requests join its list instead of starting their own work. Look-ups yield
 * nothing until start has set up the root folder and a server address is known. The image loaders
 * at the end decode on a pool thread and report failure as an exception in the future.
 */
#include "app/services/attachment_cache.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent>
#include <cstdio>
#include <stdexcept>

#include "app/api/http_request.h"
#include "app/services/editor_media_scheme.h"
#include "app/util/futures.h"
#include "app/util/private_files.h"
#include "platform/ready_futures.h"

namespace {
const QString kOctetStream = QStringLiteral("application/octet-stream");

// The id may hold letters, digits, underscores and hyphens. As it can hold neither dots nor
// slashes, a cache key made from an accepted path names a file directly inside the server's
// folder.
const QRegularExpression& attachmentPattern() {
  // \z, not $: "$" would also accept a final line break.
  static const QRegularExpression re(QStringLiteral("^/attachments/[A-Za-z0-9_-]+(/poster|/preview\\.svg)?\\z"));
  return re;
}

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure at
// any link of the chain leaves the old content in place. The permissions are set before the bytes
// are written, so the content does not sit in a file with wider ones.
bool writeWhole(const QString& target, const QByteArray& bytes) {
  QSaveFile file(target);
  // Owner-only whatever the umask: the attachments are the user's notes.
  return file.open(QIODevice::WriteOnly) && file.setPermissions(PrivateFiles::kFileMode) &&
         file.write(bytes) == bytes.size() && file.commit();
}

// The type first: a body in place always has its own type beside it.
bool writeEntry(const QString& file, const QByteArray& body, const QString& contentType) {
  return writeWhole(file + QStringLiteral(".ct"), contentType.toUtf8()) && writeWhole(file, body);
}

// A download that went into `part` takes its place beside its type, replacing what was there.
bool placeDownload(const QString& file, const QString& part, const QString& contentType) {
  // The type goes first, as in writeEntry. The rename comes last, so that readers do not see a
  // body whose permissions are still to be set.
  const bool ok = writeWhole(file + QStringLiteral(".ct"), contentType.toUtf8()) &&
                  QFile::setPermissions(part, PrivateFiles::kFileMode) &&
                  std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) == 0;
  if (!ok) QFile::remove(part);
  return ok;
}

std::optional<AttachmentResource> readEntry(const QString& file) {
  QFile body(file);
  if (!body.open(QIODevice::ReadOnly)) return std::nullopt;
  AttachmentResource resource;
  resource.bytes = body.readAll();
  QFile type(file + QStringLiteral(".ct"));
  resource.contentType = type.open(QIODevice::ReadOnly) ? QString::fromUtf8(type.readAll()).trimmed() : kOctetStream;
  return resource;
}
}  // namespace

// The application object is the parent and deletes the cache, so the first call has to come after
// that object is constructed.
AttachmentCache& AttachmentCache::instance() {
  static AttachmentCache* cache = new AttachmentCache(QCoreApplication::instance());
  return *cache;
}

AttachmentCache::AttachmentCache(QObject* parent) : QObject(parent) {}

void AttachmentCache::serve(EditorMediaScheme* media) {
  media->setLookup([this, media](const QString& path, std::optional<int> width, std::optional<int> page,
                                 EditorMediaScheme::Done done) {
    Futures::then(resourceFor(path, page, width), media,
                  [done](QFuture<std::optional<AttachmentResource>> f) {
                    // result() rethrows what the look-up failed with; the catch leaves `out`
                    // empty, so `done` is called on failure too.
                    std::optional<EditorMediaScheme::Resource> out;
                    try {
                      if (const std::optional<AttachmentResource> found = f.result())
                        out = EditorMediaScheme::Resource{found->bytes, found->contentType};
                    } catch (const std::exception&) {
                    }
                    done(out);
                  });
  });
}

// Gives each open promise an empty result, so that waiting callers get an answer; a QPromise
// destroyed unfinished would cancel its future instead.
AttachmentCache::~AttachmentCache() {
  for (auto& waiters : _inFlight)
    for (auto& promise : waiters) {
      promise->addResult(FileResult());
      promise->finish();
    }
}

// May be called again: address and token are taken each time, the folder is set up once. If a
// folder cannot be made, _root stays empty and the cache is off until a later call succeeds.
void AttachmentCache::start(const QString& baseUrl, const QString& token) {
  setDaemonBase(baseUrl);
  setToken(token);
  if (!_root.isEmpty()) return;
  const QString cacheDir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  if (cacheDir.isEmpty()) return;
  const QString root = cacheDir + QStringLiteral("/attachments");
  // The app's cache folder is the owner's alone too, not only the folders inside.
  if (!PrivateFiles::makeFolder(cacheDir) || !PrivateFiles::makeFolder(root)) return;
  // The folder closed at once shuts everyone else out; what earlier versions left
  // readable inside is tightened off the GUI thread, as a large cache takes a while.
  QThreadPool::globalInstance()->start([root] { PrivateFiles::tighten(root); });
  _root = root;
}

// Without the final slashes, two spellings of one address hash to the same folder, and appending a
// path that starts with a slash does not double it.
void AttachmentCache::setDaemonBase(const QString& baseUrl) {
  QString base = baseUrl;
  while (base.endsWith(u'/')) base.chop(1);
  _baseUrl = base;
}

void AttachmentCache::setToken(const QString& token) { _token = token; }

// Empty without a root or a server, which callers take as nothing to serve or store. The name is
// the first 16 hex digits (8 bytes) of the address's SHA-256, which keeps equal paths of two
// servers apart.
QString AttachmentCache::serverDirectory() const {
  if (_root.isEmpty() || _baseUrl.isEmpty()) return QString();
  const QByteArray hash = QCryptographicHash::hash(_baseUrl.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return _root + u'/' + QString::fromLatin1(hash);
}

QString AttachmentCache::attachPath(const QString& url) {
  if (!url.startsWith(QLatin1String("corvelmedia://"))) return url;
  return QUrl(url).path();
}

bool AttachmentCache::isAttachmentPath(const QString& path) { return attachmentPattern().match(path).hasMatch(); }

// Maps a request to a cache key and the query for the server. "/attachments/ab" with width 400
// gives "attachments_ab_w400" and "?w=400"; page 3 of "/attachments/ab/preview.svg" gives
// "attachments_ab_preview.svg_p3" and "?page=3".
std::optional<AttachmentCache::Rendition> AttachmentCache::renditionFor(QString path, std::optional<int> page,
                                                                        std::optional<int> width) {
  const qsizetype q = path.indexOf(u'?');
  if (q >= 0) path.truncate(q);
  if (!isAttachmentPath(path)) return std::nullopt;
  QString key = path.mid(1);
  key.replace(u'/', u'_');
  if (path.endsWith(QLatin1String("/poster"))) return Rendition{key, QString()};
  if (path.endsWith(QLatin1String("/preview.svg"))) {
    // No page, or a number below 2, means the first page, which has a single key without a suffix.
    const int n = page && *page >= 2 ? *page : 1;
    if (n == 1) return Rendition{key, QString()};
    return Rendition{key + QStringLiteral("_p%1").arg(n), QStringLiteral("?page=%1").arg(n)};
  }
  // Widths outside 1 to 1999, or none, share the plain key and ask for 2000. seed writes under
  // that plain key too, so a seeded body answers these requests but not the narrower ones.
  if (width && *width >= 1 && *width <= 1999)
    return Rendition{key + QStringLiteral("_w%1").arg(*width), QStringLiteral("?w=%1").arg(*width)};
  return Rendition{key, QStringLiteral("?w=2000")};
}

QFuture<std::optional<AttachmentResource>> AttachmentCache::resourceFor(const QString& path, std::optional<int> page,
                                                                        std::optional<int> width) {
  using Result = std::optional<AttachmentResource>;
  const QString dir = serverDirectory();
  QString bare = path;
  if (bare.indexOf(u'?') >= 0) bare.truncate(bare.indexOf(u'?'));
  const auto rendition = renditionFor(bare, page, width);
  if (dir.isEmpty() || !rendition) return ReadyFutures::value(Result());
  const QString file = dir + u'/' + rendition->key;
  // A provisional source is only what was seeded here: the server has never heard of it.
  if (bare.startsWith(QLatin1String("/attachments/pending-")) && !_inFlight.contains(file) && !QFileInfo::exists(file))
    return ReadyFutures::value(Result());
  const QString url = _baseUrl + bare + rendition->query;
  // The body is read on a pool thread, as it can be large; the outer step returns its input and
  // only ties the continuation to this object.
  return Futures::then(ensure(file, url).then(QtFuture::Launch::Async,
                                              [](const FileResult& found) -> Result {
                                                if (!found) return std::nullopt;
                                                return readEntry(*found);
                                              }),
                       this, [](const Result& r) { return r; });
}

// Stores bytes the app already has under the key of the default rendition. The returned future
// also completes when nothing was stored: no folder, a path outside the pattern, an image over the
// limit or a failed write.
QFuture<void> AttachmentCache::seed(const QString& path, const QByteArray& bytes, const QString& contentType) {
  const QString dir = serverDirectory();
  if (dir.isEmpty() || !isAttachmentPath(path)) return ReadyFutures::done();
  if (contentType.startsWith(QLatin1String("image/")) && bytes.size() > kMaxSeededImageBytes) return ReadyFutures::done();
  const auto rendition = renditionFor(path, std::nullopt, std::nullopt);
  const QString file = dir + u'/' + rendition->key;
  const QString type = contentType.isEmpty() ? kOctetStream : contentType;
  // A seed counts as the file's fetch: a look-up meanwhile waits for it.
  auto& waiters = _inFlight[file];
  const bool alone = waiters.isEmpty();
  auto own = std::make_shared<QPromise<FileResult>>();
  own->start();
  waiters.append(own);
  QFuture<void> done = own->future().then([](const FileResult&) {});
  if (!alone) return done;
  Futures::then(QtConcurrent::run([dir, file, bytes, type]() -> FileResult {
                  if (!PrivateFiles::makeFolder(dir) || !writeEntry(file, bytes, type)) return std::nullopt;
                  return file;
                }),
                this, [this, file](const FileResult& written) { settle(file, written); });
  return done;
}

void AttachmentCache::forget(const QString& path) {
  const QString dir = serverDirectory();
  const auto rendition = renditionFor(path, std::nullopt, std::nullopt);
  if (dir.isEmpty() || !rendition) return;
  const QString file = dir + u'/' + rendition->key;
  // After a seed still being written, so that nothing is left behind it.
  auto remove = [file] {
    QFile::remove(file);
    QFile::remove(file + QStringLiteral(".ct"));
  };
  // Waiting for the last promise is enough, because settle completes the whole list in one pass,
  // in the order of joining.
  const auto waiting = _inFlight.constFind(file);
  if (waiting == _inFlight.constEnd() || waiting->isEmpty()) return remove();
  Futures::then(waiting->last()->future(), this, [remove](const FileResult&) { remove(); });
}

// Merges requests for one file: the first caller starts the download, later ones only add a
// promise. Three calls at once make one download and three finished futures.
QFuture<AttachmentCache::FileResult> AttachmentCache::ensure(const QString& file, const QString& url) {
  auto promise = std::make_shared<QPromise<FileResult>>();
  promise->start();
  QFuture<FileResult> future = promise->future();
  auto& waiters = _inFlight[file];
  const bool first = waiters.isEmpty();
  // Listed before the download starts, so that a result that is ready at once finds this promise.
  // `waiters` must not be used after that, as settle removes the entry it refers to.
  waiters.append(promise);
  if (first) {
    QPointer<AttachmentCache> self(this);
    // recover turns a failure into an empty result; without it settle would not run, and the entry
    // would stay in _inFlight with later callers waiting on it.
    Futures::then(ReadyFutures::recover(download(file, url), [] { return FileResult(); }), this,
                  [self, file](const FileResult& r) {
                    if (self) self->settle(file, r);
                  });
  }
  return future;
}

// take() removes the entry before any promise finishes, so a continuation that asks for the same
// file again starts a new list instead of joining one that is being completed.
void AttachmentCache::settle(const QString& file, const FileResult& result) {
  const auto waiters = _inFlight.take(file);
  for (const auto& promise : waiters) {
    promise->addResult(result);
    promise->finish();
  }
}

QFuture<AttachmentCache::FileResult> AttachmentCache::download(const QString& file, const QString& url) {
  const QFileInfo info(file);
  // A file with content is served without asking the server, so a cached entry is not checked for
  // changes; an empty one is fetched again.
  if (info.exists() && info.size() > 0) return ReadyFutures::value(FileResult(file));
  // After the attempts, whatever is in place is served, even an empty file.
  return Futures::then(attempt(file, url, 1), this, [file](const FileResult&) -> FileResult {
    if (QFileInfo::exists(file)) return file;
    return std::nullopt;
  });
}

// The file once written; an attempt that may succeed on a second try makes that try.
QFuture<AttachmentCache::FileResult> AttachmentCache::attempt(const QString& file, const QString& url, int attemptNo) {
  HttpRequest::Spec spec;
  spec.url = QUrl(url);
  if (!_token.isEmpty()) spec.headers.append({"Authorization", "Bearer " + _token.toUtf8()});
  spec.timeoutMs = _timeoutMs;
  spec.maxBodyBytes = kMaxDownloadBytes;
  // The body goes to disk as it arrives: a large video never sits in memory.
  const QString part = file + QStringLiteral(".part");
  spec.saveBodyTo = part;
  const QString dir = QFileInfo(file).absolutePath();
  if (!PrivateFiles::makeFolder(dir)) return ReadyFutures::value(FileResult());
  QPointer<AttachmentCache> self(this);
  // Attempts count from 1, so kAttempts is the total and not the number of repeats.
  auto retry = [self, file, url, attemptNo]() -> QFuture<FileResult> {
    if (!self || attemptNo >= kAttempts) return ReadyFutures::value(FileResult());
    return self->attempt(file, url, attemptNo + 1);
  };
  return Futures::then(
             ReadyFutures::recover(
                 Futures::then(HttpRequest::send(spec), this,
                               [file, part](const HttpRequest::Response& r) -> QFuture<std::optional<bool>> {
                                 // Written: true; worth another try: none; final: false.
                                 if (r.status >= 500) return ReadyFutures::value(std::optional<bool>());
                                 // These answers are final: a 404 gives false and ends the chain,
                                 // while a 503 has already left above for another try.
                                 if (r.status != 200 || !r.savedToFile) {
                                   if (r.savedToFile) QFile::remove(part);
                                   return ReadyFutures::value(std::optional<bool>(false));
                                 }
                                 QByteArray type = r.header("content-type");
                                 const QString contentType =
                                     type.isEmpty() ? kOctetStream : QString::fromUtf8(type);
                                 return QtConcurrent::run([file, part, contentType] {
                                   const bool ok = placeDownload(file, part, contentType);
                                   return ok ? std::optional<bool>(true) : std::optional<bool>();
                                 });
                               })
                     .unwrap(),
                 [] { return std::optional<bool>(); }),
             this,
             [retry, file](const std::optional<bool>& outcome) -> QFuture<FileResult> {
               if (outcome && *outcome) return ReadyFutures::value(FileResult(file));
               if (outcome) return ReadyFutures::value(FileResult());
               // A transport failure or a failed placement arrives as none, like a server error,
               // and so leads here.
               return retry();
             })
      .unwrap();
}

// Ends in an exception, not a null image, when the attachment is missing, empty or cannot be
// decoded. `path` is copied, as the pool thread may run after this object is gone.
QFuture<QImage> AttachmentImage::load(AttachmentCache& cache) const {
  const QString p = path;
  return Futures::then(cache.resourceFor(p, std::nullopt, width)
                           .then(QtFuture::Launch::Async,
                                 [p](const std::optional<AttachmentResource>& r) {
                                   QImage image;
                                   if (r && !r->bytes.isEmpty()) image = QImage::fromData(r->bytes);
                                   if (image.isNull())
                                     throw std::runtime_error(("attachment unavailable: " + p).toStdString());
                                   return image;
                                 }),
                       &cache, [](const QImage& image) { return image; });
}

// Loads into memory, up to kMaxBytes, with no disk cache and without sending the cache's token. A
// scheme other than http or https fails before any request is made.
QFuture<QImage> NetworkImage::load(int timeoutMs) const {
  HttpRequest::Spec spec;
  spec.url = QUrl(url);
  spec.timeoutMs = timeoutMs;
  spec.maxBodyBytes = kMaxBytes;
  if (!spec.url.isValid() || (spec.url.scheme() != QLatin1String("http") && spec.url.scheme() != QLatin1String("https")))
    return ReadyFutures::failed<QImage>(std::make_exception_ptr(std::runtime_error("not a web address")));
  return HttpRequest::send(spec).then(QtFuture::Launch::Async, [](QFuture<HttpRequest::Response> f) {
    const HttpRequest::Response& answer = f.result();
    if (answer.status != 200) throw std::runtime_error("image answered " + std::to_string(answer.status));
    const QImage image = QImage::fromData(answer.body);
    if (image.isNull()) throw std::runtime_error("not an image");
    return image;
  });
}

size_t qHash(const AttachmentImage& image, size_t seed) { return qHashMulti(seed, image.path, image.width); }

// Web addresses are tested first, so one that contains "/attachments/" still loads from the web.
// "attachments/ab" gains its leading slash and becomes an attachment of width 400, while
// "img/x.png" goes to the resolver as it was given, without the added slash.
std::optional<ThumbSource> attachmentThumb(const QString& reference,
                                           const std::function<QString(const QString&)>& resolver) {
  if (reference.isEmpty()) return std::nullopt;
  if (reference.startsWith(QLatin1String("http://")) || reference.startsWith(QLatin1String("https://")))
    return NetworkImage{reference};
  const QString path = reference.startsWith(u'/') ? reference : u'/' + reference;
  if (path.contains(QLatin1String("/attachments/"))) return AttachmentImage{path, 400};
  return NetworkImage{resolver ? resolver(reference) : reference};
}
