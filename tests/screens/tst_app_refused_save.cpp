// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_app_harness Qt6::WebEngineWidgets
// A save the library refuses (another program holds the database locked) is never
// dropped: the user is told until it is stored, it is tried again until it is, and what
// still cannot be stored when the program ends is kept beside the library and comes back
// at the next start.
#include <QAbstractButton>
#include <QFile>
#include <QWebEngineView>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/state/editor_core.h"
#include "app/state/unsaved_notes.h"
#include "app/widgets/notice_area.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/file_mode.h"
#include "support/sqlite_fixture.h"
#include "support/test_wait.h"

namespace {
QByteArray contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
}  // namespace

class TestAppRefusedSave : public QObject {
  Q_OBJECT

 private slots:
  void aRefusedSaveIsKeptRetriedAndRestored() {
    QString library;
    QString noteId;
    std::unique_ptr<SqliteFixture> other;
    {
      AppHarness app;
      QVERIFY(app.startToEditor());
      QVERIFY(app.composeNew());
      app.type(QStringLiteral("Kept through a lock"));
      QTRY_VERIFY_WITH_TIMEOUT(app.noteContaining(QStringLiteral("Kept through a lock")), 20000);
      QVERIFY(app.waitSaved());
      noteId = app.noteContaining(QStringLiteral("Kept through a lock"))->id;
      library = app.store()->filePath();
      const QString recovery = UnsavedNotes::recoveryPath(library);
      QVERIFY(app.editor()->saveTroubleText().isEmpty());

      // Another program holds the database: the save fails, the user is told, and the
      // text is kept in a file of the user's alone.
      other = std::make_unique<SqliteFixture>(library);
      other->exec("BEGIN EXCLUSIVE");
      app.type(QStringLiteral(" while locked"));
      QTRY_VERIFY_WITH_TIMEOUT(!app.editor()->saveTroubleText().isEmpty(), 30000);
      QVERIFY(contents(recovery).contains("Kept through a lock while locked"));
      QCOMPARE(fileMode(recovery), 0600);
      // The notice stays clear of the chrome at the top: no button shown is under it.
      QWidget* trouble = app.editor()->findChild<QWidget*>(QStringLiteral("editorSaveTroubleBar"));
      QVERIFY(trouble && trouble->isVisibleTo(app.editor()));
      const QRect notice(trouble->mapTo(app.editor(), QPoint(0, 0)), trouble->size());
      for (QAbstractButton* b : app.editor()->findChildren<QAbstractButton*>())
        if (b->isVisibleTo(app.editor()))
          QVERIFY2(!notice.intersects(QRect(b->mapTo(app.editor(), QPoint(0, 0)), b->size())), qPrintable(b->toolTip()));
      // Nor is any of the note's text: the page starts below it, its title line in sight.
      QWidget* page = app.editor()->findChild<QWebEngineView*>();
      QVERIFY(page);
      QVERIFY(!notice.intersects(QRect(page->mapTo(app.editor(), QPoint(0, 0)), page->size())));
      QVERIFY(app.eval(QStringLiteral("(() => { const r = document.querySelector('.ProseMirror > *').getBoundingClientRect();"
                                      " return r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight; })()"))
                  .toBool());

      // Let go: a retry stores it, the notice and the file go.
      other->exec("COMMIT");
      QTRY_VERIFY_WITH_TIMEOUT(app.noteContaining(QStringLiteral("Kept through a lock while locked")), 30000);
      QCOMPARE(app.noteContaining(QStringLiteral("while locked"))->id, noteId);
      QTRY_VERIFY_WITH_TIMEOUT(app.editor()->saveTroubleText().isEmpty(), 10000);
      QVERIFY(!QFile::exists(recovery));

      // Held again until the program has ended: the quit cannot store the last words.
      other->exec("BEGIN EXCLUSIVE");
      app.type(QStringLiteral(" and at the end"));
      QTRY_VERIFY_WITH_TIMEOUT(app.core()->markdown().contains(QStringLiteral("and at the end")), 10000);
      QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
      QVERIFY(contents(recovery).contains("Kept through a lock while locked and at the end"));
    }
    other->exec("COMMIT");
    other.reset();

    // The next start writes them into their note, and says so.
    AppHarness next;
    QVERIFY(next.startToEditor());
    const std::optional<Note> restored = next.noteContaining(QStringLiteral("while locked and at the end"));
    QVERIFY(restored);
    QCOMPARE(restored->id, noteId);
    QVERIFY(!QFile::exists(UnsavedNotes::recoveryPath(library)));
    NoticeArea* notices = NoticeArea::of(next.window());
    QTRY_VERIFY_WITH_TIMEOUT(notices->current().text.contains(QLatin1String("restored")), 10000);
  }

  // Ctrl+N while the open note's saves are refused and tried again: the new note opens,
  // what is typed right after goes into it, and each text reaches its own note once the
  // library is free.
  void aNewNoteOpensWhileTheLibraryIsLocked() {
    AppHarness app;
    QVERIFY(app.startToEditor());
    QVERIFY(app.composeNew());
    app.type(QStringLiteral("Edit of A"));
    QTRY_VERIFY_WITH_TIMEOUT(app.noteContaining(QStringLiteral("Edit of A")), 20000);
    QVERIFY(app.waitSaved());
    const QString a = app.noteContaining(QStringLiteral("Edit of A"))->id;
    SqliteFixture other(app.store()->filePath());
    other.exec("BEGIN EXCLUSIVE");
    app.type(QStringLiteral(" under lock"));
    QTRY_VERIFY_WITH_TIMEOUT(app.core()->saveFailing(), 30000);
    // A retry of it waits on the lock when the user asks for the new note.
    QTRY_VERIFY_WITH_TIMEOUT(app.core()->saving(), 10000);
    QTest::keyClick(app.window(), Qt::Key_N, Qt::ControlModifier);
    app.type(QStringLiteral("Meant for B"));
    QTRY_VERIFY_WITH_TIMEOUT(app.core()->markdown().contains(QStringLiteral("Meant for B")), 20000);
    QVERIFY(!app.core()->markdown().contains(QStringLiteral("under lock")));
    other.exec("COMMIT");
    QTRY_VERIFY_WITH_TIMEOUT(app.noteContaining(QStringLiteral("Meant for B")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(app.noteContaining(QStringLiteral("Edit of A under lock")), 30000);
    QCOMPARE(app.noteContaining(QStringLiteral("Edit of A under lock"))->id, a);
    QVERIFY(app.noteContaining(QStringLiteral("Meant for B"))->id != a);
    QVERIFY(!app.noteContaining(QStringLiteral("Meant for B"))->body->contains(QStringLiteral("under lock")));
    QTRY_VERIFY_WITH_TIMEOUT(app.editor()->saveTroubleText().isEmpty(), 20000);
  }
};

CORVEL_APP_TEST_MAIN(TestAppRefusedSave)
#include "tst_app_refused_save.moc"
