/*
 * Checks how LocalStore trades notes, tasks and tags with a server, whose part the tests play by
 * calling the merge methods with rows they make up. Local changes mark a row dirty and go out as
 * JSON payloads; handing those payloads back after a push clears the marks, unless the row changed
 * meanwhile. Rows coming in replace clean local ones by update time but leave unsent edits alone.
 * init() builds a new StoreFixture for each test, and raw() gives SQL access to the same database,
 * to set up states and to read columns such as dirty.
 */
#include <QtTest>

#include "app/data/local_store.h"
#include "app/data/store_error.h"
#include "app/util/time_utils.h"
#include "support/store_fixture.h"

using Json = nlohmann::ordered_json;

// ordered_json keeps keys in insertion order, so comparing this list checks the order as well as
// the names. The default json type would sort them.
static QStringList keysOf(const Json& object) {
  QStringList keys;
  for (const auto& [key, value] : object.items()) keys.append(QString::fromStdString(key));
  return keys;
}

// The title repeats the body, and fields not set here keep the defaults of Note. An updatedAt of
// nullopt stands for a server that sent no time.
static Note serverNote(const QString& id, const std::optional<QString>& updatedAt, const QString& body = "server") {
  Note note;
  note.id = id;
  note.title = body;
  note.body = body;
  note.updatedAtIso = updatedAt;
  return note;
}

// The path is a Json value so that a test can pass null for it. The count is fractional on purpose
// of the check in mirrorRows, where 2.7 is stored as 2.
static Json tagJson(const char* id, const Json& path, const Json& parent = nullptr) {
  return Json{{"id", id}, {"parent_id", parent}, {"name", "n"}, {"path", path}, {"count", 2.7}, {"pinned", true}};
}

// The slots work on the store of the current fixture, so no rows carry over from one test to the
// next.
class TestLocalStoreSync : public QObject {
  Q_OBJECT

  std::unique_ptr<StoreFixture> _fixture;
  // This pointer and _clock borrow from _fixture: init() sets them, and they dangle once cleanup()
  // has destroyed it.
  LocalStore* _store = nullptr;
  StepClock* _clock = nullptr;

  SqliteFixture raw() { return _fixture->raw(); }
  // A clean local row as the server last sent it.
  void cleanRow(const QString& id, const QString& updatedAt, const QStringList& tags = {}) {
    // The body "local" tells this row from the "server" ones merged later. Passing true for force
    // skips the comparison of times, so the row is written even when updatedAt is older than the
    // stored one or is no date at all.
    Note note = serverNote(id, updatedAt, QStringLiteral("local"));
    note.tags = tags;
    _store->mergeRemoteNotesBatch({note}, true);
  }
  QString bodyOf(const QString& id) {
    const auto note = _store->getNote(id);
    return note ? note->body.value_or(QString()) : QStringLiteral("<none>");
  }

 private slots:
  void init() {
    _fixture = std::make_unique<StoreFixture>();
    _store = _fixture->store.get();
    _clock = &_fixture->clock;
  }
  void cleanup() { _fixture.reset(); }

  void notePayloads() {
    const Note plain = _store->upsertNoteLocal(QStringLiteral("plain"), {"a", "B"});
    // A position given at creation fills both lat/lon and created_lat/created_lon, which the last
    // two checks of this test rely on.
    const Note task = _store->upsertNoteLocal(QStringLiteral("task"), {}, {.lat = 1.5, .lon = 2.5});
    _store->setNoteTaskLocal(task.id, QStringLiteral("todo"), QStringLiteral("2025-03-01T00:00:00.000Z"));
    _store->setNotePinnedLocal(task.id, true);
    _store->setNotePublishedAtLocal(task.id, QStringLiteral("2025-02-01T00:00:00.000Z"));
    _store->deleteNoteLocal(plain.id);
    cleanRow(QStringLiteral("clean"), QStringLiteral("2025-01-01T00:00:00.000Z"));

    // Two payloads, not three: the clean row has nothing to send, while the deleted note is sent
    // so that the server learns of the deletion. The plain note comes first although its deletion
    // was the last local write, so the order does not follow the latest change.
    const auto payloads = _store->dirtyNotePayloads();
    QCOMPARE(payloads.size(), size_t(2));
    QCOMPARE(keysOf(payloads[0]),
             (QStringList{"id", "body", "body_json", "tags", "published_at", "pinned", "status", "due_at",
                          "reminder_at", "priority", "created_at", "updated_at", "deleted", "lat", "lon",
                          "location_at", "created_lat", "created_lon"}));
    // getNote still finds a note deleted locally. Its times are taken from there because the store
    // stamped them.
    const Note stored = *_store->getNote(plain.id);
    // Comparing the dumped text pins key order and value types: unset fields are sent as null, not
    // left out, flags as booleans, and body_json as an empty string.
    const Json expectedPlain{{"id", plain.id.toStdString()},
                             {"body", "plain"},
                             {"body_json", ""},
                             {"tags", {"a", "B"}},
                             {"published_at", nullptr},
                             {"pinned", false},
                             {"status", nullptr},
                             {"due_at", nullptr},
                             {"reminder_at", nullptr},
                             {"priority", 0},
                             {"created_at", stored.createdAtIso->toStdString()},
                             {"updated_at", stored.updatedAtIso->toStdString()},
                             {"deleted", true},
                             {"lat", nullptr},
                             {"lon", nullptr},
                             {"location_at", nullptr},
                             {"created_lat", nullptr},
                             {"created_lon", nullptr}};
    QCOMPARE(payloads[0].dump(), expectedPlain.dump());
    const Json& t = payloads[1];
    QCOMPARE(t["status"], Json("todo"));
    QCOMPARE(t["due_at"], Json("2025-03-01T00:00:00.000Z"));
    QCOMPARE(t["published_at"], Json("2025-02-01T00:00:00.000Z"));
    QCOMPARE(t["pinned"], Json(true));
    QCOMPARE(t["lat"], Json(1.5));
    QCOMPARE(t["created_lon"], Json(2.5));
  }

  void taskPayloadsAndClean() {
    // The rows are written with SQL to get one live dirty task, one deleted dirty task and one
    // clean task. The times are mere labels and have to come out unchanged.
    raw().exec("INSERT INTO tasks (id, body, tags, priority, completed, created_at, updated_at, dirty, deleted) VALUES "
               "('t1', 'do it', '[\"x\"]', 2, 1, 'c1', 'u1', 1, 0), ('t2', 'gone', '[]', 0, 0, 'c2', 'u2', 1, 1),"
               "('t3', 'clean', '[]', 0, 0, 'c3', 'u3', 0, 0)");
    const auto payloads = _store->dirtyTaskPayloads();
    QCOMPARE(payloads.size(), size_t(2));
    // The stored 1 for completed becomes true, whereas priority stays a number.
    QCOMPARE(payloads[0].dump(), std::string(R"({"id":"t1","body":"do it","tags":["x"],"priority":2,)"
                                             R"("completed":true,"created_at":"c1","updated_at":"u1","deleted":false})"));
    _store->markTasksClean(payloads);
    // Once the push is confirmed, t1 loses its mark and t2, a deletion the server now knows of,
    // leaves the table. t3 was not in the payloads and is untouched.
    QCOMPARE(raw().rows("SELECT id, dirty FROM tasks ORDER BY id"), (QList<QStringList>{{"t1", "0"}, {"t3", "0"}}));
  }

  void cleanMarksSurviveLaterEdits() {
    const QString edited = _store->upsertNoteLocal(QStringLiteral("edited"), {}).id;
    const QString untouched = _store->upsertNoteLocal(QStringLiteral("untouched"), {}).id;
    const QString removed = _store->upsertNoteLocal(QStringLiteral("removed"), {}).id;
    const QString removedThenRestored = _store->upsertNoteLocal(QStringLiteral("again"), {}).id;
    _store->deleteNoteLocal(removed);
    _store->deleteNoteLocal(removedThenRestored);
    // The payloads are a snapshot of four dirty notes. Two of them are changed before it is handed
    // back.
    const auto payloads = _store->dirtyNotePayloads();

    // Written while the push waits for its answer.
    _store->upsertNoteLocal(QStringLiteral("edited later"), {}, {.id = edited});
    _store->setNotePinnedLocal(removedThenRestored, true);
    _store->markNotesClean(payloads);

    // The note "removed" is erased, its deletion having been sent, and "untouched" is clean. The
    // two changed after the snapshot stay dirty, and the deleted one of them keeps its row, since
    // erasing it would lose the later change.
    QCOMPARE(raw().rows("SELECT body, dirty, deleted FROM notes ORDER BY body"),
             (QList<QStringList>{{"again", "1", "1"}, {"edited later", "1", "0"}, {"untouched", "0", "0"}}));
    QCOMPARE(_store->dirtyNotePayloads().size(), size_t(2));
    Q_UNUSED(untouched);
    // Payloads without the keys that identify a version clear nothing.
    _store->markNotesClean({Json{{"id", edited.toStdString()}}, Json::array(), Json{{"updated_at", 5}}});
    // An empty list is accepted and changes nothing.
    _store->markNotesClean({});
    QCOMPARE(_store->dirtyNotePayloads().size(), size_t(2));
  }

  // Two writes within one millisecond share their update time: the one that lands after
  // the payload was read still goes out with the next push, and a deletion that was
  // written over is not removed.
  void editInTheSameMillisecondStaysDirty() {
    const QDateTime instant(QDate(2025, 5, 1), QTime(8, 0), Qt::UTC);
    // With the clock frozen every write below gets the same updated_at, so that time alone cannot
    // tell a payload from a later edit.
    setClockForTesting([instant] { return instant; });
    const QString edited = _store->upsertNoteLocal(QStringLiteral("first"), {}).id;
    const QString deleted = _store->upsertNoteLocal(QStringLiteral("doomed"), {}).id;
    _store->deleteNoteLocal(deleted);
    const auto payloads = _store->dirtyNotePayloads();
    _store->upsertNoteLocal(QStringLiteral("second"), {}, {.id = edited});
    _store->setNotePinnedLocal(deleted, true);
    _store->markNotesClean(payloads);
    // Both rows were written after the snapshot, so both keep their marks, and the pin set on the
    // deleted note is stored.
    QCOMPARE(raw().rows("SELECT body, dirty, deleted, pinned FROM notes ORDER BY body"),
             (QList<QStringList>{{"doomed", "1", "1", "1"}, {"second", "1", "0", "0"}}));
    // Nothing written meanwhile: the same payloads clear the marks.
    _store->markNotesClean(_store->dirtyNotePayloads());
    // This time the payloads match the rows: the deleted note is erased and the other one becomes
    // clean.
    QCOMPARE(raw().rows("SELECT body, dirty FROM notes"), (QList<QStringList>{{"second", "0"}}));
  }

  // The cases spell out the merge rule. A missing row is written whatever the server time. A dirty
  // row is kept, even when forced, because its edit has not been sent. A clean row is replaced
  // when the server time is later, when forced, or when its own time cannot be parsed.
  void mergeRule_data() {
    QTest::addColumn<QString>("local");  // "none", "clean" or "dirty"
    QTest::addColumn<QString>("localTime");
    QTest::addColumn<QString>("serverTime");  // "<absent>" for no update time
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("written");
    const QString t1 = QStringLiteral("2025-01-01T10:00:00.000Z");
    const QString t2 = QStringLiteral("2025-01-01T10:00:00.001Z");
    // 11:00 at +01:00 is 10:00 UTC, the same instant as t1. Compared as text it would look later
    // and the row would be overwritten.
    const QString sameInstant = QStringLiteral("2025-01-01T11:00:00+01:00");
    QTest::newRow("no row") << "none" << "" << t1 << false << true;
    QTest::newRow("no row, no time") << "none" << "" << "<absent>" << false << true;
    QTest::newRow("clean, newer") << "clean" << t1 << t2 << false << true;
    QTest::newRow("clean, equal") << "clean" << t1 << t1 << false << false;
    QTest::newRow("clean, equal in another zone") << "clean" << t1 << sameInstant << false << false;
    QTest::newRow("clean, older") << "clean" << t2 << t1 << false << false;
    QTest::newRow("clean, older, forced") << "clean" << t2 << t1 << true << true;
    QTest::newRow("clean, equal, forced") << "clean" << t1 << t1 << true << true;
    // Without a usable server time nothing shows that the server copy is newer, so the clean row
    // stays unless forced.
    QTest::newRow("clean, no server time") << "clean" << t1 << "<absent>" << false << false;
    QTest::newRow("clean, server time unparsable") << "clean" << t1 << "yesterday" << false << false;
    QTest::newRow("clean, no server time, forced") << "clean" << t1 << "<absent>" << true << true;
    QTest::newRow("clean, local time unparsable") << "clean" << "garbage" << t1 << false << true;
    QTest::newRow("dirty, newer") << "dirty" << t1 << t2 << false << false;
    // Force overrides the comparison of times but not the dirty mark.
    QTest::newRow("dirty, newer, forced") << "dirty" << t1 << t2 << true << false;
    QTest::newRow("dirty, local time unparsable") << "dirty" << "garbage" << t2 << false << false;
  }
  void mergeRule() {
    QFETCH(QString, local);
    QFETCH(QString, localTime);
    QFETCH(QString, serverTime);
    QFETCH(bool, force);
    QFETCH(bool, written);
    const QString id = QStringLiteral("n1");
    if (local != QLatin1String("none")) {
      cleanRow(id, localTime);
      // SQL sets the exact time text and the mark, because a local edit through the store would
      // stamp a time of its own.
      raw().exec(qPrintable(QStringLiteral("UPDATE notes SET updated_at = '%1', dirty = %2")
                                .arg(localTime)
                                .arg(local == QLatin1String("dirty") ? 1 : 0)));
    }
    const auto time = serverTime == QLatin1String("<absent>") ? std::nullopt : std::optional<QString>(serverTime);
    // The server note has the same id but another body, so the body read back shows which side
    // won.
    _store->mergeRemoteNotesBatch({serverNote(id, time)}, force);
    QCOMPARE(bodyOf(id), written ? QStringLiteral("server") : QStringLiteral("local"));
    if (written)
      QCOMPARE(raw().rows("SELECT dirty, deleted FROM notes"), (QList<QStringList>{{"0", "0"}}));
  }

  void mergeWritesWholeRow() {
    // Taken before the merge, as a lower bound for the time the store stamps on the note that has
    // none.
    const QString before = _clock->peekIso();
    Note note = serverNote(QStringLiteral("s1"), std::nullopt);
    note.slug = QStringLiteral("slug");
    note.tags = {"x", "Y/z"};
    note.published = false;
    note.publishedAt = QStringLiteral("2025-01-05T00:00:00.000Z");
    note.status = QStringLiteral("waiting");
    note.priority = 4;
    note.lat = 1.0;
    note.lon = 2.0;
    note.createdLat = 3.0;
    note.createdLon = 4.0;
    Note other = serverNote(QStringLiteral("s2"), QStringLiteral("2025-01-09T00:00:00.000Z"));
    other.createdAtIso = QStringLiteral("2024-12-01T00:00:00.000Z");
    // Has an update time but no creation time, so the update time has to serve for both.
    Note noCreated = serverNote(QStringLiteral("s3"), QStringLiteral("2025-01-09T00:00:00.000Z"));
    _store->mergeRemoteNotesBatch({note, other, noCreated});

    const Note s1 = *_store->getNote(QStringLiteral("s1"));
    QVERIFY(s1.published);  // published_at wins over the flag
    QCOMPARE(s1.slug, QStringLiteral("slug"));
    QCOMPARE(s1.tags, (QStringList{"x", "Y/z"}));
    QCOMPARE(*s1.status, QStringLiteral("waiting"));
    QCOMPARE(s1.priority, 4);
    QCOMPARE(*s1.createdLon, 4.0);
    QCOMPARE(*s1.bodyJson, QString());
    // Plain string comparison works here because ISO times of one format and zone sort in time
    // order.
    QVERIFY(*s1.updatedAtIso >= before);  // now, for want of a server time
    QCOMPARE(*s1.createdAtIso, *s1.updatedAtIso);
    QCOMPARE(*_store->getNote(QStringLiteral("s2"))->createdAtIso, QStringLiteral("2024-12-01T00:00:00.000Z"));
    QCOMPARE(*_store->getNote(QStringLiteral("s3"))->createdAtIso, QStringLiteral("2025-01-09T00:00:00.000Z"));
    // Merged rows arrive clean. Otherwise the next push would send the server its own data back.
    QVERIFY(_store->dirtyNotePayloads().empty());

    // A later copy of a note in the same batch is weighed against the one just written.
    _store->mergeRemoteNotesBatch({serverNote(QStringLiteral("d"), QStringLiteral("2025-01-02T00:00:00.000Z"), "new"),
                                   serverNote(QStringLiteral("d"), QStringLiteral("2025-01-01T00:00:00.000Z"), "old")});
    // The second entry is a day older than the first, so it is dropped. Weighed against the table
    // as it was before the batch, both would count as new and "old" would win.
    QCOMPARE(bodyOf(QStringLiteral("d")), QStringLiteral("new"));
    _store->mergeRemoteNotesBatch({});
  }

  void failedBatchCommitsNothing() {
    // The trigger makes the insert of "bad" fail. As it is second in the batch, "good" has been
    // handled by then and must be undone.
    raw().exec("CREATE TRIGGER refuse BEFORE INSERT ON notes WHEN NEW.id = 'bad' BEGIN SELECT RAISE(ABORT, 'no'); END");
    QVERIFY_THROWS_EXCEPTION(StoreError, _store->mergeRemoteNotesBatch({serverNote(QStringLiteral("good"), std::nullopt),
                                                                        serverNote(QStringLiteral("bad"), std::nullopt)}));
    QVERIFY(!_store->getNote(QStringLiteral("good")));
    // The store stays usable after the rolled-back batch.
    _store->mergeRemoteNotesBatch({serverNote(QStringLiteral("good"), std::nullopt)});
    QVERIFY(_store->getNote(QStringLiteral("good")));
  }

  // A deletion reported by the server removes a clean row and spares dirty ones, so neither an
  // unsent edit nor an unsent deletion is lost. An id the store does not know is passed over
  // without an error.
  void remoteDeletions() {
    cleanRow(QStringLiteral("clean"), QStringLiteral("2025-01-01T00:00:00.000Z"));
    const QString edited = _store->upsertNoteLocal(QStringLiteral("unpushed"), {}).id;
    const QString deletedHere = _store->upsertNoteLocal(QStringLiteral("deleted here"), {}).id;
    _store->deleteNoteLocal(deletedHere);
    // The pull passes its own time, later than every local edit: the dirty rows still stay.
    _store->mergeRemoteNotesDeleteBatch({QStringLiteral("clean"), edited, deletedHere, QStringLiteral("unknown")},
                                        QStringLiteral("2030-01-01T00:00:00.000Z"));
    // The clean row is gone entirely, unlike the note deleted locally, which can still be read
    // until its deletion has been pushed.
    QVERIFY(!_store->getNote(QStringLiteral("clean")));
    QCOMPARE(bodyOf(edited), QStringLiteral("unpushed"));
    QVERIFY(_store->getNote(deletedHere));
    QCOMPARE(_store->dirtyNotePayloads().size(), size_t(2));
    _store->mergeRemoteNotesDeleteBatch({}, QString());
  }

  void mirrorRows() {
    // Entries with a numeric id, with a numeric name or that are no object are skipped one by one,
    // and the rest of the batch is still stored. An entry with just an id is valid and gets empty
    // texts, no parent and a count of 0.
    _store->upsertTagsBatch({tagJson("t1", "work", "root"), Json{{"id", 5}, {"path", "skipped"}},
                             Json{{"id", "t2"}, {"path", "bad"}, {"name", 3}}, Json{{"id", "t3"}}, Json("not a map")});
    QCOMPARE(raw().rows("SELECT id, parent_id, name, path, note_count, pinned FROM tags ORDER BY id"),
             (QList<QStringList>{{"t1", "root", "n", "work", "2", "1"}, {"t3", "NULL", "", "", "0", "0"}}));
    QCOMPARE(_store->tagMirrorCount(), 2);
    QCOMPARE(*_store->tagIdForPath(QStringLiteral("work")), QStringLiteral("t1"));
  }

  // The mirror holds the old path of a tag id, so a new path for the same id is a rename. Note
  // tags equal to the old path or below it are rewritten regardless of case: with Work becoming
  // Job, "work/Plans" turns into "Job/Plans". The notes stay as clean or dirty as they were, since
  // the server made this change itself.
  void serverRenameRewritesNotesQuietly() {
    _store->upsertTagsBatch({tagJson("t1", "Work")});
    const QString live = _store->upsertNoteLocal(QStringLiteral("live"), {"work/Plans", "home"}).id;
    // The rename turns "WORK" into a tag the note already has, so the two have to merge into a
    // single "Job".
    const QString merged = _store->upsertNoteLocal(QStringLiteral("merged"), {"Job", "WORK"}).id;
    const QString gone = _store->upsertNoteLocal(QStringLiteral("gone"), {"work"}).id;
    _store->deleteNoteLocal(gone);
    cleanRow(QStringLiteral("clean"), QStringLiteral("2025-01-01T00:00:00.000Z"), {"Work"});
    // Taken before the rename, to show afterwards that neither the marks nor the update times
    // moved.
    const auto before = raw().rows("SELECT id, dirty, updated_at FROM notes ORDER BY id");

    _store->upsertTagsBatch({tagJson("t1", "Job")});
    QCOMPARE(_store->getNote(live)->tags, (QStringList{"Job/Plans", "home"}));
    QCOMPARE(_store->getNote(merged)->tags, QStringList{"Job"});
    QCOMPARE(_store->getNote(gone)->tags, QStringList{"Job"});
    QCOMPARE(_store->getNote(QStringLiteral("clean"))->tags, QStringList{"Job"});
    QCOMPARE(raw().rows("SELECT id, dirty, updated_at FROM notes ORDER BY id"), before);

    // An entry without a path renames nothing.
    _store->upsertTagsBatch({tagJson("t1", nullptr)});
    QCOMPARE(_store->getNote(live)->tags, (QStringList{"Job/Plans", "home"}));
    // A full replacement renames nothing either.
    _store->replaceTagMirror({tagJson("t1", "Fresh"), tagJson("t9", "other")});
    QCOMPARE(_store->getNote(live)->tags, (QStringList{"Job/Plans", "home"}));
    QCOMPARE(_store->tagMirrorCount(), 2);
    // An empty replacement is a valid full state and clears the mirror.
    _store->replaceTagMirror({});
    QCOMPARE(_store->tagMirrorCount(), 0);
  }

  // Deleting a tag in the mirror also takes it and the tags below it off the notes, without
  // marking them dirty. "Work/a" goes because it lies under "work", while "workshop" merely begins
  // with the same letters and stays.
  void serverDeletionRemovesTagsQuietly() {
    _store->upsertTagsBatch({tagJson("t1", "work"), tagJson("t2", "home")});
    const QString id = _store->upsertNoteLocal(QStringLiteral("x"), {"Work/a", "home", "workshop"}).id;
    const auto before = raw().rows("SELECT dirty, updated_at FROM notes");
    // The id "missing" has no row in the mirror and does not stop the other deletion.
    _store->deleteTagsFromMirror({QStringLiteral("t1"), QStringLiteral("missing")});
    QCOMPARE(_store->getNote(id)->tags, (QStringList{"home", "workshop"}));
    QCOMPARE(raw().rows("SELECT dirty, updated_at FROM notes"), before);
    QCOMPARE(_store->tagMirrorCount(), 1);
    _store->deleteTagsFromMirror({});
  }

  void removeMirrorByPath() {
    _store->upsertTagsBatch({tagJson("a", "Work"), tagJson("b", "work/Plans"), tagJson("c", "workshop"),
                             tagJson("d", "home")});
    // The path and those below it match regardless of case, and the ids of the removed rows are
    // returned. "workshop" stays, since a match has to end at a slash or at the end of the path.
    QCOMPARE(_store->removeTagMirrorByPath(QStringLiteral("WORK")), (QStringList{"a", "b"}));
    QCOMPARE(raw().rows("SELECT id FROM tags ORDER BY id"), (QList<QStringList>{{"c"}, {"d"}}));
    QCOMPARE(_store->removeTagMirrorByPath(QStringLiteral("none")), QStringList{});
  }

  // Cursor and last sync time are stored per server address, so progress with one server says
  // nothing about another.
  void meta() {
    const QString a = QStringLiteral("https://a.example");
    const QString b = QStringLiteral("https://b.example");
    QCOMPARE(_store->getCursor(a), 0);
    _store->setCursor(a, 17);
    QCOMPARE(_store->getCursor(a), 17);
    QCOMPARE(_store->getCursor(b), 0);
    // A stored cursor that is not a number reads as 0, the same as one never set, instead of
    // raising an error.
    raw().exec("UPDATE meta SET value = 'x17' WHERE key = 'cursor::https://a.example'");
    QCOMPARE(_store->getCursor(a), 0);
    // Unlike the cursor, the sync time has no default and is absent until it is set.
    QVERIFY(!_store->getLastSyncedAt(a));
    _store->setLastSyncedAt(a, QStringLiteral("2025-01-01T00:00:00.000Z"));
    QCOMPARE(*_store->getLastSyncedAt(a), QStringLiteral("2025-01-01T00:00:00.000Z"));
    QVERIFY(!_store->getLastSyncedAt(b));
  }
};

QTEST_GUILESS_MAIN(TestLocalStoreSync)
#include "tst_local_store_sync.moc"
