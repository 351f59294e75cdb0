#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>

// Builds the search index of a library file that has none yet (see
// LocalStore::searchIndexReady), on a thread of its own through its own connection, in short
// steps: a write of the GUI thread waits for one step at most.
class SearchIndexBuilder : public QObject {
  Q_OBJECT
 public:
  static constexpr int kStepRows = 200;
  static constexpr qint64 kStepCharacters = 256 * 1024;

  explicit SearchIndexBuilder(QString path, QObject* parent = nullptr);
  // Stops after the step that runs.
  ~SearchIndexBuilder() override;

  void start();
  bool running() const { return _running; }
  // Of the rows there were to index at the start, 0 to 100.
  int percent() const { return _percent; }

 signals:
  void progressed(int percent);
  // The index is complete, or the build failed (`error` says why, and searches keep scanning).
  void finished(const QString& error);

 private:
  void run();
  void report(int percent);
  void end(const QString& error);

  QString _path;
  bool _running = false;
  int _percent = 0;
  std::atomic<bool> _stopping{false};
  QThreadPool _pool;
};
