#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

class EditorCore;

// The open note's tags: hashtags typed in its text, the tag editor, the page's tag row,
// a change of the store's tags; and the completion lists the page offers.
class EditorTagging : public QObject {
  Q_OBJECT
 public:
  explicit EditorTagging(EditorCore* core);

  // Adds the committed hashtags of `markdown` to the note's tags (`settled`: the last
  // one counts too).
  void autoTagFromBody(const QString& markdown, bool settled);
  void addHashtags(const QStringList& hashtags);
  // The store changed: the open note's tags are read from it again.
  void refreshFromStore();
  void addTag(const QString& tag, std::function<void()> done);
  void removeTag(const QString& tag, std::function<void()> done);
  void applyTags(const QStringList& tags, std::function<void()> done);
  void pushSuggestions();
  void openTags();
  // A page that (re)loaded holds no completion lists yet.
  void forgetPageLists() {
    _sentLists.clear();
    _suggestionsKey.reset();
  }

 private:
  EditorCore* _core;
  int _tagWrites = 0;
  // The completion lists last sent to this page, by page function; the store's change
  // mark and the data revision they were read at.
  QHash<QString, QString> _sentLists;
  std::optional<std::pair<qint64, int>> _suggestionsKey;
};
