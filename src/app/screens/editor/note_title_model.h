#pragma once

#include <QAbstractListModel>
#include <QIcon>
#include <QList>

#include "app/models/note.h"

// Notes as one row each: the title, or "(untitled)" for an empty one, beside an icon.
class NoteTitleModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit NoteTitleModel(QIcon icon, QObject* parent = nullptr);
  // A long list is let go of on a worker.
  ~NoteTitleModel() override;

  void setNotes(QList<Note> notes);
  const QList<Note>& notes() const { return _notes; }

  static QString rowText(const Note& note);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  QIcon _icon;
  QList<Note> _notes;
};
