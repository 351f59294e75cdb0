#pragma once

#include <QString>

// One of the server's versions of a note, as its history lists it.
struct NoteVersion {
  qint64 number = 0;  // 0 when the server gave none
  QString createdAt;  // the server's text, "" when it gave none
  QString source;     // where the version came from, "" when unknown
  QString body;

  bool operator==(const NoteVersion&) const = default;
};
