/*
 * Answers the import tag dialog in each of the ways listed as data rows and checks the optional
 * string its future then delivers. A row pairs typed text with an act on the dialog and the
 * expected result; choices() opens the dialog through ask(), finds the widget, types, acts and
 * waits. A separate test reads the fixed texts from a dialog that is never shown.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

#include "app/screens/shell/import_tag_dialog.h"
#include "support/test_wait.h"

using Act = std::function<void(ImportTagDialog*)>;
Q_DECLARE_METATYPE(Act)

class TestImportTagDialog : public QObject {
  Q_OBJECT

  static ImportTagDialog* openDialog() {
    // ask() hands back only a future, so the dialog is looked up among the top-level widgets; a
    // hidden one does not count as open.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<ImportTagDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }

 private slots:
  void choices_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Act>("act");
    QTest::addColumn<std::optional<QString>>("choice");
    QTest::newRow("import") << "  work/2026 " << Act([](ImportTagDialog* d) { d->importButton()->click(); })
                            << std::optional<QString>("work/2026");
    QTest::newRow("enter") << " a "
                           << Act([](ImportTagDialog* d) { QTest::keyClick(d->field(), Qt::Key_Return); })
                           << std::optional<QString>("a");
    // Skipping yields an engaged but empty string, whatever was typed; the cancelling rows below
    // expect no value at all.
    QTest::newRow("skip") << "ignored" << Act([](ImportTagDialog* d) { d->skipButton()->click(); })
                          << std::optional<QString>("");
    QTest::newRow("cancel") << "x" << Act([](ImportTagDialog* d) { d->cancelButton()->click(); })
                            << std::optional<QString>();
    QTest::newRow("escape") << "x" << Act([](ImportTagDialog* d) { QTest::keyClick(d, Qt::Key_Escape); })
                            << std::optional<QString>();
    QTest::newRow("closed") << "x" << Act([](ImportTagDialog* d) { d->close(); }) << std::optional<QString>();
  }
  void choices() {
    QFETCH(QString, typed);
    QFETCH(Act, act);
    QFETCH(std::optional<QString>, choice);
    auto future = ImportTagDialog::ask(nullptr);
    ImportTagDialog* dialog = openDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QString("Tag imported notes"));
    QCOMPARE(dialog->field()->placeholderText(), QString("imported/2026"));
    QTRY_VERIFY(dialog->field()->hasFocus() || QApplication::focusWidget() == dialog->field());
    dialog->field()->setText(typed);
    act(dialog);
    // Polling keeps the event loop turning; result() on an unfinished future would block this
    // thread.
    QTRY_VERIFY(future.isFinished());
    QCOMPARE(future.result(), choice);
    // A dialog still visible here could be picked up by the next row's openDialog().
    QTRY_VERIFY(!openDialog());
  }

  void showsPrefixAndHint() {
    ImportTagDialog dialog;
    QStringList texts;
    for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    QVERIFY(texts.contains("#"));
    QVERIFY(texts.contains("Optional. Files every imported note under this tag."));
    QVERIFY(dialog.importButton()->isDefault());
  }
};

QTEST_MAIN(TestImportTagDialog)
#include "tst_import_tag_dialog.moc"
