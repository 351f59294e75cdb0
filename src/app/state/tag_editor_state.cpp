/*
 * Derives the suggestion and create lines from the tags, the suggestions and the typed input at
 * each call. Nothing is cached, so the lines follow setInput(), add() and remove() at once.
 */
#include "app/state/tag_editor_state.h"

#include "app/util/tag_rules.h"

TagEditorState::TagEditorState(QStringList tags, QStringList suggestions)
    : _tags(std::move(tags)), _suggestions(std::move(suggestions)) {}

bool TagEditorState::isOnNote(const QString& tag) const {
  return std::any_of(_tags.begin(), _tags.end(), [&](const QString& t) { return t.compare(tag, Qt::CaseInsensitive) == 0; });
}

QStringList TagEditorState::suggestionLines() const {
  const QString q = query();
  QStringList out;
  for (const QString& s : _suggestions) {
    if (out.size() == kMaxSuggestions) break;
    if (isOnNote(s) || (!q.isEmpty() && !s.toLower().contains(q))) continue;
    out << s;
  }
  return out;
}

// Suggestions are compared whole here, not by substring: with `work` suggested, typing `wor` still
// offers the line and `WORK` does not.
std::optional<QString> TagEditorState::createLine() const {
  const QString q = query();
  if (q.isEmpty()) return std::nullopt;
  for (const QString& s : _suggestions)
    if (s.toLower() == q) return std::nullopt;
  return QStringLiteral("Create #") + _input.trimmed();
}

std::optional<QString> TagEditorState::add(const QString& text) {
  const QStringList next = addTagToList(_tags, text);
  const QString tag = normalizeTag(text);
  if (tag.isEmpty()) return std::nullopt;
  std::optional<QString> added;
  // An unchanged length means the tag was there already: the callback gets nothing, yet the input
  // is cleared.
  if (next.size() != _tags.size()) {
    _tags = next;
    added = tag;
  }
  _input.clear();
  return added;
}

QString TagEditorState::remove(const QString& tag) {
  const QString lower = tag.toLower();
  _tags.removeIf([&](const QString& t) { return t.toLower() == lower; });
  return tag;
}
