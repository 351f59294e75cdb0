// test-options: LIBS corvel_ui
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/widgets/dialog_share_sheet.h"
#include "app/widgets/file_dialog_pickers.h"

// The share and folder calls return before the user has chosen, so each test starts one, finds its
// open dialog among the application's widgets, acts on it and waits for the returned future to
// finish.
class TestDialogShareSheet : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  // Hidden widgets are passed over, so a closed dialog that still awaits deletion is not taken for
  // the current one.
  template <typename T>
  static T* shown() {
    for (QWidget* w : QApplication::allWidgets())
      if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
  }
  static QDialog* sheet() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->windowTitle() == "Share") return d;
    return nullptr;
  }
  // Returns right after the click, which may close the dialog and destroy its buttons. QFAIL
  // leaves this helper alone, so the calling test runs on after a failure.
  static void press(QDialog* dialog, const QString& text) {
    for (QPushButton* b : dialog->findChildren<QPushButton*>())
      if (b->text() == text) return b->click();
    QFAIL(qPrintable("no button " + text));
  }

 private slots:
  void copiesText() {
    DialogShareSheet share;
    auto done = share.shareText("note body", "Subject", QRect());
    QVERIFY(sheet());
    press(sheet(), "Copy to clipboard");
    QTRY_VERIFY(done.isFinished());
    QCOMPARE(QApplication::clipboard()->text(), QString("note body"));
  }

  void savesAFile() {
    const QString source = dir.filePath("note.md");
    QFile f(source);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("# Saved");
    // Closing writes the buffered bytes to disk before the file is shared.
    f.close();
    DialogShareSheet share;
    auto done = share.shareFiles({source}, "text/markdown", "Note", QRect());
    press(sheet(), "Save…");
    QFileDialog* chooser = nullptr;
    QTRY_VERIFY((chooser = shown<QFileDialog>()));
    const QString target = dir.filePath("copy.md");
    // Stands in for the user's choice in the chooser. The target does not exist yet, so its
    // contents can come from the save alone.
    emit chooser->fileSelected(target);
    QTRY_VERIFY(done.isFinished());
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("# Saved"));
  }

  void cancelled() {
    DialogShareSheet share;
    auto done = share.sharePdf("%PDF", "note.pdf", QRect());
    press(sheet(), "Cancel");
    // Cancelling finishes the future too, so a waiting caller is not left hanging.
    QTRY_VERIFY(done.isFinished());
  }

  void picksAFolder() {
    FileDialogPickers pickers;
    auto picked = pickers.pickDirectory("Choose a folder to import");
    QFileDialog* chooser = nullptr;
    QTRY_VERIFY((chooser = shown<QFileDialog>()));
    QCOMPARE(chooser->windowTitle(), QString("Choose a folder to import"));
    chooser->selectFile(dir.path());
    // accept is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(chooser, "accept");
    QTRY_VERIFY(picked.isFinished());
    QCOMPARE(picked.result(), std::optional<QString>(dir.path()));

    auto cancelled = pickers.pickDirectory("again");
    QTRY_VERIFY((chooser = shown<QFileDialog>()));
    chooser->reject();
    QTRY_VERIFY(cancelled.isFinished());
    // A cancelled choice gives an empty optional, distinct from an empty path.
    QCOMPARE(cancelled.result(), std::optional<QString>());
  }
};

QTEST_MAIN(TestDialogShareSheet)
#include "tst_dialog_share_sheet.moc"
