#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What the tag editor card holds and shows: the note's tags as edited so far, the typed
// input, the suggestion lines and the create line. The card stores nothing; the editor's
// callbacks store each change.
class TagEditorState {
 public:
  static constexpr int kMaxSuggestions = 6;

  TagEditorState(QStringList tags, QStringList suggestions);

  const QStringList& tags() const { return _tags; }
  const QString& input() const { return _input; }
  void setInput(const QString& text) { _input = text; }

  // A tag is on the note when it equals one of the tags, ignoring case.
  bool isOnNote(const QString& tag) const;
  // The first six suggestions not on the note that contain the typed text.
  QStringList suggestionLines() const;
  // The text of the create line ("Create #…"), when one is offered.
  std::optional<QString> createLine() const;

  // Adds a typed, suggested or created tag. Gives the normalised tag for the add callback
  // when the list grew. The input is cleared unless the text held no tag at all.
  std::optional<QString> add(const QString& text);
  // Removes every tag equal to `tag` ignoring case; gives `tag` for the remove callback.
  QString remove(const QString& tag);

 private:
  QString query() const { return _input.trimmed().toLower(); }

  QStringList _tags;
  QStringList _suggestions;
  QString _input;
};
