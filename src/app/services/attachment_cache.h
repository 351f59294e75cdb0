#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class EditorMediaScheme;

// What the cache gives for an attachment.
struct AttachmentResource {
  QByteArray bytes;
  QString contentType;
};

// A disk copy of the server's attachments ("/attachments/<id>", its "/poster" and its
// "/preview.svg"), one file per rendition (width or page), with the content type beside
// each in "<key>.ct". Each rendition is downloaded once even when several callers ask at
// the same moment. Files are kept per server, so one library never shows another's file;
// they are written under a temporary name and renamed into place, so a cut download
// leaves nothing that could be served later. Files are read and written off the GUI
// thread; every answer arrives on it.
class AttachmentCache : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDownloadTimeoutMs = 25000;
  static constexpr int kAttempts = 2;
  // Larger files are not kept.
  static constexpr qint64 kMaxDownloadBytes = qint64(2) << 30;
  static constexpr qint64 kMaxSeededImageBytes = 2 * 1024 * 1024;

  static AttachmentCache& instance();

  explicit AttachmentCache(QObject* parent = nullptr);
  ~AttachmentCache() override;

  // Takes the connection, then creates "<cache>/attachments" when there is no folder
  // yet; without one the cache stays disabled. Its folders are mode 0700 and its files
  // 0600 whatever the umask; those found wider are tightened.
  void start(const QString& baseUrl, const QString& token);
  // Every trailing "/" is removed.
  void setDaemonBase(const QString& baseUrl);
  void setToken(const QString& token);

  bool isEnabled() const { return !_root.isEmpty(); }
  QString baseUrl() const { return _baseUrl; }
  // The folder of the current server's files; "" while disabled or without a server.
  QString serverDirectory() const;

  // The attachment at the given width ("w") or preview page ("page"), or none.
  QFuture<std::optional<AttachmentResource>> resourceFor(const QString& path, std::optional<int> page = std::nullopt,
                                                         std::optional<int> width = std::nullopt);
  // The editor page's attachments (its media scheme) come from this cache.
  void serve(EditorMediaScheme* media);
  // Puts a file just uploaded into the cache (images only up to 2 MiB); failures are dropped.
  QFuture<void> seed(const QString& path, const QByteArray& bytes, const QString& contentType);
  // Drops what is kept for `path` (a provisional embed's bytes once its upload has ended).
  void forget(const QString& path);

  // The path of a "corvelmedia://" link (without its query); any other text unchanged.
  static QString attachPath(const QString& url);

  // A cache key and the query to ask the server with, for an attachment path.
  struct Rendition {
    QString key;
    QString query;  // "" or "?w=400", "?page=3", ...
    bool operator==(const Rendition&) const = default;
  };
  static bool isAttachmentPath(const QString& path);
  static std::optional<Rendition> renditionFor(QString path, std::optional<int> page, std::optional<int> width);

  void setDownloadTimeoutForTesting(int ms) { _timeoutMs = ms; }

 private:
  using FileResult = std::optional<QString>;
  QFuture<FileResult> ensure(const QString& file, const QString& url);
  QFuture<FileResult> download(const QString& file, const QString& url);
  QFuture<FileResult> attempt(const QString& file, const QString& url, int attemptNo);
  void settle(const QString& file, const FileResult& result);

  QString _root;
  QString _baseUrl;
  QString _token;
  int _timeoutMs = kDownloadTimeoutMs;
  // One entry per file being fetched: the callers waiting for it.
  QHash<QString, QList<std::shared_ptr<QPromise<FileResult>>>> _inFlight;
};

// A note-row thumbnail from the cache, at a width of 400 by default. Two sources are
// the same image when path and width are equal.
struct AttachmentImage {
  QString path;
  int width = 400;

  bool operator==(const AttachmentImage&) const = default;
  // The decoded image; fails with "attachment unavailable: " and the path.
  QFuture<QImage> load(AttachmentCache& cache = AttachmentCache::instance()) const;
};
size_t qHash(const AttachmentImage& image, size_t seed = 0);

// A plain image on the web, fetched without the cache and without a token.
struct NetworkImage {
  // A thumbnail is a picture of a few hundred pixels: a longer answer is no thumbnail, and
  // is cut off there rather than held.
  static constexpr qint64 kMaxBytes = qint64(4) << 20;
  static constexpr int kTimeoutMs = 20000;

  QString url;
  bool operator==(const NetworkImage&) const = default;
  // The decoded image (decoded off the GUI thread); fails for an address that is not on the
  // web, another status than 200, an answer over kMaxBytes or past the deadline, or no image.
  QFuture<QImage> load(int timeoutMs = kTimeoutMs) const;
};

using ThumbSource = std::variant<NetworkImage, AttachmentImage>;

// The image source of a thumbnail reference of a note card, or none for "". `resolver`
// turns a server path into its address (CorvelClient::resolveImageUrl).
std::optional<ThumbSource> attachmentThumb(const QString& reference,
                                           const std::function<QString(const QString&)>& resolver);
