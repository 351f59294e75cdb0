#pragma once

#include <QFuture>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/models/note_index_summary.h"
#include "app/state/notice.h"

class NoteInfoRow;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

// The search-index part of the "Note info" card: how far the server has indexed the note
// and extracted the text of its attachments, with buttons that queue both again.
class NoteIndexSection : public QWidget {
  Q_OBJECT
 public:
  using Action = std::function<QFuture<void>()>;

  NoteIndexSection(QFuture<nlohmann::ordered_json> status, Action reindex, Action reextract, NoticeSink notices,
                   QWidget* parent = nullptr);

  QList<NoteInfoRow*> rows() const;
  QPushButton* reindexButton() const { return _reindex; }
  QPushButton* reextractButton() const { return _reextract; }
  bool queued() const { return _queued; }

 private:
  void show(const std::optional<NoteIndexSummary>& summary, bool waiting);
  void run(const Action& action, const QString& notice);

  Action _reindexAction;
  Action _reextractAction;
  NoticeSink _notices;
  std::optional<NoteIndexSummary> _summary;
  bool _queued = false;
  QVBoxLayout* _column = nullptr;
  QPushButton* _reindex = nullptr;
  QPushButton* _reextract = nullptr;
};
