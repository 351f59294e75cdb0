/*
 * Checks how Note, Change and Asset objects are read from JSON, how a note is written back, and
 * how note links are parsed and built. Fixtures pass through js() into an ordered JSON value, the
 * record's fromJson() turns that into an object, and the tests compare its fields or the keys it
 * writes. Bad input ends in one of two ways: Note and Asset throw FormatError, while Change and
 * noteLinkId() return an empty optional. Expected local times rely on a fixed zone that is set
 * before the first test.
 */
#include <QtTest>

#include "app/models/asset.h"
#include "app/models/change.h"
#include "app/models/format_error.h"
#include "app/models/note.h"
#include "app/models/note_link.h"
#include "support/fixed_zone.h"

using Json = nlohmann::ordered_json;

// Fixtures are written with single quotes to stay readable; JSON wants double ones.
static Json js(QString text) { return Json::parse(text.replace(u'\'', u'"').toStdString()); }

// Collects the keys in the order items() yields them, which for ordered_json is insertion order.
// That lets the tests pin the order in which toJson() writes its fields; a plain nlohmann::json
// would sort them by name.
static QStringList keysOf(const Json& object) {
  QStringList keys;
  for (const auto& [key, value] : object.items()) keys.append(QString::fromStdString(key));
  return keys;
}

// Qt Test runs the private slots as tests. A slot ending in _data runs before its namesake and
// supplies the rows, whose columns QFETCH looks up by name.
class TestRecords : public QObject {
  Q_OBJECT
 private slots:
  // Runs once, before the tests. They need UTC+5:30: one expects an offset of 19800 seconds,
  // another expects midnight UTC to read 05:30.
  void initTestCase() { useFixedLocalZone(); }

  void noteFromMinimalJson() {
    // The numeric id must come out as text, and tags given as a plain string instead of an array
    // yield an empty list, not an error.
    const Note note = Note::fromJson(js("{'id': 42, 'tags': 'work'}"));
    QCOMPARE(note.id, QStringLiteral("42"));
    QVERIFY(note.tags.isEmpty());
    QCOMPARE(note.title, QString());
    QCOMPARE(note.slug, QString());
    QVERIFY(!note.published && !note.pinned);
    QCOMPARE(note.priority, 0);
    // These fields stay unset when absent, so a caller can tell "not given" from an empty text or
    // a zero.
    QVERIFY(!note.status && !note.body && !note.createdAtIso && !note.createdAt && !note.lat);
  }

  void noteJsonRoundTrip() {
    // Some values are picked to be converted: the tag 7 becomes "7", priority 2.9 is cut to 2, and
    // the integer -2 is read as a real number.
    const Json full = js("{"
"      'id': '01J', 'title': 'T', 'slug': 't', 'tags': ['a', 'B/c', 7], 'published': true,"
"      'pinned': true, 'status': 'todo', 'due_at': '2025-01-02T03:04:05.000Z',"
"      'reminder_at': '2025-01-02T02:00:00.000Z', 'priority': 2.9,"
"      'created_at': '2025-01-01T00:00:00.000Z', 'updated_at': '2025-01-02T00:00:00.000Z',"
"      'body': '# T', 'body_json': '{}', 'published_at': '2025-01-03T00:00:00.000Z',"
"      'lat': 52.5, 'lon': 13.25, 'location_at': '2025-01-02T00:00:00.000Z',"
"      'created_lat': 1.5, 'created_lon': -2}");
    const Note note = Note::fromJson(full);
    QCOMPARE(note.tags, (QStringList{"a", "B/c", "7"}));
    QCOMPARE(note.priority, 2);
    QCOMPARE(note.createdAt->time(), QTime(5, 30));  // local wall-clock time
    QCOMPARE(note.createdAt->toUTC(), QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC));
    QCOMPARE(*note.createdLon, -2.0);
    QCOMPARE(*note.publishedAt, QStringLiteral("2025-01-03T00:00:00.000Z"));

    const Json out = note.toJson();
    QCOMPARE(keysOf(out), (QStringList{"id", "title", "slug", "tags", "published", "pinned", "status", "due_at",
                                       "reminder_at", "priority", "created_at", "updated_at", "body", "body_json",
                                       "lat", "lon", "location_at", "created_lat", "created_lon"}));
    // The fraction was lost on reading, so the round trip is measured against the truncated note,
    // not against the 2.9 of the input.
    QCOMPARE(out["priority"].get<qint64>(), 2);
    // published_at is never written, so it is the one field lost on the way back.
    Note back = Note::fromJson(out);
    back.publishedAt = note.publishedAt;
    QCOMPARE(back, note);
  }

  void noteToJsonOmitsAbsentFields() {
    Note note;
    note.id = QStringLiteral("n1");
    const Json out = note.toJson();
    // Optional fields without a value are left out, but created_at and updated_at are written as
    // null even when the note has neither.
    QCOMPARE(keysOf(out), (QStringList{"id", "title", "slug", "tags", "published", "pinned", "priority",
                                       "created_at", "updated_at"}));
    QVERIFY(out["created_at"].is_null());
    // Comparing the dumped text checks key order, values and nulls in one go.
    QCOMPARE(out.dump(), js("{'id':'n1','title':'','slug':'','tags':[],'published':false,'pinned':false,"
                            "'priority':0,'created_at':null,'updated_at':null}")
                             .dump());
  }

  // Types are checked strictly here: lat as '52.1' is refused, not parsed, and pinned as 1 is not
  // taken for true. The number accepted as id in noteFromMinimalJson() is a leniency of that
  // field.
  void noteFromJsonWrongTypes_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("not an object") << "['id']";
    QTest::newRow("no id") << "{'title': 'x'}";
    QTest::newRow("null id") << "{'id': null}";
    QTest::newRow("title number") << "{'id': 'a', 'title': 3}";
    QTest::newRow("published text") << "{'id': 'a', 'published': 'yes'}";
    QTest::newRow("pinned number") << "{'id': 'a', 'pinned': 1}";
    QTest::newRow("priority text") << "{'id': 'a', 'priority': 'high'}";
    QTest::newRow("lat text") << "{'id': 'a', 'lat': '52.1'}";
    QTest::newRow("updated_at number") << "{'id': 'a', 'updated_at': 1700000000}";
    QTest::newRow("body object") << "{'id': 'a', 'body': {}}";
  }
  void noteFromJsonWrongTypes() {
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(FormatError, Note::fromJson(js(json)));
  }

  // A missing or empty status means the note is no task at all, while done and cancelled mark
  // finished tasks; both groups must give false.
  void isActiveTask_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("active");
    QTest::newRow("none") << "{'id': 'a'}" << false;
    QTest::newRow("empty") << "{'id': 'a', 'status': ''}" << false;
    QTest::newRow("done") << "{'id': 'a', 'status': 'done'}" << false;
    QTest::newRow("cancelled") << "{'id': 'a', 'status': 'cancelled'}" << false;
    // The status doubles as the row name, so a failure names the value that caused it.
    for (const char* status : {"inbox", "todo", "doing", "waiting"})
      QTest::newRow(status) << QStringLiteral("{'id': 'a', 'status': '%1'}").arg(status) << true;
  }
  void isActiveTask() {
    QFETCH(QString, json);
    QFETCH(bool, active);
    const Note note = Note::fromJson(js(json));
    QCOMPARE(note.isActiveTask(), active);
    if (json.contains(QLatin1String("\"\""))) QVERIFY(!note.status);
  }

  // dueAt() follows dueAtIso, so the test just swaps the text. 03:04:05 UTC plus 5:30 gives
  // 08:34:05; text that is no date, or is empty, gives no value instead of an error.
  void dueAt() {
    Note note;
    note.dueAtIso = QStringLiteral("2025-01-02T03:04:05.000Z");
    QCOMPARE(note.dueAt()->offsetFromUtc(), 19800);
    QCOMPARE(note.dueAt()->time(), QTime(8, 34, 5));
    note.dueAtIso = QStringLiteral("someday");
    QVERIFY(!note.dueAt());
    note.dueAtIso = QString();
    QVERIFY(!note.dueAt());
  }

  // op falls back to upsert when missing or null. seq is read leniently: '17' gives 17, -3.7 is
  // cut toward zero to -3 (rounding down would give -4), and a word or a missing value gives 0.
  // entity and entity_id are required, so without them there is no change.
  void changeFromJson_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");  // empty: none
    QTest::newRow("full") << "{'seq': 7, 'entity': 'note', 'entity_id': 'a', 'op': 'delete'}"
                          << "Change(seq: 7, note/a, delete)";
    QTest::newRow("no op") << "{'seq': 8, 'entity': 'tag', 'entity_id': 12}" << "Change(seq: 8, tag/12, upsert)";
    QTest::newRow("null op") << "{'seq': 8, 'entity': 'tag', 'entity_id': 'x', 'op': null}"
                             << "Change(seq: 8, tag/x, upsert)";
    QTest::newRow("seq text") << "{'seq': '17', 'entity': 'note', 'entity_id': 'a'}"
                              << "Change(seq: 17, note/a, upsert)";
    QTest::newRow("seq real") << "{'seq': -3.7, 'entity': 'note', 'entity_id': 'a'}"
                              << "Change(seq: -3, note/a, upsert)";
    QTest::newRow("seq word") << "{'seq': 'abc', 'entity': 'note', 'entity_id': 'a'}"
                              << "Change(seq: 0, note/a, upsert)";
    QTest::newRow("seq missing") << "{'entity': 'note', 'entity_id': 'a'}" << "Change(seq: 0, note/a, upsert)";
    QTest::newRow("no entity id") << "{'seq': 1, 'entity': 'note'}" << "";
    QTest::newRow("null entity id") << "{'seq': 1, 'entity': 'note', 'entity_id': null}" << "";
    QTest::newRow("empty entity") << "{'seq': 1, 'entity': '', 'entity_id': 'a'}" << "";
    // A number is refused as entity, although entity_id accepts one and turns 12 into text.
    QTest::newRow("entity number") << "{'seq': 1, 'entity': 3, 'entity_id': 'a'}" << "";
    QTest::newRow("not an object") << "[1]" << "";
  }
  void changeFromJson() {
    QFETCH(QString, json);
    QFETCH(QString, expected);
    const auto change = Change::fromJson(js(json));
    if (expected.isEmpty()) {
      QVERIFY(!change);
    } else {
      // QVERIFY leaves the test on failure, so the next line never dereferences an empty optional.
      QVERIFY(change);
      QCOMPARE(change->toString(), expected);
    }
  }

  void assetFromJson() {
    const Asset asset = Asset::fromJson(js("{'id': 'x', 'size': 12, 'url': '/attachments/a.png', 'filename': null, 'content_type': 'image/png',"
"            'kind': 'image'}"));
    // The null filename turns into an empty string, and the id and size of the input have no
    // counterpart in the result.
    QCOMPARE(asset, (Asset{"/attachments/a.png", "", "image/png", "image"}));
    QVERIFY_THROWS_EXCEPTION(FormatError, Asset::fromJson(js("{'url': 5}")));
  }

  void noteLinks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("id");  // empty: none
    QTest::newRow("plain") << "corvel://note/01ABC" << "01ABC";
    // Scheme and host ignore case and outer blanks are trimmed, but the id keeps its case.
    QTest::newRow("capitals and blanks") << "  CORVEL://NOTE/01AbC  " << "01AbC";
    // The id is the first path segment; later segments, the query and the fragment are dropped.
    QTest::newRow("further segments") << "corvel://note/abc/def?x=1#y" << "abc";
    QTest::newRow("escaped") << "corvel://note/a%20b" << "a b";
    QTest::newRow("no id") << "corvel://note/" << "";
    QTest::newRow("no path") << "corvel://note" << "";
    QTest::newRow("other host") << "corvel://pair/abc" << "";
    QTest::newRow("other scheme") << "https://note/abc" << "";
    QTest::newRow("not a uri") << "corvel://note/%zz" << "";
  }
  void noteLinks() {
    QFETCH(QString, link);
    QFETCH(QString, id);
    const auto parsed = noteLinkId(link);
    QCOMPARE(parsed.value_or(QString()), id);
    // value_or() above turns a missing id into an empty string, so this line is needed to catch a
    // result that holds an empty id where none is expected.
    QCOMPARE(parsed.has_value(), !id.isEmpty());
    QCOMPARE(noteLinkUrl(QStringLiteral("01ABC")), QStringLiteral("corvel://note/01ABC"));
    QCOMPARE(noteLinkId(noteLinkUrl(QStringLiteral("01ABC"))), std::optional<QString>(QStringLiteral("01ABC")));
  }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
