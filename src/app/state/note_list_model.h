#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "app/models/note.h"
#include "app/models/note_sort.h"
#include "app/models/prefetched_card.h"
#include "app/models/shared_note.h"
#include "app/state/note_row_source.h"

// The rows of a note list for a view: the notes shown, in order, with what each card
// needs (texts, marks, thumbnail addresses). A new list is compared with the old one by
// id and only the rows that differ are announced, so a view keeps its place and lays out
// no more than it must; the cards' texts are made when a row is first asked for.
//
// Rows from a NoteRowSource are placed by their ids alone: the model holds the notes and
// texts of the last kHeldRows rows asked for and no more, whatever the source's size.
class NoteListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    NoteIdRole = Qt::UserRole + 1,
    SelectedRole,
    SharedRole,
    IsTaskRole,
    PinnedRole,
    PublishedRole,
  };

  // What one card shows, made on first use.
  struct RowTexts {
    QString title;     // "(untitled)" for an empty title
    QString date;      // relative date of the card's time under the sort
    QString preview;   // follows the query
    QString semantic;  // the accessible name
    QStringList thumbs;  // at most three addresses
    QDateTime madeAt;
  };

  // Row contents (a row's note, a card's texts) kept at most: several windows of cards.
  static constexpr qsizetype kHeldRows = 512;

  explicit NoteListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;

  // Replaces the rows, announcing only the differences. Rows of the same shared note
  // are the same card without a look at its fields.
  void setNotes(const QList<SharedNote>& notes);
  void setNotes(const QList<Note>& notes) { setNotes(shareNotes(QList<Note>(notes))); }
  // Replaces the rows with those of `source` (a reset: the ids are all it compares).
  void setSource(std::shared_ptr<const NoteRowSource> source);
  const std::shared_ptr<const NoteRowSource>& source() const { return _source; }
  // Replaces the source with `next`: the rows of the source in use after `changes`, made in
  // their order, and the notes of `written` read again. Each change is announced on its own,
  // so that a view keeps its place in a long list.
  void updateSource(std::shared_ptr<const NoteRowSource> next, const QList<NoteRowChange>& changes,
                    const QSet<QString>& written);
  const QList<SharedNote>& notes() const { return _notes; }
  const Note& noteAt(int row) const { return *shared(row); }
  int rowOf(const QString& id) const;
  // Whether a row is a task's (its card is taller), read without the row's contents.
  bool isTaskRow(int row) const;
  // The row contents the model holds besides a list it was given whole: notes of a source's
  // rows, and cards' texts.
  qsizetype heldRowContents() const { return qsizetype(_held.size()) + _texts.size(); }

  void setSelectedId(const std::optional<QString>& id);
  const std::optional<QString>& selectedId() const { return _selectedId; }
  void setSharedIds(const QSet<QString>& ids);
  bool isShared(int row) const { return _shared.contains(shared(row)->id); }
  void setQuery(const QString& query);
  const QString& query() const { return _query; }
  void setSortField(SortField field);

  // Where the thumbnails of a body come from (none: no thumbnails).
  void setThumbFinder(std::function<QStringList(const QString& body)> finder);
  // Reads the body of a note loaded without one, when its card is first made.
  void setBodySource(std::function<std::optional<QString>(const QString& id)> source) { _bodySource = std::move(source); }
  // Cards read with their notes off the GUI thread: a card of one of those very notes takes
  // its body and preview from them instead of reading them.
  void addPrefetchedCards(const PrefetchedCards& cards);

  const RowTexts& texts(int row) const;

  // The clock of the cards' dates and due labels; tests pin it.
  static void setClock(std::function<QDateTime()> clock);
  static QDateTime now();

 private:
  void announceAll();
  // The rows as announced: while rows leave the middle of a list, the old list less them.
  qsizetype count() const { return _source ? _sourceRows : _notes.size() - _leaving.size; }
  const SharedNote& shared(qsizetype row) const {
    if (_source) return sourced(row);
    return _notes.at(row < _leaving.from ? row : row + _leaving.size);
  }
  // A source's row, kept among the last kHeldRows asked for.
  const SharedNote& sourced(qsizetype row) const;
  void forgetTexts(const QString& id);

  std::shared_ptr<const NoteRowSource> _source;
  qsizetype _sourceRows = 0;  // the source's rows as announced
  // Nodes stay where they are while others come and go: a row's note stays valid while the
  // rows asked for after it are fewer than kHeldRows.
  mutable std::unordered_map<qsizetype, SharedNote> _held;
  mutable std::deque<qsizetype> _heldOrder;
  mutable std::deque<QString> _textsOrder;

  QList<SharedNote> _notes;
  // Rows announced as leaving while _notes still holds them: taking them out of a list
  // others share would copy the whole list.
  struct Leaving {
    qsizetype from = 0;
    qsizetype size = 0;
  } _leaving;
  std::optional<QString> _selectedId;
  QSet<QString> _shared;
  QString _query;
  SortField _sortField = SortField::updated;
  std::function<QStringList(const QString&)> _thumbFinder;
  std::function<std::optional<QString>(const QString&)> _bodySource;
  mutable QHash<QString, RowTexts> _texts;  // by note id
  QHash<QString, PrefetchedCard> _prefetched;  // by note id
};
