#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/models/note.h"
#include "app/models/note_sort.h"

// The rows of a note list for a view: the notes shown, in order, with what each card
// needs (texts, marks, thumbnail addresses). A new list is compared with the old one by
// id and only the rows that differ are announced, so a view keeps its place and lays out
// no more than it must; the cards' texts are made when a row is first asked for.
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

  explicit NoteListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;

  // Replaces the rows, announcing only the differences.
  void setNotes(const QList<Note>& notes);
  const QList<Note>& notes() const { return _notes; }
  const Note& noteAt(int row) const { return _notes.at(row); }
  int rowOf(const QString& id) const;

  void setSelectedId(const std::optional<QString>& id);
  const std::optional<QString>& selectedId() const { return _selectedId; }
  void setSharedIds(const QSet<QString>& ids);
  bool isShared(int row) const { return _shared.contains(_notes.at(row).id); }
  void setQuery(const QString& query);
  const QString& query() const { return _query; }
  void setSortField(SortField field);
  SortField sortField() const { return _sortField; }

  // Where the thumbnails of a body come from (none: no thumbnails).
  void setThumbFinder(std::function<QStringList(const QString& body)> finder);
  // Reads the body of a note loaded without one, when its card is first made.
  void setBodySource(std::function<std::optional<QString>(const QString& id)> source) { _bodySource = std::move(source); }

  const RowTexts& texts(int row) const;

  // The clock of the cards' dates and due labels; tests pin it.
  static void setClock(std::function<QDateTime()> clock);
  static QDateTime now();

 private:
  void announceAll();
  void announceChanged(const QList<Note>& before, int from, int to, int offset);

  QList<Note> _notes;
  std::optional<QString> _selectedId;
  QSet<QString> _shared;
  QString _query;
  SortField _sortField = SortField::updated;
  std::function<QStringList(const QString&)> _thumbFinder;
  std::function<std::optional<QString>(const QString&)> _bodySource;
  mutable QHash<QString, RowTexts> _texts;  // by note id
};
