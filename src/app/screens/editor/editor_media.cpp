/*
 * Takes attachments from a drop, the page or a picker through one chain: the bytes are cached
 * under a provisional path, a link to it is inserted in the page, the bytes are uploaded, and the
 * link is then swapped for the server's or removed. The steps are asynchronous, so callbacks hold
 * a guarded pointer and check it before going on. The core settles the link in the stored note
 * when the page no longer holds it. A count of uploads under way rises as an upload starts and
 * falls once its outcome has been dealt with.
 */
#include "app/screens/editor/editor_media.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMimeDatabase>
#include <QtConcurrent>
#include <memory>

#include "app/models/asset.h"
#include "app/services/attachment_cache.h"
#include "app/services/file_ingest.h"
#include "app/services/media_links.h"
#include "app/state/editor_backend.h"
#include "app/state/editor_core.h"
#include "app/util/futures.h"
#include "platform/pickers.h"
#include "platform/ready_futures.h"

namespace {

// How much of a file's head the type look-up reads.
constexpr qsizetype kSniffBytes = 4096;

// The fallback stands in for a missing or non-string value only; an empty string in the item is
// returned as it is.
QString textOf(const QJsonObject& item, const char* key, const QString& fallback) {
  const QJsonValue value = item.value(QLatin1String(key));
  return value.isString() ? value.toString() : fallback;
}

// A picked file read off the GUI thread; none when it cannot be read.
QFuture<std::optional<QByteArray>> readBytes(const QString& path) {
  return QtConcurrent::run([path]() -> std::optional<QByteArray> {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
  });
}

}  // namespace

EditorMedia::EditorMedia(EditorCore* core, EditorBackend* backend, std::function<bool()> shown,
                         QObject* parent)
    : QObject(parent), _core(core), _backend(backend), _shown(std::move(shown)) {}

// Emits the reason itself, so callers just stop on false.
bool EditorMedia::canAttach() {
  // Attachments go into the page's document, which does not hold a note in plain text.
  if (_core && _core->plainView()) {
    emit message(QStringLiteral("This note is shown as plain text: attachments cannot be added to it here."));
    return false;
  }
  if (_backend && _backend->serverConfigured()) return true;
  emit message(kNoServer);
  return false;
}

// The picker's choice wins over the type; only a plain file is judged by its type. So "file" with
// "audio/mpeg" gives "audio", and "file" with "application/pdf" gives "file".
QString EditorMedia::mediaKind(const QString& pickKind, const QString& type) {
  if (pickKind == QLatin1String("image") || pickKind == QLatin1String("camera")) return QStringLiteral("image");
  if (pickKind == QLatin1String("video")) return QStringLiteral("video");
  for (const char* family : {"image", "video", "audio"})
    if (type.startsWith(QLatin1String(family) + u'/')) return QString::fromLatin1(family);
  return QStringLiteral("file");
}

QString EditorMedia::lookupType(const QString& name, const QByteArray& bytes) {
  const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(name, bytes.left(kSniffBytes));
  if (!type.isValid() || type.isDefault()) return QStringLiteral("application/octet-stream");
  return type.name();
}

// Two files could give "a.png:1200|b.txt:30". For a file known by its path the size comes from the
// file system, so nothing is read just to compare drops.
QString EditorMedia::dropSignature(const QList<IngestFile>& files) {
  QStringList parts;
  for (const IngestFile& f : files)
    parts << f.name + u':' + QString::number(f.path.isEmpty() ? f.bytes.size() : QFileInfo(f.path).size());
  return parts.join(u'|');
}

void EditorMedia::ingestFromEditorFiles(const QJsonArray& items) {
  QPointer<EditorMedia> self(this);
  // Large files come as large base64 texts: decoded off the GUI thread.
  Futures::then(QtConcurrent::run([items] {
                  QList<IngestFile> files;
                  for (const QJsonValue& value : items) {
                    if (!value.isObject()) continue;
                    const QJsonObject item = value.toObject();
                    const QString data = textOf(item, "b64", QString());
                    if (data.isEmpty()) continue;
                    // Decoding aborts on malformed text, so a damaged item is skipped whole
                    // instead of being attached with wrong bytes; the other items still go
                    // through.
                    const auto decoded = QByteArray::fromBase64Encoding(
                        data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                    if (!decoded || decoded.decoded.isEmpty()) continue;
                    files.append(IngestFile{textOf(item, "name", QStringLiteral("file")), decoded.decoded,
                                            textOf(item, "type", QString())});
                  }
                  return files;
                }),
                this, [self](const QList<IngestFile>& files) {
                  if (self) self->ingestDroppedFiles(files);
                });
}

void EditorMedia::ingestDroppedFiles(const QList<IngestFile>& files) {
  if (!canAttach() || files.isEmpty()) return;
  const QString signature = dropSignature(files);
  const QDateTime now = _clockNow();
  if (signature == _lastDropSignature && _lastDropAt && _lastDropAt->msecsTo(now) < kDuplicateDropMs) return;
  // Only an accepted drop moves the time. After a drop at 0 ms, the same files at 1500 ms are
  // ignored and at 2100 ms are taken, as the ignored one did not extend the window.
  _lastDropAt = now;
  _lastDropSignature = signature;
  _ingestFrom(files, 0);
}

// Handles one file and passes on a continuation for the next index. Whether the pane is shown is
// asked again before each file, so hiding it ends the rest of the drop.
void EditorMedia::_ingestFrom(QList<IngestFile> files, int index) {
  if (index >= files.size() || !_shownNow()) return;
  QPointer<EditorMedia> self(this);
  auto next = [self, files, index] {
    if (self) self->_ingestFrom(files, index + 1);
  };
  // A dropped file is read only now, off the GUI thread: one file of the drop in memory.
  const IngestFile& dropped = files.at(index);
  // Bytes already in memory are wrapped in a finished future, so both sorts of file go on through
  // the same handler.
  QFuture<IngestFile> read = dropped.path.isEmpty()
                                 ? ReadyFutures::value(dropped)
                                 : QtConcurrent::run([dropped] { return FileIngest::loaded(dropped); });
  // The handler takes the future, not its value, so that a failed read can be caught here. The
  // name is captured apart because a failed read yields no file to take it from.
  Futures::then(read, this, [self, next, name = dropped.name](QFuture<IngestFile> f) {
    if (!self) return;
    IngestFile file;
    try {
      file = f.result();
    } catch (const std::exception&) {
      emit self->message(QStringLiteral("Could not read ") + name + u'.');
      // An unreadable file is reported and passed over; the rest of the drop goes on.
      return next();
    }
    const QString type = file.type.isEmpty() ? lookupType(file.name, file.bytes) : file.type;
    self->_insertAndUpload(file.bytes, file.name, type, QStringLiteral("file"), next);
  });
}

void EditorMedia::pickAndUpload(const QString& kind, Pickers* pickers) {
  if (!pickers) return emit message(QStringLiteral("Could not open the picker."));
  QPointer<EditorMedia> self(this);
  // The name, the bytes and the type known from the picker; the rest is looked up.
  auto upload = [self, kind](const QString& name, const std::optional<QByteArray>& bytes, QString type) {
    if (!self) return;
    // An empty file is turned down with the same message as one that could not be read.
    if (!bytes || bytes->isEmpty()) return emit self->message(QStringLiteral("Could not read the file."));
    if (type.isEmpty()) type = lookupType(name, *bytes);
    self->_insertAndUpload(*bytes, name, type, kind);
  };
  auto failed = [self] {
    if (self) emit self->message(QStringLiteral("Could not open the picker."));
  };
  if (kind == QLatin1String("camera")) {
    Futures::then(pickers->takePhoto(), this, [upload, failed](QFuture<std::optional<QByteArray>> f) {
      try {
        // No photo in the result ends the pick without a message; only an exception is reported.
        if (const std::optional<QByteArray> photo = f.result())
          upload(QStringLiteral("camera.jpg"), photo, QStringLiteral("image/jpeg"));
      } catch (const std::exception&) {
        failed();
      }
    });
    return;
  }
  const bool media = kind == QLatin1String("image") || kind == QLatin1String("video");
  const QStringList filters =
      kind == QLatin1String("image")   ? QStringList{QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.heic *.bmp *.svg)")}
      : kind == QLatin1String("video") ? QStringList{QStringLiteral("Videos (*.mp4 *.mov *.m4v *.webm *.mkv)")}
                                       : QStringList{};
  const QString title = kind == QLatin1String("image")   ? QStringLiteral("Choose a photo")
                        : kind == QLatin1String("video") ? QStringLiteral("Choose a video")
                                                         : QStringLiteral("Choose a file");
  Futures::then(pickers->pickFiles(title, filters, false), this,
                [self, upload, failed, media, kind](QFuture<std::optional<QStringList>> f) {
                  std::optional<QStringList> picked;
                  try {
                    picked = f.result();
                  } catch (const std::exception&) {
                    return failed();
                  }
                  // A pick that returned no path ends quietly too.
                  if (!self || !picked || picked->isEmpty() || picked->first().isEmpty()) return;
                  const QString path = picked->first();
                  QString name = QFileInfo(path).fileName();
                  if (name.isEmpty()) name = media ? kind : QStringLiteral("file");
                  Futures::then(readBytes(path), self,
                                [upload, name](const std::optional<QByteArray>& bytes) {
                                  upload(name, bytes, QString());
                                });
                });
}

QString EditorMedia::_pendingPath() {
  // Unique per insert, even for two in the same microsecond.
  _lastPendingMicros = std::max(_lastPendingMicros + 1, QDateTime::currentMSecsSinceEpoch() * 1000);
  return QStringLiteral("/attachments/pending-") + QString::number(_lastPendingMicros);
}

void EditorMedia::_insertAndUpload(const QByteArray& bytes, const QString& name, const QString& type,
                                   const QString& pickKind, std::function<void()> done) {
  const QString pending = _pendingPath();
  QPointer<EditorMedia> self(this);
  // The bytes are cached before the link goes in, so that the provisional path has content by the
  // time the page asks for it.
  Futures::then(AttachmentCache::instance().seed(pending, bytes, type), this,
                [self, pending, bytes, name, type, pickKind, done] {
                  if (!self || !self->_core) return;
                  const QString kind = mediaKind(pickKind, type);
                  // Noted before the page is called: the upload stays tied to this note even if
                  // another is opened meanwhile.
                  const std::optional<QString> noteId = self->_core->noteId();
                  self->_core->bridge()->callPage(
                      QStringLiteral("insertAtCursor"), {mediaMarkdown(Asset{pending, name, type, kind})},
                      [self, pending, bytes, name, type, kind, noteId, done](const QVariant& inserted) {
                        if (!self) return;
                        // A page without a usable document took nothing: there is nothing to upload for.
                        if (inserted.toBool())
                          self->_uploadAndSwap(pending, bytes, name, type, kind, noteId);
                        else
                          AttachmentCache::instance().forget(pending);
                        // Runs once the page has answered, not when the upload ends: the next file
                        // of a drop is inserted while this one may still be uploading.
                        if (done) done();
                      });
                });
}

void EditorMedia::_uploadAndSwap(const QString& pendingPath, const QByteArray& bytes, const QString& name,
                                 const QString& type, const QString& kind, const std::optional<QString>& noteId) {
  // Counted before the first check, because the failure path also ends by lowering the count.
  ++_pendingUploads;
  emit pendingUploadsChanged();
  if (!_backend) return _fail(pendingPath, QStringLiteral("Could not upload the attachment."));
  QPointer<EditorMedia> self(this);
  _backend->upload(
      bytes, type, name, noteId.value_or(QString()),
      [self, pendingPath, bytes, name, type, kind](std::optional<Asset> asset, const QString& failure) {
        if (!self) return;
        if (!asset) return self->_fail(pendingPath, failure);
        if (!AttachmentCache::isAttachmentPath(asset->url))
          return self->_fail(pendingPath, QStringLiteral("Could not upload the attachment."));
        const QString contentType = asset->contentType.isEmpty() ? type : asset->contentType;
        const QString embed = mediaMarkdown(Asset{asset->url, name, contentType, kind});
        // The same bytes are cached under the server's path before the swap, so the new source is
        // filled when the page turns to it.
        Futures::then(AttachmentCache::instance().seed(asset->url, bytes, contentType), self,
                      [self, pendingPath, url = asset->url, embed] {
                        if (self) self->_swap(pendingPath, url, embed);
                      });
      });
}

// Replaces the link in the page when it holds the note, and otherwise, or when the page did not
// find the link, in the stored note.
void EditorMedia::_swap(const QString& pendingPath, const QString& finalUrl, const QString& finalEmbed) {
  AttachmentCache::instance().forget(pendingPath);
  QPointer<EditorMedia> self(this);
  auto elsewhere = [self, pendingPath, finalUrl, finalEmbed] {
    if (!self || !self->_core) return;
    EditorCore* core = self->_core;
    const std::optional<QString> owner = core->noteAwaitingMedia(pendingPath);
    // The page shows that note without the embed: the user took it out, or it was
    // loaded again from the store. Either way it stays out.
    const bool onScreen = owner && core->noteId() == owner && core->pageHoldsNote();
    // An empty embed tells the core not to put the attachment back.
    core->settleStoredMedia(pendingPath, finalUrl, onScreen ? QString() : finalEmbed);
  };
  if (!_core || !_core->pageHoldsNote()) {
    elsewhere();
    return _uploadEnded();
  }
  _core->bridge()->callPage(QStringLiteral("replaceMediaSrc"), {pendingPath, finalUrl},
                            [self, elsewhere](const QVariant& swapped) {
                              if (!self) return;
                              // Not in the page: it shows another note, or was reloaded.
                              if (!swapped.toBool()) elsewhere();
                              // Lowered only after the page's answer, so the upload counts as
                              // pending until its link is settled.
                              self->_uploadEnded();
                            });
}

// Drops the provisional link from the stored note and from the page; the user is told once the
// page has answered.
void EditorMedia::_fail(const QString& pendingPath, const QString& text) {
  AttachmentCache::instance().forget(pendingPath);
  if (!_core) return _uploadEnded();
  _core->settleStoredMedia(pendingPath, {}, {});
  QPointer<EditorMedia> self(this);
  _core->bridge()->callPage(QStringLiteral("removeMediaSrc"), {pendingPath}, [self, text](const QVariant&) {
    if (!self) return;
    emit self->message(text);
    self->_uploadEnded();
  });
}

void EditorMedia::_uploadEnded() {
  _pendingUploads = std::max(0, _pendingUploads - 1);
  emit pendingUploadsChanged();
}
