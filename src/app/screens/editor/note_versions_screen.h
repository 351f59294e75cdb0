#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/models/note_version.h"

class BusySpinner;
class NoteVersionRow;
class NoteVersionsController;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The server's versions of one note as a full page: each with what changed between it
// and the editor's text when the page opened, and the restore of one of them. The page
// closes with the restored body, or with nothing when it is left.
class NoteVersionsScreen : public QWidget {
  Q_OBJECT
 public:
  using Closed = std::function<void(std::optional<QString> restoredBody)>;
  // Gets the editor's unsaved text of the note to the server before a restore replaces it;
  // answers whether it got there.
  using SaveFirst = std::function<void(std::function<void(bool saved)> done)>;

  // The page holds `versions`, the history of the note shown.
  NoteVersionsScreen(NoteVersionsController* versions, QString currentBody, QWidget* parent = nullptr);
  // Answers nothing to `closed` unless a restore answered already.
  ~NoteVersionsScreen() override;

  void setClosed(Closed closed) { _closed = std::move(closed); }
  void setSaveFirst(SaveFirst saveFirst) { _saveFirst = std::move(saveFirst); }

  // For tests: the state shown.
  bool isLoading() const { return _loading; }
  bool isRestoring() const { return _restoring; }
  QString errorText() const { return _error.value_or(QString()); }
  // The text centred in place of the list (an error, no versions), else empty.
  QString messageText() const;
  const QList<NoteVersion>& versions() const { return _versions; }
  QList<NoteVersionRow*> rows() const { return _rows; }
  // The dimming layer over the list while a restore runs.
  bool dimmed() const;

  // Asks, then restores the version with this number.
  void restore(qint64 number);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void _load();
  void _restore(qint64 number);
  void _requestRestore(qint64 number);
  void _restoreFailed();
  void _setRestoring(bool restoring);
  void _rebuild();
  void _layoutVeil();
  void _leave();

  NoteVersionsController* _history;
  QString _currentBody;
  Closed _closed;
  SaveFirst _saveFirst;
  bool _answered = false;

  QList<NoteVersion> _versions;
  bool _loading = true;
  std::optional<QString> _error;
  bool _restoring = false;

  QWidget* _body = nullptr;
  BusySpinner* _loadingRing = nullptr;
  QLabel* _message = nullptr;
  QScrollArea* _scroll = nullptr;
  QVBoxLayout* _list = nullptr;
  QList<NoteVersionRow*> _rows;
  QWidget* _veil = nullptr;
};
