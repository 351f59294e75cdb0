#pragma once

#include <QByteArray>
#include <QString>

// One file handed in to become a note: dropped, picked or passed on by the editor page.
struct IngestFile {
  QString name;  // base name with extension
  QByteArray bytes;
  QString type;  // MIME type given with the file; "" when none
  // The file the bytes are still to be read from (a file of a drop, read only when its turn
  // comes); "" when `bytes` hold them.
  QString path = {};

  // `type`, else what the bytes and then the name's extension say, else
  // "application/octet-stream".
  QString ct() const;
  // ".md", ".markdown", ".mdown" or ".txt", in any letter case.
  bool isNoteBody() const;

  bool operator==(const IngestFile&) const = default;
};
