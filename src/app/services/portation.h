#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class ActionScreen;
class CorvelClient;

// Moves notes between the server and folders on disk: an export unpacks the server's ZIP
// of Markdown documents into a picked folder; an import packs a picked folder into a ZIP
// and uploads it, as a Markdown library or as files the server makes notes of. Reading,
// packing and unpacking run off the GUI thread; notices on the screen tell the progress
// and the outcome. None of the operations fails.
class Portation {
 public:
  // The tag dialog: the tag text, "" for none, or none when cancelled.
  using TagAsker = std::function<QFuture<std::optional<QString>>(ActionScreen* screen)>;

  Portation() = delete;

  // `label`: "your library", "#" and a tag path, or "this note"; `scope`: none for the
  // whole library, "tag:<path>" or "note:<id>".
  static QFuture<void> exportToFolder(ActionScreen* screen, CorvelClient& client, const QString& label,
                                      const std::optional<QString>& scope = std::nullopt);
  // A folder's Markdown files as a library; `syncNow` runs after a successful import.
  static QFuture<void> importFromFolder(ActionScreen* screen, CorvelClient& client, std::function<void()> syncNow);
  // A folder's files, one note each.
  static QFuture<void> importFilesFromFolder(ActionScreen* screen, CorvelClient& client,
                                             std::function<void()> syncNow);

  static QFuture<std::optional<QString>> _askTag(ActionScreen* screen);
  // Installed by the user interface (the dialog "Tag imported notes").
  static void setTagAsker(TagAsker asker);

  // The archive of a folder's files for an import; empty when no file qualifies. Throws
  // when the folder cannot be read.
  static QByteArray packFolder(const QString& folder, bool allFiles);
  // At most this much is unpacked from an export: an archive of a few megabytes can
  // inflate to far more than any library, and would fill the disk.
  static constexpr qint64 kMaxUnpackedBytes = qint64(4) << 30;
  // Writes the archive's files under `folder`, each streamed to disk; gives how many.
  // Entries that would land outside it (absolute names, "..", links, also links already
  // in the folder) are skipped, before any folder is made for them. Throws on a write
  // failure, and an ApiException saying so once `maxBytes` in all would be passed (the
  // files written before stay, the one cut off is not written).
  static int unpackInto(const QString& folder, const QByteArray& archive, qint64 maxBytes = kMaxUnpackedBytes);
};
