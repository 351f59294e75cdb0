/*
 * Makes the benchmarks' notes and tags from a seeded generator, writes them as JSON lines into a
 * cache folder and fills library databases with them through LocalStore. The draws run through
 * makeTags first and then through noteJson for one note after another, which also counts the notes
 * of each tag. A stamp of version, sizes and schema hash decides whether the cache still holds; it
 * is removed before a build and written last. Reading the schema and making a library both point
 * XDG_DATA_HOME at a scratch folder for the whole process while they work.
 */
#include "support/bench_data.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>

#include "app/data/local_store.h"
#include "app/util/time_utils.h"
#include "app/util/ulid.h"

namespace {

using Json = nlohmann::ordered_json;

// No word here contains the common or the rare word, so that their counts stay as made.
const char* const kWords[] = {
    "the",      "of",       "and",     "to",       "a",        "in",       "for",      "is",      "on",
    "that",     "with",     "as",      "it",       "at",       "by",       "from",     "this",    "we",
    "plan",     "notes",    "project", "review",   "draft",    "idea",     "team",     "week",    "budget",
    "design",   "client",   "release", "schedule", "garden",   "recipe",   "travel",   "book",    "reading",
    "research", "paper",    "code",    "bug",      "fix",      "test",     "customer", "call",    "follow",
    "up",       "summary",  "goals",   "health",   "run",      "walk",     "coffee",   "market",  "invoice",
    "contract", "email",    "morning", "evening",  "weekend",  "family",   "photo",    "river",   "mountain",
    "music",    "lesson",   "kernel",  "server",   "sync",     "later",    "today",    "tomorrow", "question",
    "answer",   "decision", "option",  "risk",     "estimate", "feature",  "user",     "feedback", "sprint",
    "roadmap",  "launch",   "metric",  "report",   "invoice",  "payment",  "account",  "profile", "settings",
    "database", "index",    "query",   "cache",    "memory",   "thread",   "window",   "button",  "layout",
    "colour",   "font",     "page",    "chapter",  "story",    "poem",     "letter",   "birthday", "dinner",
    "lunch",    "breakfast", "train",  "flight",   "hotel",    "museum",   "park",     "beach",   "forest",
    "tomato",   "basil",    "onion",   "garlic",   "butter",   "flour",    "sugar",    "salt",    "pepper"};

// noun() starts at this index, so a short word added to the front of kWords has to be counted here
// too.
constexpr size_t kShortWords = 18;  // "the" to "we"

// These become the root tags, at the front of the tag list, where skewed() draws most often.
const char* const kTagWords[] = {"work",   "home",    "projects", "reading", "travel", "recipes", "health", "finance",
                                 "people", "ideas",   "journal",  "music",   "garden", "code",    "school", "events",
                                 "admin",  "archive", "clients",  "writing"};

const char* const kLanguages[] = {"cpp", "python", "sql", "bash", "json"};

struct Place {
  double lat, lon;
};
// noteJson moves a position by up to a tenth of a degree, which keeps these well inside the valid
// ranges of latitude and longitude.
constexpr Place kPlaces[] = {{52.52, 13.405}, {48.8566, 2.3522}, {51.5072, -0.1276}, {40.7128, -74.006},
                             {35.6762, 139.6503}, {-33.8688, 151.2093}, {45.4642, 9.19}, {59.3293, 18.0686}};

// The path joins the names from the root down with slashes; parentId stays empty for a root. The
// count grows while notes are drawn, so it is final only after the last note.
struct TagInfo {
  QString id, parentId, name, path;
  int depth = 1;
  qint64 count = 0;
};

// Everything below draws from one generator in one order, so the sets never change for a
// given version of this file.
class Generator {
 public:
  explicit Generator(quint64 seed) : _rng(seed) {}

  // The C++ standard fixes the output of mt19937_64 for a seed but not that of its distributions,
  // so plain remainders keep the numbers the same with another standard library.
  quint64 next() { return _rng(); }
  // Answers 0 to n - 1; n must not be zero, as it is the divisor.
  quint64 below(quint64 n) { return _rng() % n; }
  // Skewed to the front of a list: a few words and tags are far more frequent.
  quint64 skewed(quint64 n) { return below(n) * below(n) / n; }

  // The time leads a ULID, so ids made for later milliseconds sort later. Each of the ten random
  // bytes takes a whole draw; filling several from one draw would shift everything generated
  // afterwards.
  QString id(quint64 msecs) {
    std::array<std::uint8_t, 10> random{};
    for (auto& byte : random) byte = static_cast<std::uint8_t>(_rng());
    return Ulid::encode(msecs, random);
  }

  // skewed() multiplies two draws and divides by the length: of 100 entries, draws of 30 and 50
  // give index 15, so low indexes come up far more often.
  QString word() { return QString::fromLatin1(kWords[skewed(std::size(kWords))]); }
  // A word past the short ones at the front of the list, uniformly.
  QString noun() { return QString::fromLatin1(kWords[kShortWords + below(std::size(kWords) - kShortWords)]); }

  QString words(int n) {
    QString out;
    for (int i = 0; i < n; ++i) {
      if (i) out += u' ';
      out += word();
    }
    return out;
  }

  // Six to seventeen words, with the extra text put in as a unit between or after them.
  QString sentence(const QString& extra = {}) {
    QString s = words(6 + int(below(12)));
    if (!extra.isEmpty()) {
      // Searching for a space from a random position keeps words whole: in "plan notes", position
      // 2 finds the space at 4 and gives "plan meeting notes". A position in the last word finds
      // none, and the extra goes to the end.
      const qsizetype at = s.indexOf(u' ', below(quint64(s.size())));
      s.insert(at < 0 ? s.size() : at, u' ' + extra);
    }
    // The extra never comes first, so this capital cannot change it, and markdown() can look for
    // it exactly as it was given.
    s[0] = s[0].toUpper();
    return s + u'.';
  }

  QString paragraph(const QString& extra) {
    QString p;
    const int count = 2 + int(below(4));
    // This draw is made only when there is an extra, so giving a paragraph one changes the draws
    // of what follows.
    const int extraAt = extra.isEmpty() ? -1 : int(below(quint64(count)));
    for (int i = 0; i < count; ++i) {
      if (i) p += u' ';
      QString s = sentence(i == extraAt ? extra : QString());
      if (below(6) == 0) {
        // Some inline formatting, as people write it.
        const qsizetype space = s.indexOf(u' ');
        // Only the first word is wrapped, "Plan notes" becoming "**Plan** notes", which leaves an
        // extra further on in one piece.
        if (space > 0) s = QStringLiteral("**") + s.left(space) + QStringLiteral("**") + s.mid(space);
      }
      if (below(8) == 0) s += QStringLiteral(" See [%1](https://example.org/%2).").arg(word(), word());
      if (below(10) == 0) s += QStringLiteral(" Use `%1()` here.").arg(word());
      p += s;
    }
    return p;
  }

  // One block of Markdown, starting on its own line.
  QString block(const QString& extra) {
    // One in ten blocks is a heading, two are bullet lists, one a task list, one code or a quote,
    // and the other five are paragraphs. Only paragraphs take the extra; the other cases drop it
    // and markdown() offers it again.
    switch (below(10)) {
      case 0:
        return QStringLiteral("## ") + capitalised(words(2 + int(below(3))));
      case 1:
      case 2: {
        QString list;
        for (int i = 0, n = 2 + int(below(4)); i < n; ++i) list += QStringLiteral("- ") + words(3 + int(below(6))) + u'\n';
        // Without its last newline the list is followed by exactly the blank line that markdown()
        // adds, and editorDocJson splits at those blank lines.
        return list.chopped(1);
      }
      case 3: {
        QString list;
        for (int i = 0, n = 2 + int(below(4)); i < n; ++i)
          list += (below(3) ? QStringLiteral("- [ ] ") : QStringLiteral("- [x] ")) + words(3 + int(below(5))) + u'\n';
        return list.chopped(1);
      }
      case 4:
        // A third of these are fenced code. Its lines are never blank, so the fence stays one
        // block when the text is split at blank lines.
        if (below(3) == 0) {
          QString code = QStringLiteral("```") + QLatin1String(kLanguages[below(std::size(kLanguages))]) + u'\n';
          for (int i = 0, n = 2 + int(below(5)); i < n; ++i)
            code += QStringLiteral("%1(%2, %3);\n").arg(word(), word(), QString::number(below(100)));
          return code + QStringLiteral("```");
        }
        return QStringLiteral("> ") + sentence();
      default:
        return paragraph(extra);
    }
  }

  // Adds blocks until the text has reached the target and the extras are placed, so it may run
  // past the target by a block or more. The target counts UTF-16 units, not bytes.
  QString markdown(const QString& title, int target, const QStringList& extras) {
    QString body = QStringLiteral("# ") + title + QStringLiteral("\n\n");
    QStringList pending = extras;
    while (body.size() < target || !pending.isEmpty()) {
      // With nothing pending, the test stops before below(2) and takes no draw. Otherwise about
      // half of the blocks are offered the next extra.
      const QString extra = pending.isEmpty() || below(2) ? QString() : pending.takeFirst();
      body += block(extra) + QStringLiteral("\n\n");
      if (!extra.isEmpty() && !body.contains(extra)) pending.prepend(extra);  // a block that took no extra
    }
    return body.trimmed() + u'\n';
  }

  static QString capitalised(QString s) {
    if (!s.isEmpty()) s[0] = s[0].toUpper();
    return s;
  }

 private:
  // The only state: one more or one fewer draw anywhere changes what comes after it, and kVersion
  // then has to go up for old caches to be remade.
  std::mt19937_64 _rng;
};

// 2,000 tags, up to four levels deep, each under a tag made before it.
QList<TagInfo> makeTags(Generator& gen) {
  QList<TagInfo> tags;
  tags.reserve(BenchData::kTags);
  // Tag i gets the id time of midnight plus i milliseconds, so the ids sort in the order the tags
  // were made.
  const quint64 base = QDateTime(QDate(2022, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
  for (int i = 0; i < BenchData::kTags; ++i) {
    TagInfo tag;
    tag.id = gen.id(base + quint64(i));
    if (i < int(std::size(kTagWords))) {
      tag.name = QLatin1String(kTagWords[i]);
      tag.path = tag.name;
    } else {
      const TagInfo* parent = nullptr;
      // Draws among the i tags already made until one is less than four deep. The roots have depth
      // 1, so there is one to find, and a parent always precedes its children in the list.
      do parent = &tags[qsizetype(gen.below(quint64(i)))];
      while (parent->depth >= 4);
      tag.parentId = parent->id;
      tag.depth = parent->depth + 1;
      // The index makes the name unique, whatever noun was drawn: tag 25 under "work" may be
      // "work/plan-25".
      tag.name = gen.noun() + u'-' + QString::number(i);
      tag.path = parent->path + u'/' + tag.name;
    }
    tags.append(tag);
  }
  return tags;
}

QString iso(qint64 msecs) { return isoFromInstant(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC)); }

// The editor's document of the generated Markdown, block for block with the node types the
// editor writes (headings, paragraphs, lists, task lists, code blocks, quotes); the inline
// marks stay in the text, which keeps the size of the document as the editor's.
Json textContent(const QString& text) {
  // An empty text gives a node with empty content, not a text node holding an empty string.
  if (text.isEmpty()) return Json::array();
  return Json::array({Json{{"type", "text"}, {"text", text.toStdString()}}});
}
Json paragraphNode(const QString& text) { return Json{{"type", "paragraph"}, {"content", textContent(text)}}; }

// Understands only what Generator::block writes: blocks parted by one blank line, with none inside
// them. A new kind of block there needs a branch here, else it becomes a paragraph.
std::string editorDocJson(const QString& markdown) {
  Json content = Json::array();
  for (const QString& raw : markdown.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
    const QString block = raw.trimmed();
    const QStringList lines = block.split(u'\n');
    if (block.startsWith(QLatin1String("```"))) {
      // Drops the opening and closing fence lines; the language is what follows the three
      // backticks of the first.
      const QString code = lines.mid(1, lines.size() - 2).join(u'\n');
      content.push_back(Json{{"type", "codeBlock"},
                             {"attrs", {{"language", lines.first().mid(3).toStdString()}}},
                             {"content", textContent(code)}});
    } else if (block.startsWith(u'#')) {
      // The index of the first space equals the number of hash signs: "## Goals" has it at 2, so
      // the level is 2 and the text starts at 3.
      const qsizetype level = block.indexOf(u' ');
      content.push_back(Json{{"type", "heading"}, {"attrs", {{"level", level}}}, {"content", textContent(block.mid(level + 1))}});
    } else if (block.startsWith(QLatin1String("- ["))) {
      // Tested before plain lists, since a task line also starts with "- ". In "- [x] call", index
      // 3 holds the mark and the text starts at 6.
      Json items = Json::array();
      for (const QString& line : lines)
        items.push_back(Json{{"type", "taskItem"},
                             {"attrs", {{"checked", line.mid(3, 1) == QLatin1String("x")}}},
                             {"content", Json::array({paragraphNode(line.mid(6))})}});
      content.push_back(Json{{"type", "taskList"}, {"content", items}});
    } else if (block.startsWith(QLatin1String("- "))) {
      Json items = Json::array();
      for (const QString& line : lines)
        items.push_back(Json{{"type", "listItem"}, {"content", Json::array({paragraphNode(line.mid(2))})}});
      content.push_back(Json{{"type", "bulletList"}, {"content", items}});
    } else if (block.startsWith(QLatin1String("> "))) {
      content.push_back(Json{{"type", "blockquote"}, {"content", Json::array({paragraphNode(block.mid(2))})}});
    } else {
      content.push_back(paragraphNode(block));
    }
  }
  return Json{{"type", "doc"}, {"content", content}}.dump();
}

// Text beyond ASCII in a share of the notes, as people write it: accents, a dash, CJK.
const char* const kNonAscii[] = {"Grüße aus Köln", "un café naïve — déjà vu", "会議のメモ 東京", "Ελληνικά και ñandú"};

// Makes note i. Shares taken from i by remainder are exact and fall on the same notes each time,
// while the other shares are drawn and only approximate. The tags are changed: each one given to
// the note has its count raised.
Json noteJson(Generator& gen, int i, QList<TagInfo>& tags) {
  const qint64 start = QDateTime(QDate(2022, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
  // Notes are 15 minutes apart with up to 10 minutes added, so the creation times, and with them
  // the ids, rise strictly with i.
  const qint64 created = start + qint64(i) * 900000 + qint64(gen.below(600000));
  // A third of the notes are updated within 90 days, the others within the hour. The ull suffix
  // matters, as 90 days in milliseconds exceed a 32-bit int.
  const qint64 updated = created + qint64(gen.below(3) == 0 ? gen.below(90ull * 86400000) : gen.below(3600000));
  const QString id = gen.id(quint64(created));
  const QString title = Generator::capitalised(gen.words(2 + int(gen.below(5))));

  QStringList extras;
  if (gen.below(5) == 0) extras << QLatin1String(BenchData::kCommonWord);
  // Hits notes 4321, 12654 and so on: one in the first 10,000 and twelve in 100,000, figures a
  // search benchmark can rely on.
  if (i % 8333 == 4321) extras << QLatin1String(BenchData::kRareWord);
  // Dividing i by 5 steps through the four texts in turn: note 1 takes the first, note 6 the
  // second and note 21 the first again.
  if (i % 5 == 1) extras << QString::fromUtf8(kNonAscii[(i / 5) % std::size(kNonAscii)]);
  const int target = i % 250 == 17 ? 40000 + int(gen.below(20000)) : 200 + int(gen.below(900));
  const QString body = gen.markdown(title, target, extras);

  QStringList noteTags;
  const quint64 tagDraw = gen.below(10);
  // Of ten draws, three give no tag, four give one, two give two and one gives three.
  const int tagCount = tagDraw < 3 ? 0 : tagDraw < 7 ? 1 : tagDraw < 9 ? 2 : 3;
  for (int t = 0; t < tagCount; ++t) {
    TagInfo& tag = tags[qsizetype(gen.skewed(quint64(tags.size())))];
    // A tag drawn twice is skipped, not replaced, so the note may end with fewer tags and counts
    // once for the tag.
    if (noteTags.contains(tag.path)) continue;
    noteTags << tag.path;
    ++tag.count;
  }

  // Titles can repeat, so the end of the id, from its random part, is added to tell the slugs
  // apart.
  QString slug = title.toLower();
  slug.replace(u' ', u'-');
  Json json = Json::object();
  json["id"] = id.toStdString();
  json["title"] = title.toStdString();
  json["slug"] = (slug + u'-' + id.right(6).toLower()).toStdString();
  json["body"] = body.toStdString();
  json["body_json"] = editorDocJson(body);
  json["tags"] = Json::array();
  for (const QString& t : noteTags) json["tags"].push_back(t.toStdString());
  const bool published = i % 50 == 9;
  json["published"] = published;
  json["pinned"] = i % 100 == 42;
  json["priority"] = 0;
  // Every twentieth note is a task: about four in five are open, seven in ten have a due date and
  // one in five a reminder. A date that was not drawn leaves its key out of the object.
  if (i % 20 == 3) {
    json["status"] = gen.below(5) ? "todo" : "done";
    if (gen.below(10) < 7) json["due_at"] = iso(updated + qint64(gen.below(60ull * 86400000))).toStdString();
    if (gen.below(5) == 0) json["reminder_at"] = iso(updated + qint64(gen.below(30ull * 86400000))).toStdString();
    json["priority"] = gen.below(4);
  }
  if (published) json["published_at"] = iso(updated).toStdString();
  if (i % 10 == 6) {
    const Place& place = kPlaces[gen.below(std::size(kPlaces))];
    // The offset runs from -0.1 to just under 0.1 degrees: a draw of 15000 adds 0.05 and turns
    // 52.52 into 52.57.
    const double lat = place.lat + double(gen.below(20000)) / 100000.0 - 0.1;
    const double lon = place.lon + double(gen.below(20000)) / 100000.0 - 0.1;
    json["lat"] = lat;
    json["lon"] = lon;
    json["location_at"] = iso(updated).toStdString();
    json["created_lat"] = lat;
    json["created_lon"] = lon;
  }
  json["created_at"] = iso(created).toStdString();
  json["updated_at"] = iso(updated).toStdString();
  return json;
}

// Takes the count as it stands, so call it after the last noteJson. A root tag gets a null
// parent_id, not an empty string.
Json tagJson(const TagInfo& tag) {
  Json json = Json::object();
  json["id"] = tag.id.toStdString();
  json["parent_id"] = tag.parentId.isEmpty() ? Json(nullptr) : Json(tag.parentId.toStdString());
  json["name"] = tag.name.toStdString();
  json["path"] = tag.path.toStdString();
  json["count"] = tag.count;
  json["pinned"] = false;
  return json;
}

// The schema a new library gets from the store as built now: a library made by an older
// build (other indexes, say) would be upgraded by the first benchmark that opens it.
QString schemaText() {
  QTemporaryDir scratch;
  // An unset variable comes back as a null array and one set to nothing as an empty array, so the
  // end of the function can tell whether to unset or to restore it.
  const QByteArray previous = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path()));
  const QString dbFile = QStringLiteral("bench-schema.db");
  // Opening is what creates the tables and indexes; the returned store is not needed, as the
  // schema is read through a separate connection.
  LocalStore::open(dbFile);
  QString schema;
  {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(QDir(LocalStore::documentsDirectory()).filePath(dbFile)).constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    // Sorting by name makes the hash independent of the order in which things were created.
    // Indexes that SQLite makes itself have no SQL text and are left out.
    sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name", -1, &stmt, nullptr);
    // When the prepare fails, the statement is null and the loop is passed over; finalize accepts
    // null.
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
      schema += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + u'\n';
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  LocalStore::deleteDatabaseFile(dbFile);
  if (previous.isNull())
    qunsetenv("XDG_DATA_HOME");
  else
    qputenv("XDG_DATA_HOME", previous);
  return schema;
}

// Compared byte for byte with the stored stamp. Each call opens a scratch library through
// schemaText, even when the cache turns out to be current.
QString stampText() {
  return QStringLiteral("version %1, %2 notes, %3 tags, schema %4\n")
      .arg(BenchData::kVersion)
      .arg(BenchData::kLarge)
      .arg(BenchData::kTags)
      .arg(QString::fromLatin1(QCryptographicHash::hash(schemaText().toUtf8(), QCryptographicHash::Sha1).toHex()));
}

void writeFile(const QString& path, const QByteArray& bytes) {
  // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write throws
  // and leaves the earlier file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw std::runtime_error("cannot write " + path.toStdString());
}

}  // namespace

QString BenchData::cacheDir() {
  const QString configured = qEnvironmentVariable("CORVEL_BENCH_CACHE");
  const QString dir = configured.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-cache")
                                           : configured;
  // Made first because canonicalPath answers an empty string for a folder that does not exist.
  QDir().mkpath(dir);
  return QDir(dir).canonicalPath();
}

QString BenchData::notesFile() { return cacheDir() + QStringLiteral("/notes-%1.jsonl").arg(kLarge); }
QString BenchData::tagsFile() { return cacheDir() + QStringLiteral("/tags-%1.jsonl").arg(kTags); }
QString BenchData::libraryFile(int notes) { return cacheDir() + QStringLiteral("/library-%1.db").arg(notes); }

void BenchData::ensure() {
  const QString folder = cacheDir();
  QFile stamp(folder + QStringLiteral("/VERSION"));
  const QByteArray expected = stampText().toUtf8();
  // A missing stamp counts as stale, just like one with another text.
  const bool current = stamp.open(QIODevice::ReadOnly) && stamp.readAll() == expected;
  stamp.close();
  if (current && QFile::exists(notesFile()) && QFile::exists(tagsFile()) && QFile::exists(libraryFile(kSmall)) &&
      QFile::exists(libraryFile(kLarge)))
    return;
  // Removed before the first write and written again after the last library, so a run that is
  // interrupted leaves no stamp and the next one makes the sets again.
  QFile::remove(stamp.fileName());
  QElapsedTimer timer;
  timer.start();
  std::fprintf(stderr, "making the data sets in %s ...\n", qPrintable(folder));
  // The sets come before the libraries, which are filled from these files.
  _writeSets(folder);
  for (int notes : {kSmall, kLarge}) _writeLibrary(folder, notes);
  writeFile(stamp.fileName(), expected);
  std::fprintf(stderr, "data sets made in %.1f s\n", double(timer.elapsed()) / 1000.0);
}

void BenchData::_writeSets(const QString& folder) {
  // ensureHuge repeats this seed and the order of tags first, then notes from 0; change both
  // together or its first notes will differ from this file's.
  Generator gen(20250101);
  QList<TagInfo> tags = makeTags(gen);
  QByteArray notes;
  notes.reserve(qsizetype(kLarge) * 1200);
  for (int i = 0; i < kLarge; ++i) {
    notes += QByteArray::fromStdString(noteJson(gen, i, tags).dump());
    notes += '\n';
  }
  writeFile(folder + QStringLiteral("/notes-%1.jsonl").arg(kLarge), notes);
  QByteArray tagLines;
  // Written after the notes because the counts are complete only now. They cover all 100,000
  // notes, also in the smaller library's tag mirror.
  for (const TagInfo& tag : tags) tagLines += QByteArray::fromStdString(tagJson(tag).dump()) + '\n';
  writeFile(folder + QStringLiteral("/tags-%1.jsonl").arg(kTags), tagLines);
}

void BenchData::_writeLibrary(const QString& folder, int notes) {
  _makeLibrary(folder, notes, [notes](LocalStore& store) {
    std::vector<Json> tags;
    for (const QByteArray& line : readLines(tagsFile())) tags.push_back(Json::parse(line.toStdString()));
    store.replaceTagMirror(tags);
    const QList<Note> all = readNotes(notes);
    // Merges a thousand notes at a time; mid() gives a shorter last batch when fewer are left.
    for (qsizetype at = 0; at < all.size(); at += 1000) store.mergeRemoteNotesBatch(all.mid(at, 1000), true);
  });
}

void BenchData::ensureHuge() {
  ensure();
  const QString folder = cacheDir();
  QFile stamp(folder + QStringLiteral("/VERSION-%1").arg(kHuge));
  // The same text as the main stamp but in a file of its own, so the huge library can be missing
  // or stale while the others are current.
  const QByteArray expected = stampText().toUtf8();
  const bool current = stamp.open(QIODevice::ReadOnly) && stamp.readAll() == expected;
  stamp.close();
  if (current && QFile::exists(libraryFile(kHuge))) return;
  QFile::remove(stamp.fileName());
  QElapsedTimer timer;
  timer.start();
  std::fprintf(stderr, "making the library of %d notes in %s ...\n", kHuge, qPrintable(folder));
  // Made as it is generated, a thousand notes at a time: the notes as text would be
  // gigabytes. The same seed and order as the notes file, so its first notes are those.
  _makeLibrary(folder, kHuge, [&timer](LocalStore& store) {
    Generator gen(20250101);
    QList<TagInfo> tags = makeTags(gen);
    QList<Note> batch;
    batch.reserve(1000);
    for (int i = 0; i < kHuge; ++i) {
      batch.append(Note::fromJson(noteJson(gen, i, tags)));
      // The second test sends the last batch even if it is not full, should kHuge stop being a
      // multiple of 1000.
      if (batch.size() == 1000 || i + 1 == kHuge) {
        store.mergeRemoteNotesBatch(batch, true);
        batch.clear();
      }
      if ((i + 1) % 100000 == 0) std::fprintf(stderr, "  %d notes, %.0f s\n", i + 1, double(timer.elapsed()) / 1000.0);
    }
    // The mirror comes after the notes here, unlike in _writeLibrary: the counts are raised during
    // the loop, not read from a finished file.
    std::vector<Json> mirror;
    for (const TagInfo& tag : tags) mirror.push_back(tagJson(tag));
    store.replaceTagMirror(mirror);
  });
  writeFile(stamp.fileName(), expected);
  std::fprintf(stderr, "library of %d notes made in %.1f s\n", kHuge, double(timer.elapsed()) / 1000.0);
}

// Opens an empty library in a scratch folder, lets fill write to it, builds its search index and
// moves the file into the cache under its number of notes.
void BenchData::_makeLibrary(const QString& folder, int notes, const std::function<void(LocalStore&)>& fill) {
  // Beside the cache, so that the made file is renamed into it, not copied.
  QTemporaryDir scratch(folder + QStringLiteral("/scratch-XXXXXX"));
  const QByteArray previous = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path()));
  const QString dbFile = QStringLiteral("bench-library.db");
  {
    // The inner scope drops this pointer before another file is opened below.
    auto store = LocalStore::open(dbFile);
    fill(*store);
    // A first sync leaves the search index to be built after it: built here, as a library
    // in use has it, so that neither a start nor a search of a benchmark builds it first.
    while (!store->buildSearchIndexStep(50000, qint64(64) << 20).complete) {
    }
  }
  // Asked while XDG_DATA_HOME still points at the scratch folder; after the variable is restored
  // it would name another place.
  const QString made = QDir(LocalStore::documentsDirectory()).filePath(dbFile);
  // Opening another file is what closes the library (and folds its log into it).
  LocalStore::open(QStringLiteral("bench-other.db"));
  LocalStore::deleteDatabaseFile(QStringLiteral("bench-other.db"));
  const QString target = QStringLiteral("%1/library-%2.db").arg(folder).arg(notes);
  // Neither rename nor copy of QFile overwrites an existing file, so an older library has to go
  // first.
  QFile::remove(target);
  // Renamed where the scratch folder is on the same disk: the largest library is gigabytes.
  if (!QFile::rename(made, target) && !QFile::copy(made, target))
    throw std::runtime_error("cannot copy the library to " + target.toStdString());
  if (previous.isNull())
    qunsetenv("XDG_DATA_HOME");
  else
    qputenv("XDG_DATA_HOME", previous);
}

// Skips the program's name and passes over numbers that are not one of the three sizes: "500
// 10000" gives 10000.
int BenchData::sizeArgument(const QStringList& arguments, int fallback) {
  for (const QString& argument : arguments.mid(1)) {
    bool ok = false;
    const int n = argument.toInt(&ok);
    if (ok && (n == kSmall || n == kLarge || n == kHuge)) return n;
  }
  return fallback;
}

// Works from the right, so a comma put in does not move the places still to come: 1234567 becomes
// "1234,567", then "1,234,567". Expects a count of zero or more.
QString BenchData::countText(qint64 n) {
  QString digits = QString::number(n);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, u',');
  return digits;
}

// A negative limit reads the whole file and 0 reads nothing. Empty lines are dropped and do not
// count towards the limit; a file that cannot be opened throws.
QList<QByteArray> BenchData::readLines(const QString& path, int limit) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  QList<QByteArray> lines;
  while (!file.atEnd() && (limit < 0 || lines.size() < limit)) {
    QByteArray line = file.readLine();
    if (line.endsWith('\n')) line.chop(1);
    if (!line.isEmpty()) lines.append(line);
  }
  return lines;
}

// The limit also reserves the list, so it has to be a real count here, not -1. The file holds
// kLarge notes, and a greater limit gives just those.
QList<Note> BenchData::readNotes(int limit) {
  QList<Note> notes;
  notes.reserve(limit);
  for (const QByteArray& line : readLines(notesFile(), limit))
    notes.append(Note::fromJson(Json::parse(line.constData(), line.constData() + line.size())));
  return notes;
}

// The same seed and size give the same text. There are no extras, so the size alone ends the loop,
// and the generated text is ASCII, which makes characters equal to bytes.
QString BenchData::markdown(quint64 seed, int bytes) {
  Generator gen(seed);
  return gen.markdown(Generator::capitalised(gen.words(3)), bytes, {});
}
