#pragma once

#include <QString>
#include <optional>

// Splitting tag paths at their last "/" and turning the answers of the tag dialogs into
// full paths. None means "change nothing".

// The text after the last "/", or the whole path.
QString tagLeaf(const QString& path);
// The text before the last "/", or the empty text.
QString tagParent(const QString& path);
// Every run of "/" at the very start and the very end removed.
QString slashTrimmed(const QString& text);
// The leaf placed under the parent; the leaf alone under the empty parent.
QString tagPathUnder(const QString& parent, const QString& leaf);

// A new tag's full path from the typed name (slashes inside it stay, making levels).
std::optional<QString> newTagPathFromAnswer(const QString& parent, const std::optional<QString>& answer);
// A renamed tag's full path: the nesting never changes, and the same name changes nothing.
std::optional<QString> renamedTagPathFromAnswer(const QString& path, const std::optional<QString>& answer);
// A moved tag's full path under the typed destination parent (blank: the top level).
std::optional<QString> movedTagPathFromAnswer(const QString& path, const std::optional<QString>& answer);
