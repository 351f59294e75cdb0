/*
 * Checks what LocalStore writes and what its queries return: titles, positions, task and publish
 * fields, lists, search, backlinks and tags. Each test gets a new fixture with its own store and
 * step clock, adds notes through the store, and compares ids, tags or whole notes, often including
 * their order. Where a state or column is out of reach that way, raw() runs SQL on the same data,
 * for instance to plant broken tag text or to clear the dirty flags. Later writes get later times,
 * which the newest-first expectations rely on.
 */
#include <QtTest>

#include "app/data/local_store.h"
#include "app/data/local_store_rows.h"
#include "app/data/store_error.h"
#include "support/store_fixture.h"

using local_store_rows::kNoteColumnsWithoutDocument;
using local_store_rows::kPositionedWhere;

// Keeps the order of the list, so comparing the result checks sorting as well as membership.
static QStringList idsOf(const QList<Note>& notes) {
  QStringList ids;
  for (const Note& note : notes) ids.append(note.id);
  return ids;
}

// Writes each tag as "path=count", so one list comparison covers spelling, count and order.
static QStringList tagsOf(const QList<Tag>& tags) {
  QStringList out;
  for (const Tag& tag : tags) out.append(tag.path + u'=' + QString::number(tag.count));
  return out;
}

class TestLocalStoreQueries : public QObject {
  Q_OBJECT

  std::unique_ptr<StoreFixture> _fixture;
  // This and _clock point into _fixture, which owns both. They are set in init() and must not be
  // used once cleanup() has run.
  LocalStore* _store = nullptr;
  StepClock* _clock = nullptr;

  QString add(const QString& body, const QStringList& tags = {}) {
    return _store->upsertNoteLocal(body, tags).id;
  }
  SqliteFixture raw() { return _fixture->raw(); }

 private slots:
  // Qt Test calls this before each test and each data row, so no notes carry over from one row to
  // the next.
  void init() {
    _fixture = std::make_unique<StoreFixture>();
    _store = _fixture->store.get();
    _clock = &_fixture->clock;
  }
  void cleanup() { _fixture.reset(); }

  void title_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("title");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank lines") << "\n  \n\t\n" << "";
    // Blank lines are skipped, the heading mark is removed and the rest is trimmed; spaces inside
    // the title stay.
    QTest::newRow("heading after blank lines") << "\n\n   \n  # Two words  \nrest" << "Two words";
    QTest::newRow("level two") << "## Word" << "Word";
    // A heading has at most six hashes, so seven are ordinary text.
    QTest::newRow("seven hashes stay") << "####### Deep" << "####### Deep";
    QTest::newRow("hash then letter stays") << "#tag line" << "#tag line";
    // A hash with nothing after it is no heading mark, so it becomes the title itself.
    QTest::newRow("single hash") << "  #  \nbody" << "#";
    QTest::newRow("carriage return trimmed") << "Title\r\nbody" << "Title";
    QTest::newRow("plain first line") << "First line\nsecond" << "First line";
  }
  void title() {
    QFETCH(QString, body);
    QFETCH(QString, title);
    QCOMPARE(LocalStore::_deriveTitle(body), title);
  }

  void upsertNewAndExisting() {
    const Note created = _store->upsertNoteLocal(QStringLiteral("# Hello\nworld"), {"A", "b/c"},
                                                 {.bodyJson = QStringLiteral("{\"doc\":1}")});
    QCOMPARE(created.id.size(), 26);
    QCOMPARE(created.title, QStringLiteral("Hello"));
    QCOMPARE(created.tags, (QStringList{"A", "b/c"}));
    QCOMPARE(*created.bodyJson, QStringLiteral("{\"doc\":1}"));
    // Both times must come from one reading of the clock; two readings would differ.
    QCOMPARE(*created.createdAtIso, *created.updatedAtIso);
    QVERIFY(!created.status && created.priority == 0 && !created.lat && !created.published);
    // Reads as dirty 1, deleted 0, an empty slug and then the tags as compact JSON. The slug must
    // be empty text, since NULL would make the whole joined value NULL.
    QCOMPARE(raw().value(qPrintable("SELECT dirty || deleted || slug || tags FROM notes")),
             QStringLiteral("10[\"A\",\"b/c\"]"));

    // Without bodyJson the stored document stays; a soft-deleted note stays deleted.
    _store->deleteNoteLocal(created.id);
    const Note saved = _store->upsertNoteLocal(QStringLiteral("Renamed"), {}, {.id = created.id});
    QCOMPARE(saved.title, QStringLiteral("Renamed"));
    QCOMPARE(*saved.bodyJson, QStringLiteral("{\"doc\":1}"));
    QCOMPARE(*saved.createdAtIso, *created.createdAtIso);
    // The times are compared as text, which follows time order because they share one ISO format.
    QVERIFY(*saved.updatedAtIso > *created.updatedAtIso);
    QVERIFY(_store->listNotes().isEmpty());
  }

  // An id given by the caller means an update. If no such note exists the call throws, and it must
  // not insert a row on the way.
  void upsertUnknownIdFails() {
    QVERIFY_THROWS_EXCEPTION(StoreError, _store->upsertNoteLocal(QStringLiteral("x"), {}, {.id = QStringLiteral("nope")}));
    QCOMPARE(raw().value("SELECT COUNT(*) FROM notes"), QStringLiteral("0"));
  }

  void positions() {
    // A position needs both coordinates.
    const Note half = _store->upsertNoteLocal(QStringLiteral("half"), {}, {.lat = 1.0});
    // A latitude alone is dropped entirely: no position, no position time and no position of
    // creation.
    QVERIFY(!half.lat && !half.locationAt && !half.createdLat);

    const Note placed = _store->upsertNoteLocal(QStringLiteral("placed"), {}, {.lat = 52.5, .lon = 13.25});
    QCOMPARE(*placed.lat, 52.5);
    QCOMPARE(*placed.createdLon, 13.25);
    QCOMPARE(*placed.locationAt, *placed.createdAtIso);

    // Saving an existing note sets the first position only once.
    const Note first = _store->upsertNoteLocal(QStringLiteral("half"), {}, {.id = half.id, .lat = 2.0, .lon = 3.0});
    // The note was created without a position, so the first one saved later also becomes its
    // position of creation.
    QCOMPARE(*first.createdLat, 2.0);
    const Note second = _store->upsertNoteLocal(QStringLiteral("half"), {}, {.id = half.id, .lat = 4.0, .lon = 5.0});
    QCOMPARE(*second.lat, 4.0);
    // The current position moves on to 4 and 5, while the position of creation keeps the first
    // pair, 2 and 3.
    QCOMPARE(*second.createdLat, 2.0);
    QCOMPARE(*second.createdLon, 3.0);
    QCOMPARE(*second.locationAt, *second.updatedAtIso);
    // Without a position the stored one stays.
    const Note kept = _store->upsertNoteLocal(QStringLiteral("half"), {}, {.id = half.id});
    QCOMPARE(*kept.lat, 4.0);
    // The save changed the note, yet the position time stays that of the last save that brought a
    // position.
    QCOMPARE(*kept.locationAt, *second.locationAt);

    _store->setNoteLocationLocal(placed.id, -1.0, -2.0);
    const Note moved = *_store->getNote(placed.id);
    QCOMPARE(*moved.lat, -1.0);
    // Setting the position directly follows the same rule: an existing position of creation is
    // kept, and a missing one, as for "bare" below, is filled in.
    QCOMPARE(*moved.createdLat, 52.5);
    const Note bare = _store->upsertNoteLocal(QStringLiteral("bare"), {});
    _store->setNoteLocationLocal(bare.id, 7.0, 8.0);
    QCOMPARE(*_store->getNote(bare.id)->createdLon, 8.0);
  }

  // The map's notes: those with a position, current or of their creation, through their
  // own index, in the list's order, with their bodies.
  void positionedNotes() {
    add(QStringLiteral("none"));
    _store->upsertNoteLocal(QStringLiteral("half"), {}, {.lat = 1.0});
    const QString current = _store->upsertNoteLocal(QStringLiteral("current"), {}, {.lat = 52.5, .lon = 13.25}).id;
    const QString created = _store->upsertNoteLocal(QStringLiteral("created"), {}, {.lat = 1.0, .lon = 2.0}).id;
    // Clears just the current position, leaving a note that qualifies through its position of
    // creation alone.
    raw().exec(qPrintable(QStringLiteral("UPDATE notes SET lat = NULL, lon = NULL WHERE id = '%1'").arg(created)));
    _store->deleteNoteLocal(_store->upsertNoteLocal(QStringLiteral("gone"), {}, {.lat = 3.0, .lon = 4.0}).id);
    const QString pinned = _store->upsertNoteLocal(QStringLiteral("pinned"), {}, {.lat = 5.0, .lon = 6.0}).id;
    _store->setNotePinnedLocal(pinned, true);
    add(QStringLiteral("newest, no place"));

    const QList<Note> notes = _store->listPositionedNotes();
    // The pinned note leads and the others follow newest first. Missing are the note without a
    // position, the one with half a position, the deleted one and the newest, which has no place.
    QCOMPARE(idsOf(notes), (QStringList{pinned, created, current}));
    QCOMPARE(notes.at(2).body, std::optional<QString>("current"));
    QCOMPARE(*notes.at(1).createdLat, 1.0);
    // Asks SQLite how it would run the query built from these shared column and condition texts. A
    // change that stops the index from being used would return the same notes, so only the plan
    // can show it.
    const QString plan =
        raw().rows((std::string("EXPLAIN QUERY PLAN ") + kNoteColumnsWithoutDocument + kPositionedWhere).c_str())
            .value(0)
            .join(u' ');
    QVERIFY2(plan.contains(QStringLiteral("INDEX idx_notes_positioned")), qPrintable(plan));
  }

  void fieldWrites() {
    const QString id = add(QStringLiteral("task"));
    _store->setNoteTaskLocal(id, QStringLiteral("todo"), QStringLiteral("2025-02-01T00:00:00.000Z"),
                             QStringLiteral("2025-01-31T00:00:00.000Z"), 3);
    Note note = *_store->getNote(id);
    QVERIFY(note.isActiveTask());
    QCOMPARE(note.priority, 3);
    // The call replaces all four task fields: due time, reminder and priority are left out here,
    // so they are cleared and not kept.
    _store->setNoteTaskLocal(id, QStringLiteral("doing"));
    note = *_store->getNote(id);
    QCOMPARE(*note.status, QStringLiteral("doing"));
    QVERIFY(!note.dueAtIso && !note.reminderAtIso);
    QCOMPARE(note.priority, 0);

    _store->setNotePinnedLocal(id, true);
    QVERIFY(_store->getNote(id)->pinned);
    // Looks at the clock's next time without using it up, so the following write gets exactly this
    // value.
    const QString publishTime = _clock->peekIso();
    _store->setNotePublishedLocal(id, true);
    note = *_store->getNote(id);
    QVERIFY(note.published);
    QCOMPARE(*note.publishedAt, publishTime);
    QCOMPARE(*note.updatedAtIso, publishTime);
    _store->setNotePublishedLocal(id, false);
    note = *_store->getNote(id);
    // Taking a note back also clears its publish time.
    QVERIFY(!note.published && !note.publishedAt);
    _store->setNotePublishedAtLocal(id, QStringLiteral("2024-05-05T00:00:00.000Z"));
    note = *_store->getNote(id);
    // Giving a publish time is enough to publish the note, without a separate call.
    QVERIFY(note.published);
    QCOMPARE(*note.publishedAt, QStringLiteral("2024-05-05T00:00:00.000Z"));
    _store->setNoteCreatedAtLocal(id, QStringLiteral("2020-01-01T00:00:00.000Z"));
    QCOMPARE(*_store->getNote(id)->createdAtIso, QStringLiteral("2020-01-01T00:00:00.000Z"));
    _store->setNoteTagsLocal(id, {"x", "Y"});
    QCOMPARE(_store->getNote(id)->tags, (QStringList{"x", "Y"}));

    // An unknown id changes nothing and reports nothing.
    _store->setNotePinnedLocal(QStringLiteral("nope"), true);
    _store->deleteNoteLocal(QStringLiteral("nope"));
    QCOMPARE(raw().value("SELECT COUNT(*) FROM notes"), QStringLiteral("1"));
  }

  void listOrderAndDeletedNotes() {
    const QString a = add(QStringLiteral("alpha corvel://note/X"), {"t"});
    const QString b = add(QStringLiteral("beta"), {"u"});
    const QString c = add(QStringLiteral("gamma corvel://note/X"), {"v"});
    _store->setNotePinnedLocal(a, true);
    // Pinned first, then newest first: a was added before the others but is pinned.
    QCOMPARE(idsOf(_store->listNotes()), (QStringList{a, c, b}));

    _store->deleteNoteLocal(c);
    // Deleting is soft. The note leaves the lists, the search, the backlinks and the tag counts,
    // but can still be read by its id.
    QVERIFY(_store->getNote(c));
    // A card's body read is getNote's body, also for a deleted note.
    for (const QString& id : {a, c}) QCOMPARE(_store->noteBody(id), _store->getNote(id)->body);
    QCOMPARE(_store->noteBody(QStringLiteral("unknown")), std::nullopt);
    QCOMPARE(idsOf(_store->listNotes()), (QStringList{a, b}));
    QCOMPARE(idsOf(_store->searchNotes(QStringLiteral("gamma"))), QStringList{});
    // The deleted note c links to X as well and must not be reported.
    QCOMPARE(idsOf(_store->backlinks(QStringLiteral("X"))), QStringList{a});
    // Sorted on both sides, because this test does not depend on the order of the ids.
    QStringList ids = _store->allNoteIds();
    ids.sort();
    QStringList expected{a, b};
    expected.sort();
    QCOMPARE(ids, expected);
    QCOMPARE(_store->noteLinkSuggestions().size(), 2);
    QCOMPARE(_store->noteLinkSuggestions().first(),
             (QVariantMap{{"id", a}, {"title", QStringLiteral("alpha corvel://note/X")}}));
    // The tag "v" is missing because the deleted note was the only one to carry it.
    QCOMPARE(tagsOf(_store->allTags()), (QStringList{"t=1", "u=1"}));
    QCOMPARE(_store->recentTags(), (QStringList{"t", "u"}));
    // Two listed: the deleted one is not counted.
    QCOMPARE(_store->listedNoteCount(), 2);
    // The comparison is strict: with two notes listed, there are more than 1 but not more than 2.
    QVERIFY(_store->listsMoreNotesThan(1));
    QVERIFY(!_store->listsMoreNotesThan(2));
    QVERIFY(_store->listsMoreNotesThan(0));
  }

  // The graph's read: every note of the list, field for field, less its document alone.
  void listWithoutDocuments() {
    add(QStringLiteral("plain"), {"t"});
    const QString pinned =
        _store->upsertNoteLocal(QStringLiteral("# Doc\nbody"), {"u"}, {.bodyJson = QStringLiteral("{\"doc\":1}")}).id;
    _store->setNotePinnedLocal(pinned, true);
    _store->deleteNoteLocal(add(QStringLiteral("gone")));
    QList<Note> expected = _store->listNotes();
    // Makes sure there is a document to leave out; otherwise the comparison below would prove
    // nothing.
    QVERIFY(expected.first().bodyJson);
    for (Note& note : expected) note.bodyJson.reset();
    QCOMPARE(_store->listNotesWithoutDocuments(), expected);
    QCOMPARE(_store->listNotesWithoutDocuments().first().body, QStringLiteral("# Doc\nbody"));

    // Read light: the same notes and fields, a body only where it holds the needle, and
    // none at all without one.
    add(QStringLiteral("see corvel://note/X"), {"v"});
    expected = _store->listNotesWithoutDocuments();
    // Two rounds: with the needle only the note just added brings its body, and without one no
    // note does.
    for (const std::optional<QString>& needle : {std::optional<QString>(QStringLiteral("corvel://note/")),
                                                 std::optional<QString>()}) {
      QList<Note> light;
      _store->forEachNoteWithBodyHolding(needle, [&](Note&& note) {
        light.append(std::move(note));
        return true;
      });
      QCOMPARE(light.size(), expected.size());
      for (qsizetype i = 0; i < light.size(); ++i) {
        Note want = expected[i];
        // A body left out arrives as an empty string and not as a missing value, so the optional
        // must still hold something.
        if (!needle || !want.body->contains(*needle)) want.body = QString();
        QCOMPARE(light[i], want);
      }
    }
  }

  void search_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("bodies");  // the bodies found, in list order
    // Read as a LIKE pattern, this would also find "rate 105".
    QTest::newRow("percent literal") << "10%" << QStringList{"rate 10%"};
    QTest::newRow("underscore literal") << "a_b" << QStringList{"a_b"};
    QTest::newRow("backslash literal") << "c\\d" << QStringList{"c\\d"};
    QTest::newRow("ascii case") << "hello" << QStringList{"HELLO there"};
    QTest::newRow("accent same case") << "été" << QStringList{"été"};
    // Only ASCII letters ignore case, so capital accented letters do not find the small ones.
    QTest::newRow("accent other case") << "ÉTÉ" << QStringList{};
    // The list given here is replaced in search(), because this query finds two notes.
    QTest::newRow("title or body") << "rate" << QStringList{"rate 10%"};
  }
  void search() {
    QFETCH(QString, query);
    QFETCH(QStringList, bodies);
    for (const char* body : {"rate 10%", "rate 105", "a_b", "axb", "c\\d", "cd", "HELLO there", "été"})
      add(QString::fromUtf8(body));
    QStringList found;
    for (const Note& note : _store->searchNotes(query)) found.append(*note.body);
    if (query == QLatin1String("rate")) bodies = QStringList{"rate 105", "rate 10%"};  // newest first
    QCOMPARE(found, bodies);
    // A query of nothing but spaces counts as no query and lists every note.
    QCOMPARE(_store->searchNotes(QStringLiteral("   ")).size(), _store->listNotes().size());
  }

  void backlinks() {
    const QString target = QStringLiteral("12");
    // The full stop ends the id, so this is a link to 12, while the next note's 123 is a different
    // id.
    const QString exact = add(QStringLiteral("see corvel://note/12."));
    add(QStringLiteral("see corvel://note/123"));
    // The first link has the right start but goes on with a "3". The search must continue past it
    // to the second link.
    const QString both = add(QStringLiteral("corvel://note/123 and [x](corvel://note/12)"));
    // Covers two cases at once: the link text is matched without regard to case, and an id may end
    // where the body ends.
    const QString atEnd = add(QStringLiteral("CORVEL://NOTE/12"));
    QCOMPARE(idsOf(_store->backlinks(target)), (QStringList{atEnd, both, exact}));
    QVERIFY(_store->backlinks(QString()).isEmpty());
    // The id is matched literally, not as a pattern.
    add(QStringLiteral("corvel://note/a_c"));
    // As a pattern, "a%" would match the note with a_c.
    QVERIFY(_store->backlinks(QStringLiteral("a%")).isEmpty());
    QCOMPARE(_store->backlinks(QStringLiteral("a_c")).size(), 1);
    QVERIFY(_store->backlinks(QStringLiteral("abc")).isEmpty());
    // A note does not link back to itself.
    const Note self = _store->upsertNoteLocal(QStringLiteral("self"), {});
    // The id is known only after the first save, so the link to itself is added by a second one.
    _store->upsertNoteLocal(QStringLiteral("corvel://note/") + self.id, {}, {.id = self.id});
    QVERIFY(_store->backlinks(self.id).isEmpty());
  }

  void undecodableTags() {
    const QString id = add(QStringLiteral("x"), {"a"});
    // These are SQL values, hence the quotes inside the strings and the bare 42. The last three
    // begin like a valid list, but a trailing comma, extra text or an open string must give no
    // tags at all, not the "a" read so far.
    for (const char* value : {"'not json'", "'{\"a\":1}'", "42", "''", "'\"a\"'", "'[\"a\",]'", "'[\"a\"]x'", "'[\"a'"}) {
      raw().exec(qPrintable(QStringLiteral("UPDATE notes SET tags = %1").arg(QLatin1String(value))));
      QVERIFY2(_store->getNote(id)->tags.isEmpty(), value);
      // The count over all notes must reject the same values as reading a single note does.
      QVERIFY(_store->allTags().isEmpty());
    }
    // Numbers and booleans inside a valid list are kept as their text.
    raw().exec("UPDATE notes SET tags = '[\"a\", 5, true]'");
    QCOMPARE(_store->getNote(id)->tags, (QStringList{"a", "5", "true"}));
    // Spaces around the items are allowed, and the escaped quote must be decoded to a plain one.
    raw().exec("UPDATE notes SET tags = ' [ \"x y\" ,\"caf\u00e9\", \"q\\\"t\" ] '");
    QCOMPARE(_store->getNote(id)->tags, (QStringList{"x y", "caf\u00e9", "q\"t"}));
    raw().exec("UPDATE notes SET tags = '[ ]'");
    QCOMPARE(_store->getNote(id)->tags, QStringList{});
  }

  void renameAndDeleteTags() {
    // The four notes cover a child path, a note that already has the new name, a name that merely
    // starts alike, and a deleted note.
    const Note child = _store->upsertNoteLocal(QStringLiteral("1"), {"Projects/Alpha", "other"});
    const Note both = _store->upsertNoteLocal(QStringLiteral("2"), {"work", "projects"});
    const Note untouched = _store->upsertNoteLocal(QStringLiteral("3"), {"projectsx"});
    const Note gone = _store->upsertNoteLocal(QStringLiteral("4"), {"projects"});
    _store->deleteNoteLocal(gone.id);
    // Clears the flags set by the writes above, so that any flag found later comes from the
    // rename.
    raw().exec("UPDATE notes SET dirty = 0");

    QCOMPARE(_store->renameTagLocal(QStringLiteral("projects"), QStringLiteral("Work")), 2);
    // The old name matches in any case, and only that part is replaced: "Projects/Alpha" becomes
    // "Work/Alpha".
    QCOMPARE(_store->getNote(child.id)->tags, (QStringList{"Work/Alpha", "other"}));
    // Renaming "projects" would give "work" and "Work", which are the same tag, so the one already
    // there stays.
    QCOMPARE(_store->getNote(both.id)->tags, QStringList{"work"});
    QCOMPARE(_store->getNote(untouched.id)->tags, QStringList{"projectsx"});
    QCOMPARE(_store->getNote(gone.id)->tags, QStringList{"projects"});
    // In order of creation: the two renamed notes are marked for sending, while the similar name
    // and the deleted note stay unmarked.
    QCOMPARE(raw().rows("SELECT dirty FROM notes ORDER BY rowid"), (QList<QStringList>{{"1"}, {"1"}, {"0"}, {"0"}}));
    QVERIFY(*_store->getNote(child.id)->updatedAtIso > *child.updatedAtIso);

    // Deleting covers child paths and ignores case as well, so it removes "Work/Alpha" from one
    // note and "work" from the other.
    QCOMPARE(_store->deleteTagLocal(QStringLiteral("WORK")), 2);
    QCOMPARE(_store->getNote(child.id)->tags, QStringList{"other"});
    QCOMPARE(_store->getNote(both.id)->tags, QStringList{});
    QCOMPARE(_store->deleteTagLocal(QStringLiteral("missing")), 0);
  }

  void allTagsWithMirror() {
    add(QStringLiteral("1"), {"Work", "zeta"});
    add(QStringLiteral("2"), {"work/plans", ""});
    // Letters beyond ASCII are counted in any case too, also beside a tag in another form.
    add(QStringLiteral("3"), {QStringLiteral("Caf\u00e9"), QStringLiteral("q\"t")});
    add(QStringLiteral("4"), {QStringLiteral("CAF\u00c9"), QStringLiteral("ZETA")});
    // Three of these rows compete with the notes: "work" and "zeta" have other counts there, and
    // the empty path must not appear.
    raw().exec("INSERT INTO tags (id, path, note_count) VALUES ('t1', 'work', 7), ('t2', 'Mirror/Only', 3), "
               "('t3', '', 9), ('t4', 'zeta', 5)");
    // Counts from the notes win over the table: work is 1 and not 7, zeta 2 and not 5.
    // "Mirror/Only" is on no note, so it keeps its own count and spelling. A parent does not
    // include its children, and the order ignores case.
    QCOMPARE(tagsOf(_store->allTags()), (QStringList{QStringLiteral("caf\u00e9=2"), "Mirror/Only=3", "q\"t=1",
                                                     "work=1", "work/plans=1", "zeta=2"}));
    QCOMPARE(*_store->tagIdForPath(QStringLiteral("Mirror/Only")), QStringLiteral("t2"));
    // Unlike the counting, this lookup needs the exact case.
    QVERIFY(!_store->tagIdForPath(QStringLiteral("mirror/only")));
  }

  void recentTagsOrder() {
    add(QStringLiteral("old"), {"Old", "Shared"});
    add(QStringLiteral("new"), {"NEW", "shared"});
    raw().exec("INSERT INTO tags (id, path, note_count) VALUES ('t1', 'Mirror', 2), ('t2', 'Alpha', 1)");
    // Tags of the newest note come first, in lower case and once each, so "shared" is not repeated
    // for the old note. Tags found only in the table follow by name with their spelling kept,
    // Alpha before Mirror although it was inserted second.
    QCOMPARE(_store->recentTags(), (QStringList{"new", "shared", "old", "Alpha", "Mirror"}));
  }
};

// Runs the tests with a QCoreApplication and no GUI. The .moc include after it is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLocalStoreQueries)
#include "tst_local_store_queries.moc"
