/*
 * Checks that a folder asked for through FileDialogPickers comes back in the returned future, as
 * the chosen path when the chooser is accepted and as an empty optional when it is rejected.
 */
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

#include "app/screens/shell/file_dialog_pickers.h"
#include "support/test_wait.h"

class TestFileDialogPickers : public QObject {
  Q_OBJECT

  QTemporaryDir dir;

  static QFileDialog* shownChooser() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
  }

 private slots:
  void picksAFolder() {
    FileDialogPickers pickers;
    auto picked = pickers.pickDirectory("Choose a folder to import");
    QFileDialog* chooser = nullptr;
    QTRY_VERIFY((chooser = shownChooser()));
    QCOMPARE(chooser->windowTitle(), QString("Choose a folder to import"));
    chooser->selectFile(dir.path());
    // accept is a protected slot of QFileDialog, so it is called by name through the meta-object;
    // the public reject below needs no such detour.
    QMetaObject::invokeMethod(chooser, "accept");
    QTRY_VERIFY(picked.isFinished());
    QCOMPARE(picked.result(), std::optional<QString>(dir.path()));

    auto cancelled = pickers.pickDirectory("again");
    QTRY_VERIFY((chooser = shownChooser()));
    chooser->reject();
    QTRY_VERIFY(cancelled.isFinished());
    QCOMPARE(cancelled.result(), std::optional<QString>());
  }
};

QTEST_MAIN(TestFileDialogPickers)
#include "tst_file_dialog_pickers.moc"
