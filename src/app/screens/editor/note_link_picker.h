#pragma once

#include <QTimer>
#include <functional>
#include <optional>

#include "app/screens/editor/note_list_page.h"

class QLineEdit;

// The page that picks the note a new link points to: a search field over the library's
// notes (all of them for a blank query), without the open note. Up and Down move the
// highlight, Enter picks the highlighted note (the first when none is), Escape or Back
// leave without a choice, and a click on a row picks that row.
class NoteLinkPicker : public NoteListPage {
  Q_OBJECT
 public:
  static constexpr int kDebounceMs = 250;
  using Done = std::function<void(const std::optional<Note>& chosen)>;

  // `done` runs once, as the page goes, with the chosen note or none.
  NoteLinkPicker(const QString& dbPath, std::optional<QString> openNoteId, Done done, QWidget* parent = nullptr);
  ~NoteLinkPicker() override;

  QLineEdit* field() const { return _field; }
  int highlighted() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void _load(const QString& query);
  void _onChanged(const QString& text);
  void _pick();
  void _pickRow(int row);
  void _move(int step);

  std::optional<QString> _openNoteId;
  Done _done;
  std::optional<Note> _chosen;
  QLineEdit* _field = nullptr;
  QTimer _debounce;
  QString _typed;
};
