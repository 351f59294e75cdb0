// The saves the store refused: kept in a private recovery file beside the library, and
// written back at the next start into their note, or as a new note when writing into it
// would lose a text (the note gone, or changed since).
#include <QFile>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/state/unsaved_notes.h"
#include "support/file_mode.h"
#include "support/store_fixture.h"

// Each test keeps saves through an UnsavedNotes in an inner block, so the object is gone before
// the recovery file is read again, as at a new start of the program. Only the file carries the
// texts across.
class TestUnsavedNotes : public QObject {
  Q_OBJECT

  std::unique_ptr<StoreFixture> fx;

  // Sorted, so that the comparison does not depend on the order in which the store lists the
  // notes.
  QStringList liveBodies() {
    QStringList out;
    for (const Note& note : fx->store->listNotes()) out << note.body.value_or(QString());
    out.sort();
    return out;
  }

 private slots:
  void init() { fx = std::make_unique<StoreFixture>(); }
  void cleanup() { fx.reset(); }

  void keptSavesLiveInAPrivateFileUntilStored() {
    const QString file = UnsavedNotes::recoveryPath(fx->store->filePath());
    {
      UnsavedNotes kept(fx->store->filePath());
      QVERIFY(kept.isEmpty());
      kept.keep({QStringLiteral("note:a"), QStringLiteral("a"), QStringLiteral("first"), {}, QStringLiteral("base")});
      // The key is the same, so this replaces the text but not the base: the base must stay the
      // text the first edit started from, or a later restore could not tell whether the note has
      // changed.
      kept.keep({QStringLiteral("note:a"), QStringLiteral("a"), QStringLiteral("second"), {}, QStringLiteral("later")});
      kept.keep({QStringLiteral("new:3"), std::nullopt, QStringLiteral("fresh"), {QStringLiteral("t")}, QString()});
      QVERIFY(kept.inRecoveryFile());
      // 0600 means that only the owner may read or write the file.
      QCOMPARE(fileMode(file), 0600);
    }
    // Another run takes over what the file holds: the newest text, the first base.
    UnsavedNotes again(fx->store->filePath());
    QCOMPARE(again.entries().size(), 2);
    QCOMPARE(again.entry(QStringLiteral("note:a"))->markdown, QStringLiteral("second"));
    QCOMPARE(again.entry(QStringLiteral("note:a"))->baseMarkdown, QStringLiteral("base"));
    // A note never stored gets a key of its own: this run's new notes count from 1 again.
    QVERIFY(!again.entry(QStringLiteral("new:3")));
    // Its new key is not known here, so the entry is taken by position; note:a comes first.
    const UnsavedNotes::Entry earlier = again.entries().at(1);
    QVERIFY(!earlier.noteId);
    QCOMPARE(earlier.markdown, QStringLiteral("fresh"));
    QCOMPARE(earlier.tags, QStringList{QStringLiteral("t")});
    QVERIFY(again.drop(QStringLiteral("note:a")));
    // drop tells whether the key was held, so a second drop of it returns false.
    QVERIFY(!again.drop(QStringLiteral("note:a")));
    QVERIFY(QFile::exists(file));
    QVERIFY(again.drop(earlier.key));
    // The file goes with its last entry.
    QVERIFY(!QFile::exists(file));
  }

  void restoreWritesEachKeptSaveWithoutLosingAText_data() {
    QTest::addColumn<QString>("noteState");
    QTest::addColumn<int>("intoNotes");
    QTest::addColumn<int>("asNewNotes");
    QTest::addColumn<QStringList>("bodies");
    QTest::newRow("note as the edit found it") << "unchanged" << 1 << 0 << QStringList{"# Kept text"};
    QTest::newRow("note changed since") << "changed" << 0 << 1 << QStringList{"# Changed elsewhere", "# Kept text"};
    QTest::newRow("note deleted") << "deleted" << 0 << 1 << QStringList{"# Kept text"};
    // This save names no note, so the stored # Base stays untouched beside the new note.
    QTest::newRow("never stored") << "new" << 0 << 1 << QStringList{"# Base", "# Kept text"};
  }
  void restoreWritesEachKeptSaveWithoutLosingAText() {
    QFETCH(QString, noteState);
    QFETCH(int, intoNotes);
    QFETCH(int, asNewNotes);
    QFETCH(QStringList, bodies);
    const Note note = fx->store->upsertNoteLocal(QStringLiteral("# Base"), {});
    {
      // The save records # Base as its starting text. The store is changed only after it is kept,
      // so restore finds either that same text, another one, or no note.
      UnsavedNotes kept(fx->store->filePath());
      if (noteState == QLatin1String("new"))
        kept.keep({QStringLiteral("new:1"), std::nullopt, QStringLiteral("# Kept text"), {}, QString()});
      else
        kept.keep({QStringLiteral("note:") + note.id, note.id, QStringLiteral("# Kept text"), {}, QStringLiteral("# Base")});
    }
    LocalStore::UpsertOptions same;
    // With the id set, the upsert writes into the existing note instead of adding one.
    same.id = note.id;
    if (noteState == QLatin1String("changed")) fx->store->upsertNoteLocal(QStringLiteral("# Changed elsewhere"), {}, same);
    if (noteState == QLatin1String("deleted")) fx->store->deleteNoteLocal(note.id);

    const UnsavedNotes::Restored restored = UnsavedNotes::restore(*fx->store);
    QCOMPARE(restored.intoNotes, intoNotes);
    QCOMPARE(restored.asNewNotes, asNewNotes);
    QCOMPARE(liveBodies(), bodies);
    if (noteState == QLatin1String("unchanged"))
      QCOMPARE(fx->store->getNote(note.id)->body, std::optional<QString>(QStringLiteral("# Kept text")));
    QVERIFY(!QFile::exists(UnsavedNotes::recoveryPath(fx->store->filePath())));
    // Nothing is written twice.
    QCOMPARE(UnsavedNotes::restore(*fx->store).intoNotes + UnsavedNotes::restore(*fx->store).asNewNotes, 0);
  }

  void aLibraryStillLockedKeepsTheFile() {
    {
      UnsavedNotes kept(fx->store->filePath());
      kept.keep({QStringLiteral("new:1"), std::nullopt, QStringLiteral("# Waiting"), {}, QString()});
    }
    SqliteFixture other = fx->raw();
    // The exclusive transaction on a second connection keeps the store from writing. restore then
    // counts nothing and must leave the file in place, because it holds the only copy of the text.
    other.exec("BEGIN EXCLUSIVE");
    const UnsavedNotes::Restored locked = UnsavedNotes::restore(*fx->store);
    QCOMPARE(locked.intoNotes + locked.asNewNotes, 0);
    other.exec("COMMIT");
    // Looked at before the next restore, which takes the entry out of the file.
    QCOMPARE(UnsavedNotes(fx->store->filePath()).entries().size(), 1);
    QCOMPARE(UnsavedNotes::restore(*fx->store).asNewNotes, 1);
    QCOMPARE(liveBodies(), QStringList{QStringLiteral("# Waiting")});
  }
};

QTEST_GUILESS_MAIN(TestUnsavedNotes)
#include "tst_unsaved_notes.moc"
