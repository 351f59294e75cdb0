#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/api/api_json.h"
#include "app/models/note.h"

class CorvelClient;
class LocalStore;

// Pages captured by the companion clipper: JSON envelopes in "capture_queue" inside the
// app group's shared container, turned into notes on the server (or, without one, into
// local inbox notes). The directory is the state; an envelope leaves it only once its
// note exists, or when it is unreadable.
class CaptureQueue {
 public:
  // Sends one envelope to the server.
  using Push = std::function<QFuture<void>(const Json& envelope)>;
  // Uploads one image of the queue (its file and name) and gives its URL.
  using Upload = std::function<QFuture<QString>(const QString& file, const QString& name)>;

  // An envelope that does not decode is left alone this long: the clipper may still be
  // writing it.
  static constexpr qint64 kUnreadableGraceMs = 60 * 1000;

  // The queue of the shared container, or none without one.
  static QFuture<std::optional<CaptureQueue>> open();

  explicit CaptureQueue(QString dir) : _dir(std::move(dir)) {}
  const QString& dir() const { return _dir; }

  // Turns the envelopes into notes, in path order; gives how many. Drains of one queue
  // run one at a time: drains asked for meanwhile share one more run after it, with the
  // arguments given last. Fails only when a local note cannot be written.
  QFuture<int> drain(bool configured, Push push, std::shared_ptr<LocalStore> store, Upload upload);

  // The server's operations: POST /api/capture, and an upload of the image's bytes with
  // the type read from them.
  static Push pushWith(CorvelClient& client);
  static Upload uploadWith(CorvelClient& client);

  // The envelope files, sorted by path in code-unit order.
  QStringList _envelopes() const;
  // A local inbox note of the envelope, tagged "source:web-clip".
  static Note materializeLocal(LocalStore& store, const Json& envelope);
  static QString localNoteBody(const Json& envelope);
  // Names of the envelope's images beside it: only files directly in the queue folder.
  static QStringList _localImageNames(const Json& envelope);
  // The host of an address, without "www."; the whole text when it has no "://".
  static QString _host(const QString& address);

 private:
  QString _dir;
};
