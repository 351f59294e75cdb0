#pragma once

#include <QObject>
#include <QString>
#include <optional>

class CorvelClient;
class RestoreUpload;

// The conversation behind restoring and importing: a full backup replacing the server's
// library (uploaded in chunks, with its progress, until committed or cancelled) and an
// export whose notes are merged in. One at a time; each start clears what the last one
// said.
class LibraryRestoreController : public QObject {
  Q_OBJECT
 public:
  explicit LibraryRestoreController(CorvelClient* client, QObject* parent = nullptr);

  // A server is connected: nothing can start without one.
  bool configured() const;
  // Neither a replace nor a merge is under way.
  bool idle() const { return !_uploading && !_merging; }
  bool uploading() const { return _uploading; }
  // The part of the backup sent, from 0 to 1.
  double progress() const { return _progress; }
  bool replaced() const { return _replaced; }
  bool merging() const { return _merging; }
  const std::optional<QString>& mergeResult() const { return _mergeResult; }
  const std::optional<QString>& error() const { return _error; }

  void startReplace(const QString& path);
  // Stops the upload and cancels the restore on the server.
  void cancelReplace();
  void startMerge(const QString& path);

 signals:
  // Anything above changed.
  void changed();
  // A replace was committed on the server.
  void replaceCommitted();
  // A replace ended without being committed.
  void replaceFailed(const QString& message);

 private:
  void clearResults();
  void finishMerge();

  CorvelClient* _client;
  RestoreUpload* _upload;
  bool _uploading = false;
  double _progress = 0;
  bool _replaced = false;
  bool _merging = false;
  std::optional<QString> _mergeResult;
  std::optional<QString> _error;
};
