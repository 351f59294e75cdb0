/*
 * Cuts and joins tag paths at "/" and builds the results of the new, rename and move dialogs from
 * those helpers. An absent answer gives nullopt in all three.
 */
#include "app/util/tag_paths.h"

#include <QRegularExpression>

QString tagLeaf(const QString& path) {
  const qsizetype at = path.lastIndexOf(u'/');
  return at < 0 ? path : path.mid(at + 1);
}

QString tagParent(const QString& path) {
  const qsizetype at = path.lastIndexOf(u'/');
  return at < 0 ? QString() : path.left(at);
}

QString slashTrimmed(const QString& text) {
  static const QRegularExpression edges(QStringLiteral("^/+|/+$"));
  return QString(text).remove(edges);
}

QString tagPathUnder(const QString& parent, const QString& leaf) {
  return parent.isEmpty() ? leaf : parent + u'/' + leaf;
}

std::optional<QString> newTagPathFromAnswer(const QString& parent, const std::optional<QString>& answer) {
  if (!answer) return std::nullopt;
  const QString name = slashTrimmed(*answer).trimmed();
  if (name.isEmpty()) return std::nullopt;
  return tagPathUnder(parent, name);
}

std::optional<QString> renamedTagPathFromAnswer(const QString& path, const std::optional<QString>& answer) {
  // A "/" would change the nesting, so it is refused. The comparison heeds letter case, so "work"
  // to "Work" still counts as a rename.
  if (!answer || answer->isEmpty() || answer->contains(u'/') || *answer == tagLeaf(path)) return std::nullopt;
  return tagPathUnder(tagParent(path), *answer);
}

std::optional<QString> movedTagPathFromAnswer(const QString& path, const std::optional<QString>& answer) {
  if (!answer) return std::nullopt;
  // Moving "a/b" with the answer "/x/" gives "x/b", an empty answer gives "b", and "a" gives the
  // old path, hence nullopt.
  const QString moved = tagPathUnder(slashTrimmed(*answer), tagLeaf(path));
  if (moved == path) return std::nullopt;
  return moved;
}
