#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "app/services/ingest_file.h"

class EditorBackend;
class EditorCore;
class Pickers;

// Attachments of the open note: files dropped on the pane, handed over by the page or
// picked. Each shows at once under a provisional source, is uploaded, and then gets the
// server's source, or leaves the document when the upload fails.
class EditorMedia : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kDuplicateDropMs = 2000;
  // What the user is told when files cannot be attached for want of a server.
  static inline const QString kNoServer = QStringLiteral("Connect a daemon to attach files.");

  // `shown` tells whether the pane is on screen: files are inserted only then. Uploads
  // under way still end in the page while the pane exists.
  EditorMedia(EditorCore* core, EditorBackend* backend, std::function<bool()> shown,
              QObject* parent = nullptr);

  // Without a configured server the user is told, and false comes back.
  bool canAttach();
  // Inserts and uploads the files one after another; the same files again within 2 s
  // are the same drop.
  void ingestDroppedFiles(const QList<IngestFile>& files);
  // The page's items ({"name", "b64", "type"}), decoded off the GUI thread.
  void ingestFromEditorFiles(const QJsonArray& items);
  // "image" (the photo library), "camera", "video", else any one file.
  void pickAndUpload(const QString& kind, Pickers* pickers);
  int pendingUploads() const { return _pendingUploads; }

  // "image", "video", "audio" or "file".
  static QString mediaKind(const QString& pickKind, const QString& type);
  // From the name and the leading bytes; "application/octet-stream" when neither tells.
  static QString lookupType(const QString& name, const QByteArray& bytes);
  // Each file's name, ":" and byte count, joined by "|".
  static QString dropSignature(const QList<IngestFile>& files);
  // For tests: the clock of the duplicate-drop window.
  void setClock(std::function<QDateTime()> now) { _now = std::move(now); }

 signals:
  void pendingUploadsChanged();
  void message(const QString& text);

 private:
  void _ingestFrom(QList<IngestFile> files, int index);
  void _insertAndUpload(const QByteArray& bytes, const QString& name, const QString& type, const QString& pickKind,
                        std::function<void()> done = {});
  void _uploadAndSwap(const QString& pendingPath, const QByteArray& bytes, const QString& name, const QString& type,
                      const QString& kind, const std::optional<QString>& noteId);
  void _swap(const QString& pendingPath, const QString& finalUrl, const QString& finalEmbed);
  void _fail(const QString& pendingPath, const QString& text);
  void _uploadEnded();
  QString _pendingPath();
  bool _shownNow() const { return _shown && _shown(); }
  QDateTime _clockNow() const { return _now ? _now() : QDateTime::currentDateTimeUtc(); }

  QPointer<EditorCore> _core;
  QPointer<EditorBackend> _backend;
  std::function<bool()> _shown;
  std::function<QDateTime()> _now;
  int _pendingUploads = 0;
  QString _lastDropSignature;
  std::optional<QDateTime> _lastDropAt;
  qint64 _lastPendingMicros = 0;
};
