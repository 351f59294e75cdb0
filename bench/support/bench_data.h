#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/models/note.h"

class LocalStore;

// The benchmarks' data sets, made once from a fixed seed into a cache folder and shared by
// every benchmark: notes as the server sends them (one JSON object a line), the same notes
// as a ready library database, and the nested tag tree of the server's tag mirror.
//
// Notes are Markdown of about 1 KB on average (headings, paragraphs, lists, checklists,
// links, code, quotes), one in 250 about 50 KB; 5 % are tasks, 10 % carry a position, 1 %
// are pinned; each carries up to three of the tags. The common word is in about one note
// in five; the rare word in one note of each 8,333.
class BenchData {
 public:
  static constexpr int kSmall = 10000;
  static constexpr int kLarge = 100000;
  static constexpr int kTags = 2000;
  // The largest library, made only on request (ensureHuge): minutes and gigabytes.
  static constexpr int kHuge = 1000000;
  static constexpr const char* kCommonWord = "meeting";
  static constexpr const char* kRareWord = "quixotic";
  // Bumped whenever the generator changes what it makes: older caches are made again.
  static constexpr int kVersion = 3;

  // $CORVEL_BENCH_CACHE, else "bench-cache" beside the benchmark programs' folder.
  static QString cacheDir();
  // Makes whatever of the data sets is missing or stale (made by another version of this
  // file or for another schema of the store); quick when all are there. It opens scratch
  // libraries of its own, so call it before opening a store.
  static void ensure();
  // ensure(), then the library of kHuge notes when missing or stale.
  static void ensureHuge();

  // One note object a line, the first `notes` of the 100,000 (the smaller set is the
  // start of the larger).
  static QString notesFile();
  // A library file of the first `notes` notes and the tag mirror, merged as a first sync
  // would; copy it before writing to it.
  static QString libraryFile(int notes);
  // The server's tag objects, one a line.
  static QString tagsFile();

  // The size a benchmark was asked for on its command line ("10000", "100000" or "1000000"
  // as its first argument that is a number), else `fallback`.
  static int sizeArgument(const QStringList& arguments, int fallback = kLarge);
  // "100,000": a count as the figures' names write it.
  static QString countText(qint64 n);

  static QList<QByteArray> readLines(const QString& path, int limit = -1);
  static QList<Note> readNotes(int limit);

  // A note body of about `bytes` of Markdown, from its own seed (for edits and saves).
  static QString markdown(quint64 seed, int bytes);

 private:
  static void _writeSets(const QString& folder);
  static void _writeLibrary(const QString& folder, int notes);
  static void _makeLibrary(const QString& folder, int notes, const std::function<void(LocalStore&)>& fill);
};
