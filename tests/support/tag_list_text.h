#pragma once

#include <QList>
#include <QStringList>

#include "app/models/tag.h"

// Tags written as "path=count", or "path" for a count of 1.
inline QList<Tag> tagsFromText(const QStringList& lines) {
  QList<Tag> out;
  for (const QString& s : lines) {
    const qsizetype eq = s.lastIndexOf(u'=');
    out.append(eq < 0 ? Tag{s, 1} : Tag{s.left(eq), s.mid(eq + 1).toLongLong()});
  }
  return out;
}
