#pragma once

#include <QString>

// Where a file dialog opens: the folder last used for the same purpose while it still
// exists, else the given fallback, else the user's home; never the process's working
// folder. A purpose is the dialog's own title ("Choose a full backup"), so each question
// remembers its own answer.
class DialogFolders {
 public:
  static QString startFolder(const QString& purpose, const QString& fallback = QString());
  // What the user chose for `purpose`: a file (its folder is kept) or, with `isFolder`, a
  // folder (kept itself).
  static void remember(const QString& purpose, const QString& chosen, bool isFolder = false);
};
