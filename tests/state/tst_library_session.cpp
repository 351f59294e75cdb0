// What the window reads of the open library through its session: the connection, the
// trash, the saves kept from the last run and the check of the file at opening.
#include <QtTest>

#include "app/data/local_store.h"
#include "app/state/library_session.h"
#include "app/state/unsaved_notes.h"
#include "app/state/workspace_controller.h"
#include "support/api_test_env.h"
#include "support/store_fixture.h"

// Checks a library session against a real store: whether a server is configured, which notes are
// in the trash, how kept saves are restored and what the opening check reports. Qt Test runs init
// and cleanup around each test slot, so each starts on a fresh store. The sessions are locals of
// the slots and are gone before cleanup drops the store they use.
class TestLibrarySession : public QObject {
  Q_OBJECT

  std::unique_ptr<StoreFixture> fx;

 private slots:
  void init() { fx = std::make_unique<StoreFixture>(); }
  void cleanup() { fx.reset(); }

  void aSavedServerIsTold() {
    ApiTestEnv configured;
    UnconfiguredClientEnv bare;
    QVERIFY(LibrarySession(&configured.client, fx->store, configured.prefs).serverConfigured());
    QVERIFY(!LibrarySession(&bare.client, fx->store, bare.prefs).serverConfigured());
  }

  void aNoteIsInTheTrashOnlyOnceDeleted() {
    UnconfiguredClientEnv bare;
    LibrarySession session(&bare.client, fx->store, bare.prefs);
    const QString live = fx->store->upsertNoteLocal("live", {}).id;
    const QString gone = fx->store->upsertNoteLocal("gone", {}).id;
    fx->store->deleteNoteLocal(gone);
    // An id the store has never seen must read as not trashed, the same as a live note.
    const QList<std::pair<QString, bool>> cases{
        {live, false}, {gone, true}, {QStringLiteral("unknown"), false}};
    for (const auto& [id, trashed] : cases) QCOMPARE(session.noteInTrash(id), trashed);
  }

  // Kept saves go into their note or a new one, and the panes are told of the new data.
  void theKeptSavesAreWrittenIntoTheLibrary() {
    UnconfiguredClientEnv bare;
    LibrarySession session(&bare.client, fx->store, bare.prefs);
    // With nothing kept yet, a restore writes no note and leaves the data revision at 0.
    QCOMPARE(session.restoreUnsaved().intoNotes, 0);
    const int revision = session.workspace()->dataRevision();
    QCOMPARE(revision, 0);
    const Note note = fx->store->upsertNoteLocal("before", {});
    {
      // The block ends this object before the session restores, so the saves have to come back
      // through the store's file path.
      UnsavedNotes kept(fx->store->filePath());
      kept.keep({QStringLiteral("note:") + note.id,
                 note.id,
                 QStringLiteral("after"),
                 {},
                 QStringLiteral("before")});
      // Without a note id the save cannot go into an existing note, so it counts under asNewNotes.
      kept.keep({QStringLiteral("new:1"), std::nullopt, QStringLiteral("fresh"), {}, QString()});
    }
    const UnsavedNotes::Restored restored = session.restoreUnsaved();
    QCOMPARE(restored.intoNotes, 1);
    QCOMPARE(restored.asNewNotes, 1);
    QCOMPARE(fx->store->getNote(note.id)->body, std::optional<QString>(QStringLiteral("after")));
    QVERIFY(session.workspace()->dataRevision() > revision);
    // A second restore finds nothing for the note, so a kept save is applied once.
    QCOMPARE(session.restoreUnsaved().intoNotes, 0);
  }

  void aSoundFileHasNoDamage() {
    UnconfiguredClientEnv bare;
    LibrarySession session(&bare.client, fx->store, bare.prefs);
    bool checked = false;
    // The answer may come later through the event loop, so damage() is read only after the
    // callback has run.
    session.whenDamageChecked(this, [&checked] { checked = true; });
    QTRY_VERIFY(checked);
    QVERIFY(!session.damage());
  }
};

QTEST_GUILESS_MAIN(TestLibrarySession)
#include "tst_library_session.moc"
