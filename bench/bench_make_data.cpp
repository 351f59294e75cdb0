// Makes the shared data sets in the cache folder (when missing or stale) and describes
// them: what every other benchmark reads.
//   bench_make_data          the notes, the tags, the libraries of 10,000 and 100,000 notes
//   bench_make_data --huge   also the library of 1,000,000 notes (minutes, some gigabytes)

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "support/bench_data.h"

// Has BenchData bring the data sets up to date first, then reads the notes file back line by line
// and tallies sizes and shares in one pass. The printed figures therefore describe what is on
// disk, not what was asked for.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  const bool huge = app.arguments().contains(QStringLiteral("--huge"));
  if (huge)
    BenchData::ensureHuge();
  else
    BenchData::ensure();

  qint64 bytes = 0, large = 0, tasks = 0, placed = 0, common = 0, rare = 0, tagged = 0;
  qint64 largest = 0;
  const QList<QByteArray> lines = BenchData::readLines(BenchData::notesFile());
  for (const QByteArray& line : lines) {
    // Each line must be one complete JSON value: parse throws on anything else, and nothing here
    // catches it.
    const auto json = nlohmann::ordered_json::parse(line.constData(), line.constData() + line.size());
    const std::string body = json.value("body", "");
    bytes += qint64(body.size());
    largest = std::max<qint64>(largest, qint64(body.size()));
    if (body.size() > 30000) ++large;
    // Presence of the key is what counts, so a status of null would still make a task.
    if (json.contains("status")) ++tasks;
    if (json.contains("lat")) ++placed;
    // A substring search: a note counts once however often the word occurs, also inside a longer
    // word.
    if (body.find(BenchData::kCommonWord) != std::string::npos) ++common;
    if (body.find(BenchData::kRareWord) != std::string::npos) ++rare;
    // The object is const, so operator[] cannot add a missing key: every note must carry "tags",
    // even if empty.
    if (!json["tags"].empty()) ++tagged;
  }
  // A double keeps the fractions below: 25 tasks in 200 notes give 2500 / 200.0 = 12.5.
  const double n = double(lines.size());
  std::printf("data sets in %s\n", qPrintable(BenchData::cacheDir()));
  std::printf("  %lld notes, bodies %.0f B on average (largest %lld B), %lld of about 50 KB\n", qint64(lines.size()),
              double(bytes) / n, largest, large);
  std::printf("  tasks %.1f %%, with a position %.1f %%, tagged %.1f %%\n", 100 * tasks / n, 100 * placed / n,
              100 * tagged / n);
  std::printf("  \"%s\" in %.1f %% of the notes, \"%s\" in %lld\n", BenchData::kCommonWord, 100 * common / n,
              BenchData::kRareWord, rare);
  std::printf("  %lld tags in the mirror\n", qint64(BenchData::readLines(BenchData::tagsFile()).size()));
  if (huge)
    std::printf("  library of %d notes: %.1f GB\n", BenchData::kHuge,
                double(QFileInfo(BenchData::libraryFile(BenchData::kHuge)).size()) / 1e9);
  return 0;
}
