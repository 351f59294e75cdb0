// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_app_harness Qt6::WebEngineWidgets
// A library on a disk that fails: full, or read-only. What is typed is never lost: a quit
// the user asks for waits for their word while it is nowhere on disk, and what the
// library does not take is kept elsewhere and stored once it does.
#include <QFile>
#include <QPushButton>
#include <QWebEngineView>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/state/editor_core.h"
#include "app/state/unsaved_notes.h"
#include "app/widgets/modal_layer.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/disk_faults.h"
#include "support/file_mode.h"
#include "support/sqlite_fixture.h"
#include "support/test_wait.h"

namespace {
// The second place that holds the library's unsaved notes, "" when none does.
QString secondPlaceHolding(const QString& library, const QString& text) {
  for (const QString& place : UnsavedNotes::secondPlaces(library)) {
    QFile file(place);
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text.toUtf8())) return place;
  }
  return QString();
}

QString storedBodies(const QString& library) {
  SqliteFixture db(library);
  QStringList bodies;
  for (const QStringList& row : db.rows("SELECT body FROM notes WHERE deleted = 0")) bodies << row.value(0);
  return bodies.join(QStringLiteral(" | "));
}
}  // namespace

class TestAppDiskFaults : public QObject {
  Q_OBJECT

 private slots:
  void aQuitOnAFullDiskAsksFirst_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Keep Corvel Open") << false;
    QTest::newRow("Escape") << true;
  }
  void aQuitOnAFullDiskAsksFirst() {
    QFETCH(bool, escape);
    SmallDisk disk(LocalStore::documentsDirectory());
    if (!disk.mounted()) QSKIP(qPrintable(disk.reason()));
    AppHarness app;
    QVERIFY(app.startToEditor());
    QVERIFY(app.composeNew());
    app.type(QStringLiteral("Written before the disk filled"));
    QTRY_VERIFY_WITH_TIMEOUT(app.noteContaining(QStringLiteral("before the disk filled")), 20000);
    QVERIFY(app.waitSaved());
    const QString library = app.store()->filePath();

    disk.fill();
    app.type(QStringLiteral(" and the last line"));
    QTRY_VERIFY_WITH_TIMEOUT(app.core()->saveFailing(), 30000);
    QVERIFY(!app.core()->unsavedKeptInFile());
    QVERIFY(!secondPlaceHolding(library, QStringLiteral("and the last line")).isEmpty());

    // Ctrl+Q asks, and the app stays open until the user answers.
    QTest::keyClick(app.editor()->webView()->focusProxy(), Qt::Key_Q, Qt::ControlModifier);
    ModalLayer* question = nullptr;
    QVERIFY(TestWait::until([&] { return (question = ModalLayer::topmost(app.window())) && question->isSettled(); }, 10000));
    auto* keep = question->findChild<QPushButton*>(QStringLiteral("keepCorvelOpen"));
    QVERIFY(keep && question->findChild<QPushButton*>(QStringLiteral("quitAnyway")));
    QVERIFY(app.window()->isVisible());
    QPointer<ModalLayer> asked(question);
    if (escape) QTest::keyClick(question, Qt::Key_Escape);
    else keep->click();
    QTRY_VERIFY_WITH_TIMEOUT(!asked || !asked->isVisible(), 10000);
    QVERIFY(app.window()->isVisible());

    // Space again: the retries store the last line.
    disk.free();
    QTRY_VERIFY_WITH_TIMEOUT(storedBodies(library).contains(QStringLiteral("before the disk filled and the last line")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!app.core()->saveFailing(), 10000);
    QVERIFY(secondPlaceHolding(library, QStringLiteral("and the last line")).isEmpty());
  }

  void aReadOnlyLibraryKeepsTheTextElsewhere() {
    QString library;
    const QString text = QStringLiteral("Typed into a read-only library");
    {
      AppHarness app;
      std::optional<ReadOnlyFolder> folder;
      QVERIFY(app.startToEditor());
      library = app.store()->filePath();
      QVERIFY(app.composeNew());
      folder.emplace(QFileInfo(library).absolutePath());
      if (!folder->readOnly()) QSKIP(qPrintable(folder->reason()));
      app.type(text);
      QTRY_VERIFY_WITH_TIMEOUT(app.core()->saveFailing(), 30000);
      // Said as it is: the folder takes no writes, the disk is not full.
      QTRY_VERIFY_WITH_TIMEOUT(app.editor()->saveTroubleText().contains(QLatin1String("read-only")), 10000);
      QVERIFY(!app.editor()->saveTroubleText().contains(QLatin1String("space")));
      QTRY_VERIFY_WITH_TIMEOUT(app.editor()->saveTroubleText().contains(QLatin1String("kept elsewhere")), 10000);
      const QString place = secondPlaceHolding(library, text);
      QVERIFY2(!place.isEmpty(), qPrintable(UnsavedNotes::secondPlaces(library).join(", ")));
      QCOMPARE(fileMode(place), 0600);
      QCOMPARE(fileMode(QFileInfo(place).absolutePath()), 0700);
      QVERIFY(!QFile::exists(UnsavedNotes::recoveryPath(library)));
    }

    // Writable again: stored at the latest by the next start, and the second place emptied.
    AppHarness next;
    QVERIFY(next.startToEditor());
    QVERIFY2(storedBodies(library).contains(text), qPrintable(storedBodies(library)));
    QVERIFY(secondPlaceHolding(library, text).isEmpty());
  }
};

CORVEL_APP_TEST_MAIN(TestAppDiskFaults)
#include "tst_app_disk_faults.moc"
