/*
 * Exercises note templates against a real preferences file, and starter-note seeding against a
 * test store. Templates pass through one JSON text under kCustomTemplatesKey: saving appends to
 * it, loading parses it, and the full listing puts the built-ins ahead of the custom ones in
 * reverse order. Elements that cannot be read move to kUnreadableTemplatesKey at the next save,
 * while loading leaves both keys as they were. The preferences are rebuilt before each test, and
 * tests that save under generated ids hold a StepClock so the ids are predictable.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/services/note_templates.h"
#include "support/store_fixture.h"
#include "support/step_clock.h"

namespace {

QStringList idsOf(const QList<NoteTemplate>& templates) {
  QStringList ids;
  for (const NoteTemplate& t : templates) ids << t.id;
  return ids;
}

const QStringList kBuiltInIds = {"blank", "meeting", "decision", "project", "trip", "todo"};

}  // namespace

class TestNoteTemplates : public QObject {
  Q_OBJECT

  QTemporaryDir _dir;
  std::unique_ptr<KeyValueStore> _prefs;

  // The marker keeps a missing key apart from a key that holds an empty string.
  QString stored() const { return _prefs->getString(kCustomTemplatesKey).value_or("<absent>"); }

 private slots:
  // The folder lives as long as the test object, so the file must go before a new store opens it.
  // Otherwise templates saved by one test would show up in the next.
  void init() {
    QFile::remove(_dir.filePath("prefs.conf"));
    _prefs = std::make_unique<KeyValueStore>(_dir.filePath("prefs.conf"));
  }

  void builtInsOnly() {
    QCOMPARE(idsOf(allNoteTemplates(*_prefs)), kBuiltInIds);
    const NoteTemplate& todo = NoteTemplate::builtIns().last();
    QCOMPARE(todo.status, QString("todo"));
    QCOMPARE(todo.icon, NoteTemplateIcon::checklist);
    QVERIFY(todo.builtIn && todo.extraTags.isEmpty());
    // An empty stored text counts as no custom templates, the same as a missing key.
    _prefs->setString(kCustomTemplatesKey, "");
    QCOMPARE(idsOf(allNoteTemplates(*_prefs)), kBuiltInIds);
  }

  // Compares the dumped text itself, so key order is part of the check. The icon and the builtIn
  // flag are not written, and status and extraTags appear once they hold something.
  void jsonKeyOrder() {
    NoteTemplate t{"custom-1", "L", "S", NoteTemplateIcon::bookmark, "# B", std::nullopt, {}, false};
    QCOMPARE(QString::fromStdString(t.toJson().dump()), QString("{\"id\":\"custom-1\",\"label\":\"L\",\"subtitle\":\"S\",\"body\":\"# B\"}"));
    t.status = "todo";
    t.extraTags = {"a", "b/c"};
    QCOMPARE(QString::fromStdString(t.toJson().dump()),
             QString("{\"id\":\"custom-1\",\"label\":\"L\",\"subtitle\":\"S\",\"body\":\"# B\",\"status\":\"todo\",\"extraTags\":[\"a\",\"b/c\"]}"));
  }

  void savedNewestFirst() {
    StepClock clock;
    const NoteTemplate a = saveNoteAsTemplate("# A\nbody", "  A  ", *_prefs);
    // A body and a label made of blanks fall back to "# " and "My template", so even an empty note
    // gives a usable template.
    const NoteTemplate b = saveNoteAsTemplate(" \n\t\n", "  ", *_prefs);
    QCOMPARE(a.label, QString("A"));
    QCOMPARE(a.subtitle, QString("Saved template"));
    QCOMPARE(a.icon, NoteTemplateIcon::bookmark);
    // The id is "custom-" plus the clock's time in milliseconds. The clock starts at midnight UTC
    // on 1 January 2025, so the first id is custom-1735689600000.
    const qint64 clockStart = QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    QCOMPARE(a.id, "custom-" + QString::number(clockStart));
    QCOMPARE(b.label, QString("My template"));
    QCOMPARE(b.body, QString("# "));
    // The listing turns the stored order round: a was saved first and b second, so b comes before
    // a after the built-ins.
    QCOMPARE(idsOf(allNoteTemplates(*_prefs)), kBuiltInIds + QStringList({b.id, a.id}));
    const QList<NoteTemplate> custom = loadCustomNoteTemplates(*_prefs);
    QCOMPARE(idsOf(custom), (QStringList{a.id, b.id}));  // stored oldest first
    // The icon is not part of the JSON, so a template that was a bookmark when saved comes back
    // from the store as a document.
    QCOMPARE(custom.first().icon, NoteTemplateIcon::document);
    QCOMPARE(custom.first().body, QString("# A\nbody"));
    QVERIFY(!custom.first().builtIn);
    // The stored text survives a fresh read of the file.
    KeyValueStore again(_prefs->filePath());
    QCOMPARE(idsOf(loadCustomNoteTemplates(again)), (QStringList{a.id, b.id}));
  }

  void defaults() {
    // The first element lacks an id, label and subtitle and gets a default for each. The second
    // has an explicit null status and no body, which becomes "# ". Neither counts as damaged.
    _prefs->setString(kCustomTemplatesKey, "[{\"body\":\"# only body\"},{\"id\":\"x\",\"status\":null,\"extraTags\":[\"t\"]}]");
    const QList<NoteTemplate> custom = loadCustomNoteTemplates(*_prefs);
    QCOMPARE(custom.size(), 2);
    QCOMPARE(custom[0].id, QString("custom"));
    QCOMPARE(custom[0].label, QString("Template"));
    QCOMPARE(custom[0].subtitle, QString("Custom template"));
    QCOMPARE(custom[0].body, QString("# only body"));
    QCOMPARE(custom[0].status, std::nullopt);
    QCOMPARE(custom[1].body, QString("# "));
    QCOMPARE(custom[1].extraTags, QStringList{"t"});
  }

  // A damaged element is skipped alone; the next save keeps it aside instead of losing it.
  void damagedElementsKeptAside_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("readable");
    QTest::addColumn<QString>("keptAside");
    // The number 42 is set aside as it stands, inside a new list, and its readable neighbour still
    // loads.
    QTest::newRow("not a map") << "[{\"id\":\"good\"},42]" << QStringList{"good"} << "[42]";
    QTest::newRow("wrong kinds")
        << "[{\"id\":7},{\"id\":\"good\"},{\"id\":\"t\",\"extraTags\":\"x\"},{\"id\":\"u\",\"extraTags\":[1]}]" << QStringList{"good"}
        << "[{\"id\":7},{\"id\":\"t\",\"extraTags\":\"x\"},{\"id\":\"u\",\"extraTags\":[1]}]";
    // Text that is not a list has no elements to pick from, so the whole text is kept as one JSON
    // string in a list. That is why its quotes come back escaped.
    QTest::newRow("not a list") << "{\"id\":\"x\"}" << QStringList{} << "[\"{\\\"id\\\":\\\"x\\\"}\"]";
    QTest::newRow("bad JSON") << "[{" << QStringList{} << "[\"[{\"]";
  }
  void damagedElementsKeptAside() {
    QFETCH(QString, text);
    QFETCH(QStringList, readable);
    QFETCH(QString, keptAside);
    _prefs->setString(kCustomTemplatesKey, text);
    QCOMPARE(idsOf(loadCustomNoteTemplates(*_prefs)), readable);
    QCOMPARE(stored(), text);  // reading changes nothing
    QVERIFY(!_prefs->contains(kUnreadableTemplatesKey));

    StepClock clock;
    const NoteTemplate added = saveNoteAsTemplate("# new", "New", *_prefs);
    // The save must keep the readable elements and add the new one behind them, while the damaged
    // ones leave this key for the other.
    QCOMPARE(idsOf(loadCustomNoteTemplates(*_prefs)), readable + QStringList({added.id}));
    QCOMPARE(_prefs->getString(kUnreadableTemplatesKey), keptAside);
    // A later save adds nothing more: the list is clean now.
    saveCustomNoteTemplates(loadCustomNoteTemplates(*_prefs), *_prefs);
    QCOMPARE(_prefs->getString(kUnreadableTemplatesKey), keptAside);
  }

  void filledBody() {
    const NoteTemplate& meeting = NoteTemplate::builtIns()[1];
    const QString body = meeting.filledBody(QDateTime(QDate(2026, 3, 8), QTime(12, 0), Qt::LocalTime));
    // 8 March 2026 is a Sunday, so both the date and the weekday must come from the moment passed
    // in.
    QVERIFY(body.startsWith(QString::fromUtf8("# Meeting — 2026-03-08\n\n**When:** Sunday\n")));
    QVERIFY(!body.contains("{{"));
    // A single line break joins Markdown lines into one paragraph: each labelled line stands apart.
    static const QRegularExpression joined(QStringLiteral("^\\*\\*[^\\n]*\\n\\*\\*"),
                                           QRegularExpression::MultilineOption);
    for (const NoteTemplate& t : NoteTemplate::builtIns()) QVERIFY2(!t.body.contains(joined), qPrintable(t.id));
    const NoteTemplate& trip = NoteTemplate::builtIns()[4];
    QVERIFY(trip.filledBody(QDateTime(QDate(2026, 11, 23), QTime(9, 0), Qt::LocalTime)).startsWith("# 2026-11-23 "));
    // A placeholder that occurs twice is replaced in both places.
    NoteTemplate twice{"x", "x", "x", NoteTemplateIcon::document, "{{weekday}} {{date}} {{weekday}}", {}, {}, false};
    QCOMPARE(twice.filledBody(QDateTime(QDate(2026, 3, 9), QTime(0, 0), Qt::LocalTime)), QString("Monday 2026-03-09 Monday"));
  }

  void starterNotes() {
    StoreFixture fixture;
    auto& store = fixture.store;
    seedStarterNotes(*store);
    const QList<Note> notes = store->listNotes();
    QStringList titles;
    for (const Note& n : notes) {
      titles << n.title;
      QCOMPARE(n.tags, QStringList{"welcome"});
    }
    QCOMPARE(titles, (QStringList{"Welcome to Corvel", "Connect an AI agent", "Grow your knowledge tree"}));
    // Each seeded note also counts as a local change, so three payloads are waiting.
    QCOMPARE(store->dirtyNotePayloads().size(), size_t(3));
    seedStarterNotes(*store);  // not empty any more
    QCOMPARE(store->listNotes().size(), 3);
  }

  void starterNotesNotIntoAUsedStore() {
    StoreFixture fixture;
    auto& store = fixture.store;
    // One existing note is enough to stop the seeding, whatever its content.
    store->upsertNoteLocal("# An old note", {});
    seedStarterNotes(*store);
    QCOMPARE(store->listNotes().size(), 1);
  }
};

QTEST_GUILESS_MAIN(TestNoteTemplates)
#include "tst_note_templates.moc"
