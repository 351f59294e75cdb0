#pragma once

#include <QString>
#include <QStringList>

// Tags are "/"-separated paths that compare without regard to letter case and keep the
// case in which they were first written.

// The cleaned form of a typed tag ("#Reading  List//" -> "Reading List"); empty: no tag.
QString normalizeTag(const QString& raw);
// The tag is the path or lies below it.
bool tagUnder(const QString& tag, const QString& path);
// Two tags are the same tag.
bool sameTag(const QString& a, const QString& b);
// The list with the normalised tag appended; the list itself when it adds nothing.
QStringList addTagToList(const QStringList& tags, const QString& raw);
// The tags not under the path, in order.
QStringList removeTagFromList(const QStringList& tags, const QString& path);
// The path and its descendants moved to the new path; duplicates dropped, the first kept.
QStringList renameTagInList(const QStringList& tags, const QString& oldPath, const QString& newPath);
// The hashtags of a Markdown text outside code; unless settled, a tag still being typed at
// the very end is left out.
QStringList extractCommittedHashtags(const QString& markdown, bool settled);
// The Markdown with every hashtag that extractCommittedHashtags reads as the path or below
// it written as renameTagInList renames the tag; code and link addresses stay as they are.
QString renameHashtagsInMarkdown(const QString& markdown, const QString& oldPath, const QString& newPath);
// Nothing but "#" and blank characters.
bool isBlankNote(const QString& text);
