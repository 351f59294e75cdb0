/*
 * Drives DialogShareSheet through its text, PDF and file sharing, and checks where the content
 * ends up. Text lands on the clipboard at once, while a PDF or file raises a save dialog that the
 * test finds, answers and then checks on disk. Each request reports through a callback with an
 * optional error, and an empty one means that nothing went wrong, even when the user dismissed the
 * dialog.
 */
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

#include "app/screens/shell/dialog_share_sheet.h"
#include "support/test_wait.h"

namespace {

// Looks once without waiting, so callers must poll it until the dialog is up.
QFileDialog* openDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

}  // namespace

class TestDialogShareSheet : public QObject {
  Q_OBJECT

  QTemporaryDir _dir;
  QWidget _window;

 private slots:
  // Points the standard locations at Qt's test folders, away from the user's own.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void textGoesToTheClipboard() {
    DialogShareSheet sheet(&_window);
    // Starts with a value so that an answer without error can be told from no answer. The
    // comparison follows without a wait, so the callback must run before shareText() returns.
    std::optional<QString> error = QString("not answered");
    sheet.shareText("shared words", "Subject", QRect(), [&](std::optional<QString> e) { error = e; });
    QCOMPARE(error, std::nullopt);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("shared words"));
  }

  void savedWhereChosen_data() {
    QTest::addColumn<bool>("pdf");
    QTest::addColumn<bool>("accept");
    QTest::newRow("pdf saved") << true << true;
    QTest::newRow("file saved") << false << true;
    QTest::newRow("dismissed") << true << false;
  }
  void savedWhereChosen() {
    QFETCH(bool, pdf);
    QFETCH(bool, accept);
    DialogShareSheet sheet(&_window);
    const QByteArray bytes = "%PDF-1.4 content";
    const QString source = _dir.filePath("source.md");
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    bool answered = false;
    std::optional<QString> error;
    auto done = [&](std::optional<QString> e) {
      answered = true;
      error = e;
    };
    if (pdf) {
      sheet.sharePdf(bytes, "Note.pdf", QRect(), done);
    } else {
      sheet.shareFile(source, "text/markdown", QString("Note"), QRect(), done);
    }
    QFileDialog* dialog = nullptr;
    // The macro evaluates the assignment repeatedly until the pointer is set.
    QTRY_VERIFY((dialog = openDialog()));
    // A PDF is offered under the name passed in, a file under its own name and not the title
    // "Note".
    QVERIFY(dialog->selectedFiles().first().endsWith(pdf ? "Note.pdf" : "source.md"));
    // Rows share the folder, so each gets its own target, such as "dismissed.pdf"; a file saved by
    // an earlier row cannot upset the exists() check.
    const QString target = _dir.filePath(QString(QTest::currentDataTag()) + (pdf ? ".pdf" : ".md"));
    if (accept) {
      dialog->selectFile(target);
      // accept() is protected in QFileDialog, but as a slot it can be invoked by name.
      QMetaObject::invokeMethod(dialog, "accept");
    } else {
      dialog->reject();
    }
    QTRY_VERIFY(answered);
    QCOMPARE(error, std::nullopt);
    QFile saved(target);
    QCOMPARE(saved.exists(), accept);
    if (accept) {
      QVERIFY(saved.open(QIODevice::ReadOnly));
      QCOMPARE(saved.readAll(), bytes);
    }
  }
};

QTEST_MAIN(TestDialogShareSheet)
#include "tst_dialog_share_sheet.moc"
