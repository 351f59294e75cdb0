/*
 * Checks the SQLite file behind LocalStore: database files are created, damaged or rewound to an
 * old version in a temporary folder, opened through LocalStore::open and then read back over a
 * separate raw connection. One store is open at a time, so opening another file name closes the
 * previous one, and the tests do this to release a file before they change it by hand. The upgrade
 * tests write an old layout and its user_version first, close that connection, then open the store
 * and expect version 7. TemporaryLibraryDir has to exist before the first open, because the store
 * resolves its file names inside that folder.
 */
#include <QtTest>

#include "support/file_mode.h"
#include "app/data/local_store.h"
#include "app/data/store_error.h"
#include "support/library_dir.h"
#include "support/sqlite_fixture.h"
#include "support/test_wait.h"

// The version-1 notes table: the later versions add their columns to it.
static const char* kVersion1 =
    "CREATE TABLE notes (id TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT '', slug TEXT NOT NULL DEFAULT '', "
    "body TEXT NOT NULL DEFAULT '', tags TEXT NOT NULL DEFAULT '[]', published INTEGER NOT NULL DEFAULT 0, "
    "published_at TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, dirty INTEGER NOT NULL DEFAULT 0, "
    "deleted INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE tasks (id TEXT PRIMARY KEY, title TEXT NOT NULL DEFAULT '', body TEXT NOT NULL DEFAULT '', "
    "tags TEXT NOT NULL DEFAULT '[]', priority INTEGER NOT NULL DEFAULT 0, completed INTEGER NOT NULL DEFAULT 0, "
    "completed_at TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL, dirty INTEGER NOT NULL DEFAULT 0, "
    "deleted INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);";

static QStringList columnNames(SqliteFixture& db, const char* table) {
  QStringList names;
  for (const QStringList& row : db.rows(qPrintable(QStringLiteral("PRAGMA table_info(%1)").arg(table))))
    names.append(row.at(1));
  return names;
}

// The tests share no state: each one declares its own TemporaryLibraryDir first, so it is
// destroyed last, after the store handles and connections declared below it.
class TestLocalStoreSchema : public QObject {
  Q_OBJECT
 private slots:
  void freshSchema_data() {
    QTest::addColumn<QString>("table");
    // name|type|notnull|default|pk for each column, in order.
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("notes") << "notes"
                           << QStringList{"id|TEXT|0|NULL|1",
                                          "title|TEXT|1|''|0",
                                          "slug|TEXT|1|''|0",
                                          "body|TEXT|1|''|0",
                                          "body_json|TEXT|1|''|0",
                                          "tags|TEXT|1|'[]'|0",
                                          "published|INTEGER|1|0|0",
                                          "published_at|TEXT|0|NULL|0",
                                          "pinned|INTEGER|1|0|0",
                                          "status|TEXT|0|NULL|0",
                                          "due_at|TEXT|0|NULL|0",
                                          "reminder_at|TEXT|0|NULL|0",
                                          "priority|INTEGER|1|0|0",
                                          "lat|REAL|0|NULL|0",
                                          "lon|REAL|0|NULL|0",
                                          "location_at|TEXT|0|NULL|0",
                                          "created_lat|REAL|0|NULL|0",
                                          "created_lon|REAL|0|NULL|0",
                                          "created_at|TEXT|1|NULL|0",
                                          "updated_at|TEXT|1|NULL|0",
                                          "dirty|INTEGER|1|0|0",
                                          "deleted|INTEGER|1|0|0"};
    QTest::newRow("tasks") << "tasks"
                           << QStringList{"id|TEXT|0|NULL|1",          "title|TEXT|1|''|0",
                                          "body|TEXT|1|''|0",          "tags|TEXT|1|'[]'|0",
                                          "priority|INTEGER|1|0|0",    "completed|INTEGER|1|0|0",
                                          "completed_at|TEXT|0|NULL|0", "created_at|TEXT|1|NULL|0",
                                          "updated_at|TEXT|1|NULL|0",  "dirty|INTEGER|1|0|0",
                                          "deleted|INTEGER|1|0|0"};
    QTest::newRow("meta") << "meta" << QStringList{"key|TEXT|0|NULL|1", "value|TEXT|1|NULL|0"};
    QTest::newRow("tags") << "tags"
                          << QStringList{"id|TEXT|0|NULL|1",     "parent_id|TEXT|0|NULL|0",
                                         "name|TEXT|1|''|0",     "path|TEXT|1|''|0",
                                         "note_count|INTEGER|1|0|0", "pinned|INTEGER|1|0|0"};
  }
  void freshSchema() {
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    TemporaryLibraryDir dir;
    // The handle is not kept, since the checks read what the open wrote to the file.
    LocalStore::open();
    SqliteFixture db(dir.filePath(QStringLiteral("corvel.db")));
    QStringList actual;
    // mid(1) drops the column number, so a row 0, id, TEXT, 0, NULL, 1 becomes "id|TEXT|0|NULL|1".
    for (const QStringList& row : db.rows(qPrintable(QStringLiteral("PRAGMA table_info(%1)").arg(table))))
      actual.append(row.mid(1).join(u'|'));
    QCOMPARE(actual, columns);
    QCOMPARE(db.value("PRAGMA user_version"), QStringLiteral("7"));
    // WAL mode is recorded in the database file itself, so this second connection sees it without
    // setting it.
    QCOMPARE(db.value("PRAGMA journal_mode"), QStringLiteral("wal"));
    // sqlite_master keeps the text of the statement, so the indexed table and column are checked
    // along with the name.
    QCOMPARE(db.value("SELECT sql FROM sqlite_master WHERE name = 'idx_tags_path'"),
             QStringLiteral("CREATE INDEX idx_tags_path ON tags(path)"));
  }

  void openSameAndOtherFiles() {
    TemporaryLibraryDir dir;
    auto a = LocalStore::open(QStringLiteral("a.db"));
    QCOMPARE(a->dbFile(), QStringLiteral("a.db"));
    // The name that is already open yields the same object, not a second connection.
    QCOMPARE(LocalStore::open(QStringLiteral("a.db")).get(), a.get());
    a->upsertNoteLocal(QStringLiteral("in a"), {});

    auto b = LocalStore::open(QStringLiteral("b.db"));
    // The old handle outlives its store: it can still be asked isOpen(), but reading through it
    // raises StoreError instead of quietly reading b.db.
    QVERIFY(!a->isOpen());
    QVERIFY_THROWS_EXCEPTION(StoreError, a->listNotes());
    QVERIFY(b->listNotes().isEmpty());

    // Going back creates a new object and leaves the old handle closed. The note written before
    // the switch comes from the file.
    auto again = LocalStore::open(QStringLiteral("a.db"));
    QVERIFY(again.get() != a.get());
    QVERIFY(!b->isOpen());
    QCOMPARE(again->listNotes().size(), 1);
  }

  void badNamesAreErrorsAndJunkIsSetAside() {
    TemporaryLibraryDir dir;
    auto a = LocalStore::open(QStringLiteral("a.db"));
    // Both a name that leads out of the library folder and an empty one are refused with
    // StoreError.
    QVERIFY_THROWS_EXCEPTION(StoreError, LocalStore::open(QStringLiteral("../escape.db")));
    QVERIFY_THROWS_EXCEPTION(StoreError, LocalStore::open(QString()));
    QFile junk(dir.filePath(QStringLiteral("b.db")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The bytes lack the header every SQLite database starts with, so SQLite refuses the file as a
    // whole. Damage further inside takes the other path, tested below.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // A file that is no database is kept aside, whole, and an empty one takes its place.
    auto b = LocalStore::open(QStringLiteral("b.db"));
    QVERIFY(!a->isOpen());
    QVERIFY(b->isOpen());
    QVERIFY(b->listNotes().isEmpty());
    // No waiting here: this damage is already known when open() returns, because the file had to
    // be replaced before it could be used.
    QVERIFY(b->damageChecked());
    QVERIFY(b->damage() && b->damage()->replaced);
    // This is SQLite's own message for a file without a valid header.
    QCOMPARE(b->damage()->problem, QStringLiteral("file is not a database"));
    QFile kept(b->damage()->copy);
    QVERIFY(kept.fileName().startsWith(dir.filePath(QStringLiteral("b.db.damaged-"))));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray(4096, 'x'));
    // The replacement has its tables and takes writes at once.
    b->upsertNoteLocal(QStringLiteral("# New"), {});
    QCOMPARE(b->listNotes().size(), 1);
    QVERIFY(LocalStore::open(QStringLiteral("a.db"))->isOpen());
  }

  // Overwritten pages are found by the check after opening (on a worker thread, the
  // finding handed to the opening thread): the store opens, says what is wrong, and a copy
  // of the damaged file (with its log) stays beside it.
  void damagedFilesAreFoundAndCopied() {
    TemporaryLibraryDir dir;
    {
      auto store = LocalStore::open(QStringLiteral("a.db"));
      // 40 bodies of more than 300 characters come to over 12,000 bytes, so the file has content
      // well past its first page.
      for (int i = 0; i < 40; ++i) store->upsertNoteLocal(QStringLiteral("note %1 ").arg(i) + QString(300, 'x'), {});
      // The result arrives through the event loop, which QTRY_VERIFY keeps running while it waits.
      // A plain QVERIFY could run before the check is done.
      QTRY_VERIFY(store->damageChecked());
      QVERIFY(!store->damage());
    }
    // Switching files closes a.db. Without it the next open would return the store already open
    // and check nothing anew.
    LocalStore::open(QStringLiteral("other.db"));
    {
      auto sound = LocalStore::open(QStringLiteral("a.db"));
      QTRY_VERIFY(sound->damageChecked());
      QVERIFY(!sound->damage());  // a sound file stays quiet
    }
    // a.db must be closed again before its bytes are overwritten from outside.
    LocalStore::open(QStringLiteral("other.db"));
    QFile file(dir.filePath(QStringLiteral("a.db")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Starting at byte 4096 spares the header, so the file still opens as a database. The write
    // covers bytes 4096 to 12287.
    file.seek(4096);
    file.write(QByteArray(2 * 4096, '\xA5'));
    file.close();

    auto store = LocalStore::open(QStringLiteral("a.db"));
    QVERIFY(store->isOpen());
    bool told = false;
    QObject context;
    // The callback is registered after open() has returned and still has to be called, whether or
    // not the check has finished by then.
    store->whenDamageChecked(&context, [&] { told = true; });
    QTRY_VERIFY(told);
    QVERIFY(store->damageChecked());
    QVERIFY(store->damage());
    QVERIFY(!store->damage()->problem.isEmpty());
    const QString copy = store->damage()->copy;
    QVERIFY(copy.startsWith(dir.filePath(QStringLiteral("a.db.damaged-"))));
    QFile kept(copy);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Reopening starts at byte 0 and reads the file as it stands after the store opened it, so the
    // comparison shows the copy matches it byte for byte.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll() == file.readAll());
  }

  // Only the owner may read the library, whatever the umask; files and a folder left
  // open by an earlier version are tightened when opened.
  void filesAreTheOwnersAlone() {
    TemporaryLibraryDir dir;
    // With a umask of 0 nothing is masked out, so the 0600 and 0700 below must come from the
    // store. The umask belongs to the whole process, hence the restore at the end.
    const mode_t previous = umask(0);
    auto store = LocalStore::open(QStringLiteral("a.db"));
    store->upsertNoteLocal(QStringLiteral("x"), {});
    QCOMPARE(fileMode(LocalStore::documentsDirectory()), 0700);
    // The note written above ensures that the -wal and -shm files exist.
    for (const char* suffix : {"", "-wal", "-shm"}) QCOMPARE(fileMode(dir.filePath(QStringLiteral("a.db") + suffix)), 0600);

    // Closes a.db, so that the open after the chmod calls is a real one and gets to tighten the
    // modes.
    LocalStore::open(QStringLiteral("other.db"));
    ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("a.db"))).constData(), 0644);
    ::chmod(QFile::encodeName(LocalStore::documentsDirectory()).constData(), 0755);
    LocalStore::open(QStringLiteral("a.db"));
    QCOMPARE(fileMode(dir.filePath(QStringLiteral("a.db"))), 0600);
    QCOMPARE(fileMode(LocalStore::documentsDirectory()), 0700);
    umask(previous);
  }

  void upgradeFromVersion1() {
    TemporaryLibraryDir dir;
    const QString path = dir.filePath(QStringLiteral("corvel.db"));
    {
      // The raw connection lives in its own block so that it is closed before the store opens and
      // upgrades the file.
      SqliteFixture db(path);
      db.exec(kVersion1);
      db.exec("INSERT INTO notes (id, title, body, tags, created_at, updated_at) "
              "VALUES ('n1', 'Old', 'Old body', '[\"a\"]', '2020-01-01T00:00:00.000Z', '2020-01-01T00:00:00.000Z');"
              "PRAGMA user_version = 1");
    }
    auto store = LocalStore::open();
    SqliteFixture db(path);
    // ALTER TABLE appends columns, so the upgraded table lists the version-1 columns first and the
    // rest in upgrade order, with pinned ahead of body_json. A new file has another order, so SQL
    // on notes has to name its columns.
    QCOMPARE(columnNames(db, "notes"),
             (QStringList{"id", "title", "slug", "body", "tags", "published", "published_at", "created_at",
                          "updated_at", "dirty", "deleted", "pinned", "body_json", "status", "due_at",
                          "reminder_at", "priority", "lat", "lon", "location_at", "created_lat", "created_lon"}));
    QCOMPARE(columnNames(db, "tags"), (QStringList{"id", "parent_id", "name", "path", "note_count", "pinned"}));
    QCOMPARE(db.value("SELECT name FROM sqlite_master WHERE name = 'idx_tags_path'"), QStringLiteral("idx_tags_path"));
    QCOMPARE(db.value("PRAGMA user_version"), QStringLiteral("7"));
    const auto note = store->getNote(QStringLiteral("n1"));
    QVERIFY(note);
    QCOMPARE(note->title, QStringLiteral("Old"));
    QCOMPARE(note->tags, QStringList{"a"});
    // The added columns that allow NULL read as absent on the old row, and pinned takes its
    // default of 0.
    QVERIFY(!note->pinned && !note->status && !note->lat && !note->createdLat);
    // body_json is NOT NULL with an empty default, so it is present but empty, not absent.
    QCOMPARE(*note->bodyJson, QString());
  }

  // The step to version 7 fills created_lat and created_lon from lat and lon where both are set.
  // The row with 52.5 and 13.4 gets the pair, while the one with just a latitude of 1.0 gets
  // neither value, so no half position arises.
  void upgradeFromVersion6CopiesPositions() {
    TemporaryLibraryDir dir;
    const QString path = dir.filePath(QStringLiteral("corvel.db"));
    {
      SqliteFixture db(path);
      db.exec(kVersion1);
      db.exec("ALTER TABLE notes ADD COLUMN pinned INTEGER NOT NULL DEFAULT 0;"
              "CREATE TABLE tags (id TEXT PRIMARY KEY, parent_id TEXT, name TEXT NOT NULL DEFAULT '', "
              "path TEXT NOT NULL DEFAULT '', note_count INTEGER NOT NULL DEFAULT 0, "
              "pinned INTEGER NOT NULL DEFAULT 0);"
              "CREATE INDEX idx_tags_path ON tags(path);"
              "ALTER TABLE notes ADD COLUMN body_json TEXT NOT NULL DEFAULT '';"
              "ALTER TABLE notes ADD COLUMN status TEXT; ALTER TABLE notes ADD COLUMN due_at TEXT;"
              "ALTER TABLE notes ADD COLUMN reminder_at TEXT;"
              "ALTER TABLE notes ADD COLUMN priority INTEGER NOT NULL DEFAULT 0;"
              "ALTER TABLE notes ADD COLUMN lat REAL; ALTER TABLE notes ADD COLUMN lon REAL;"
              "ALTER TABLE notes ADD COLUMN location_at TEXT;"
              "INSERT INTO notes (id, created_at, updated_at, lat, lon) VALUES ('here', 'x', 'x', 52.5, 13.4);"
              "INSERT INTO notes (id, created_at, updated_at, lat) VALUES ('half', 'x', 'x', 1.0);"
              "INSERT INTO notes (id, created_at, updated_at) VALUES ('nowhere', 'x', 'x');"
              "PRAGMA user_version = 6");
    }
    LocalStore::open();
    SqliteFixture db(path);
    QCOMPARE(db.rows("SELECT id, created_lat, created_lon FROM notes ORDER BY id"),
             (QList<QStringList>{{"half", "NULL", "NULL"}, {"here", "52.5", "13.4"}, {"nowhere", "NULL", "NULL"}}));
    QCOMPARE(db.value("PRAGMA user_version"), QStringLiteral("7"));
  }

  // A file numbered above 7 is opened, read and written as usual, and its 9 is left alone.
  // Lowering it would make a program that knows version 9 repeat upgrade steps on tables that
  // already have them.
  void laterVersionKeepsItsNumber() {
    TemporaryLibraryDir dir;
    const QString path = dir.filePath(QStringLiteral("corvel.db"));
    {
      auto store = LocalStore::open();
      store->upsertNoteLocal(QStringLiteral("kept"), {});
      LocalStore::deleteDatabaseFile(QStringLiteral("a.db"));  // not the open one: it stays open
      QVERIFY(store->isOpen());
    }
    LocalStore::open(QStringLiteral("a.db"));  // closes corvel.db
    // The temporary connection closes at the end of the statement, so the number is in the file
    // before the store opens it.
    SqliteFixture(path).exec("PRAGMA user_version = 9");
    auto store = LocalStore::open();
    QCOMPARE(store->listNotes().size(), 1);
    store->upsertNoteLocal(QStringLiteral("more"), {});
    QCOMPARE(SqliteFixture(path).value("PRAGMA user_version"), QStringLiteral("9"));
  }

  void deleteDatabaseFile() {
    TemporaryLibraryDir dir;
    auto store = LocalStore::open(QStringLiteral("a.db"));
    store->upsertNoteLocal(QStringLiteral("x"), {});
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("a.db-wal"))));
    // A database in WAL mode keeps no rollback journal, so one is made by hand to see that it is
    // deleted as well.
    QFile journal(dir.filePath(QStringLiteral("a.db-journal")));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.close();

    LocalStore::deleteDatabaseFile(QStringLiteral("a.db"));
    // Deleting the open file also closes its store, so the handle held here turns stale.
    QVERIFY(!store->isOpen());
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
      QVERIFY2(!QFile::exists(dir.filePath(QStringLiteral("a.db") + QLatin1String(suffix))), suffix);

    // Only the main file, no companions: deletes what exists and raises nothing.
    QFile lone(dir.filePath(QStringLiteral("b.db")));
    QVERIFY(lone.open(QIODevice::WriteOnly));
    lone.close();
    LocalStore::deleteDatabaseFile(QStringLiteral("b.db"));
    QVERIFY(!lone.exists());
    // By now the file is gone, and deleting a missing one is no error either.
    LocalStore::deleteDatabaseFile(QStringLiteral("b.db"));
  }
};

// The guiless main supplies a QCoreApplication, whose event loop the waits above need, and
// requires no display.
QTEST_GUILESS_MAIN(TestLocalStoreSchema)
#include "tst_local_store_schema.moc"
