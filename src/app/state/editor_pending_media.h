#pragma once

#include <QHash>
#include <QString>
#include <optional>

class LocalStore;

// Notes stored while an upload of one of their embeds was still on its way. A
// provisional source never reaches the store: the note is stored without it, and its
// full text is kept here by note id until the upload ends.
class EditorPendingMedia {
 public:
  // The text to store for what the page holds: without provisional embeds. `withPending`
  // gets the full text when there were any (and `json`, which no longer matches, is
  // cleared), else it is emptied.
  static QString storableBody(const QString& markdown, QString* json, QString* withPending);

  // Keeps the full text of a stored note; an empty one forgets the note.
  void remember(const QString& noteId, const QString& withPending);
  // The stored note whose provisional embed has `pendingPath`, if one waits for it.
  std::optional<QString> noteAwaiting(const QString& pendingPath) const;

  enum class Settled { noNote, kept, stored };
  // An upload ended while the page no longer shows its note: puts the server's source
  // where the provisional one stood (or `finalEmbed` at the end of a note changed since),
  // or lets it go when `finalEmbed` is empty. `stored`: the note was written anew.
  Settled settle(LocalStore& store, const QString& pendingPath, const QString& finalUrl, const QString& finalEmbed);

 private:
  QHash<QString, QString> _bodies;
};
