// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_app_harness Qt6::WebEngineWidgets
// The note list's search as the application assembles it: typed into the real window's
// search field, answered by the device (no server), shown in the list.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/shell/wide_shell.h"
#include "app/state/note_list_core.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/note_list_frame.h"
#include "app/widgets/note_list_view.h"
#include "support/app_harness.h"
#include "support/test_wait.h"

namespace {

QStringList shownIds(NoteListPane* pane) {
  QStringList ids;
  for (int row = 0; row < pane->model()->rowCount(); ++row) ids << pane->model()->noteAt(row).id;
  return ids;
}

// Key presses of the text's characters; those beyond ASCII as keys that carry only their text.
void typeInto(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(widget, char(c.unicode()));
      continue;
    }
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(widget, &event);
    }
  }
}

}  // namespace

class TestAppSearch : public QObject {
  Q_OBJECT

 private slots:
  // The hits are exactly the substring rule's (ASCII letters in either case, other letters
  // exact; title or body), in the list's order; clearing the field brings the list back.
  void typedSearchShowsExactlyTheHits() {
    AppHarness app;
    QVERIFY(app.start());
    app.passWelcome();
    QTRY_VERIFY(app.shell() && app.shell()->listPane());
    NoteListPane* pane = app.shell()->listPane();
    LocalStore& store = *app.store();
    // Written a few milliseconds apart: each its own time, so the list's order is plain.
    const auto write = [&](const char* body) {
      TestWait::run(3);
      return store.upsertNoteLocal(QString::fromUtf8(body), {}).id;
    };
    const QString inTitle = write("# Meeting notes\nagenda");
    const QString inBody = write("# Tuesday\nThe weekly MEETING moved");
    const QString accented = write("# Café\nmeeting au café");
    write("# Meet\nwe met in the meet-up");
    write("# CAFÉ\nin capitals");
    app.workspace().bumpRevision();
    const QStringList all = [&] {
      QStringList ids;
      for (const Note& note : store.listNoteSummaries()) ids << note.id;
      return ids;
    }();
    QTRY_COMPARE(shownIds(pane), all);

    QLineEdit* field = pane->searchField();
    QTest::mouseClick(field, Qt::LeftButton);
    typeInto(field, QStringLiteral("meeting"));
    // The newest first, as the list orders them.
    QTRY_COMPARE(shownIds(pane), (QStringList{accented, inBody, inTitle}));

    // Letters beyond ASCII match exactly: "café" is not "CAFÉ".
    field->selectAll();
    typeInto(field, QStringLiteral("café"));
    QTRY_COMPARE(shownIds(pane), QStringList{accented});

    field->selectAll();
    typeInto(field, QStringLiteral("nothing like it"));
    QTRY_VERIFY(shownIds(pane).isEmpty());
    QTRY_COMPARE(pane->listFrame()->emptyLine()->text(), QStringLiteral("No matches for \"nothing like it\"."));
    QVERIFY(pane->listFrame()->emptyLine()->isVisible());

    QTest::keyClick(field, Qt::Key_Escape);
    QTRY_COMPARE(shownIds(pane), all);
    QCOMPARE(field->text(), QString());
  }

  // A search whose hits are more than the list shows: its scroll bar, whose range the hits
  // changed, shows the pixels of the stock bar in the same place and state.
  void hitsScrollBarLooksAsTheStockOne() {
    AppHarness app;
    QVERIFY(app.start());
    app.passWelcome();
    QTRY_VERIFY(app.shell() && app.shell()->listPane());
    NoteListPane* pane = app.shell()->listPane();
    LocalStore& store = *app.store();
    store.transaction([&] {
      for (int i = 0; i < 60; ++i) store.upsertNoteLocal(QStringLiteral("# Lantern %1\nlit at dusk").arg(i), {});
      for (int i = 0; i < 200; ++i) store.upsertNoteLocal(QStringLiteral("# Other %1\nnothing").arg(i), {});
    });
    app.workspace().bumpRevision();
    QTRY_VERIFY(pane->model()->rowCount() >= 260);
    QScrollBar* bar = pane->listView()->verticalScrollBar();
    QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
    const int before = bar->maximum();

    QLineEdit* field = pane->searchField();
    QTest::mouseClick(field, Qt::LeftButton);
    typeInto(field, QStringLiteral("lantern"));
    QTRY_COMPARE(pane->model()->rowCount(), 60);
    QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0 && bar->maximum() < before);
    TestWait::run(100);
    // The stock bar beside it inherits the same style sheets and palette.
    QScrollBar stock(Qt::Vertical, bar->parentWidget());
    stock.setGeometry(bar->geometry());
    stock.setRange(bar->minimum(), bar->maximum());
    stock.setPageStep(bar->pageStep());
    stock.setSingleStep(bar->singleStep());
    stock.setValue(bar->value());
    const auto image = [](QWidget* widget) {
      return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    QVERIFY(!image(&stock).isNull());
    QCOMPARE(image(bar), image(&stock));
  }
};

CORVEL_APP_TEST_MAIN(TestAppSearch)
#include "tst_app_search.moc"
