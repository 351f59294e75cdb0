/*
 * Checks which folder a file dialog starts in, first by calling DialogFolders directly, then
 * through real QFileDialog windows raised by FileDialogPickers and DialogShareSheet. The dialog
 * tests all follow one path: start a request, find the visible window among the application's
 * top-level widgets, read its folder, then accept or reject it before making the next request. A
 * folder remembered by one request decides where a later one opens, so the order of steps inside a
 * test matters.
 */
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/screens/shell/dialog_share_sheet.h"
#include "app/screens/shell/file_dialog_pickers.h"
#include "app/state/dialog_folders.h"
#include "support/test_wait.h"

// Every file dialog opens at the folder last used for its purpose, else at the user's home
// (or its own default folder), never at the process's working folder.
class TestDialogFolders : public QObject {
  Q_OBJECT

  QTemporaryDir scratch;
  // The expected answer when nothing is remembered and no usable fallback is given.
  QString home;

  // Creates the folder as well as naming it, because a start folder that does not exist is passed
  // over. A repeated name gives the same path again.
  QString folder(const QString& name) {
    const QString path = QDir(scratch.path()).filePath(name);
    QDir().mkpath(path);
    return path;
  }

  // Null after five seconds without a visible dialog, so callers check before using it. With
  // several visible the last one listed wins, which is why each test closes its dialog before
  // asking for another.
  static QFileDialog* openDialog() {
    QFileDialog* found = nullptr;
    (void)TestWait::until([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) found = d;
      return found != nullptr;
    }, 5000);
    return found;
  }

  static QString shownFolder(QFileDialog* dialog) { return QDir::cleanPath(dialog->directory().absolutePath()); }

 private slots:
  void initTestCase() {
    home = QDir::homePath();
    // A failure here makes Qt Test skip the test functions, so none of them runs against a real
    // home.
    QVERIFY2(home.startsWith("/tmp"), "must run in a throwaway home");
    // The working folder is elsewhere, as when the program is started from a terminal.
    QVERIFY(QDir::setCurrent(folder("working")));
  }

  void startsWhereItShould() {
    const QString gone = folder("gone"), fallback = folder("fallback"), chosen = folder("chosen");
    QCOMPARE(DialogFolders::startFolder("Nothing yet"), home);
    QCOMPARE(DialogFolders::startFolder("Nothing yet", fallback), fallback);
    // A fallback that is not on disk is passed over, just like having none.
    QCOMPARE(DialogFolders::startFolder("Nothing yet", QDir(scratch.path()).filePath("absent")), home);
    QCOMPARE(DialogFolders::startFolder("Nothing yet", "relative"), home);

    // Without the third argument the path is taken as a file's and its parent is kept, so
    // chosen/picked.zip gives chosen. The file itself need not exist; none is created here.
    DialogFolders::remember("A file", QDir(chosen).filePath("picked.zip"));
    QCOMPARE(DialogFolders::startFolder("A file", fallback), chosen);
    // The flag says the path is itself the folder; otherwise its parent would be kept.
    DialogFolders::remember("A folder", chosen, true);
    QCOMPARE(DialogFolders::startFolder("A folder"), chosen);
    // Each purpose keeps its own; one with a slash in its name too.
    DialogFolders::remember("Export to / from", gone, true);
    QCOMPARE(DialogFolders::startFolder("Export to / from"), gone);
    QCOMPARE(DialogFolders::startFolder("A file"), chosen);
    // A folder since removed is forgotten.
    QVERIFY(QDir(gone).removeRecursively());
    QCOMPARE(DialogFolders::startFolder("Export to / from", fallback), fallback);
  }

  void pickersOpenAtHomeThenWhereTheLastPickWas() {
    const QString packs = folder("packs");
    QFile pack(QDir(packs).filePath("tour.kbun"));
    QVERIFY(pack.open(QIODevice::WriteOnly));
    pack.close();
    FileDialogPickers pickers;

    auto first = pickers.pickFiles("Import a pack", {}, false);
    QFileDialog* dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(shownFolder(dialog), home);
    dialog->setDirectory(packs);
    dialog->selectFile(pack.fileName());
    // QFileDialog makes accept() protected while QDialog has it public, so the call goes through
    // the base and still runs the override.
    static_cast<QDialog*>(dialog)->accept();
    QTRY_VERIFY(first.isFinished());
    QCOMPARE(first.result(), std::optional<QStringList>(QStringList{pack.fileName()}));

    auto again = pickers.pickFiles("Import a pack", {}, false);
    dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(shownFolder(dialog), packs);
    // Cancelling must finish the future too, or whoever waits on it would hang.
    dialog->reject();
    QTRY_VERIFY(again.isFinished());

    // Another question starts at home, and a folder picked is where its next dialog opens.
    auto folderPick = pickers.pickDirectory("Choose a folder to import");
    dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(shownFolder(dialog), home);
    dialog->setDirectory(packs);
    dialog->selectFile(packs);
    static_cast<QDialog*>(dialog)->accept();
    QTRY_VERIFY(folderPick.isFinished());
    QCOMPARE(folderPick.result(), std::optional<QString>(packs));
    auto folderAgain = pickers.pickDirectory("Choose a folder to import");
    dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(shownFolder(dialog), packs);
    dialog->reject();
    QTRY_VERIFY(folderAgain.isFinished());
  }

  void savesOpenInTheLastFolderSavedTo() {
    QWidget parent;
    DialogShareSheet sheet(&parent);
    const QString saved = folder("saved");
    // Counts the callbacks: one for each request, a dismissed one included.
    int answers = 0;
    sheet.sharePdf("%PDF-1.4", "note.pdf", {}, [&](std::optional<QString>) { ++answers; });
    QFileDialog* dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(shownFolder(dialog) != QDir::currentPath());
    // An absolute path picks folder and name in one step, so no setDirectory() is needed.
    dialog->selectFile(QDir(saved).filePath("note.pdf"));
    static_cast<QDialog*>(dialog)->accept();
    QTRY_COMPARE(answers, 1);
    QVERIFY(QFile::exists(QDir(saved).filePath("note.pdf")));

    // A different file name shows that the folder alone is carried over.
    sheet.sharePdf("%PDF-1.4", "other.pdf", {}, [&](std::optional<QString>) { ++answers; });
    dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(shownFolder(dialog), saved);
    dialog->reject();
    QTRY_COMPARE(answers, 2);
  }
};

QTEST_MAIN(TestDialogFolders)
#include "tst_dialog_folders.moc"
