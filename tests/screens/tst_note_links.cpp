// test-options: WEBENGINE TIMEOUT 600 LIBS corvel_app_harness Qt6::WebEngineWidgets
// Links between notes as the application assembles them: the link picker that inserts
// one into the open note, the page of the notes that link here, and links to notes that
// went to the trash.
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEngineView>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/screens/editor/backlinks_screen.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/note_link_picker.h"
#include "app/screens/editor/note_title_list.h"
#include "app/screens/shell/home.h"
#include "app/services/editor_page_bridge.h"
#include "app/state/editor_core.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/root_navigator.h"
#include "support/app_harness.h"
#include "support/test_wait.h"

namespace {

QStringList titlesOf(const QList<Note>& notes) {
  QStringList out;
  for (const Note& note : notes) out << note.title;
  return out;
}

// The app with a few stored notes, one of them open.
struct LinksApp {
  AppHarness app;

  // Each note a millisecond newer than the last: the picker lists by update time, and
  // notes written within one millisecond would tie.
  Note add(const QString& body) {
    TestWait::run(2);
    return app.store()->upsertNoteLocal(body, {});
  }
  QString markdown() const {
    return QJsonDocument::fromJson(app.eval("getDocPair()").toString().toUtf8()).object().value("md").toString();
  }
  template <typename Page>
  Page* top() const {
    RootNavigator* navigator = RootNavigator::root();
    return navigator ? qobject_cast<Page*>(navigator->top()) : nullptr;
  }
  // The page at the top of the window once its first answer is shown.
  template <typename Page>
  Page* waitTop() const {
    Page* page = nullptr;
    if (!TestWait::until([&] { return (page = top<Page>()) && page->isVisible() && !page->loading(); }, 10000))
      return nullptr;
    return page;
  }
  NoteLinkPicker* openPicker() {
    app.editor()->linkToNote();
    return waitTop<NoteLinkPicker>();
  }
  static void typeQuery(NoteLinkPicker* picker, const QString& text) {
    picker->field()->clear();
    QTest::keyClicks(picker->field(), text);
  }
  // The page's answer after a query: the debounce and the read have run.
  static bool waitTitles(NoteLinkPicker* picker, const QStringList& titles) {
    return TestWait::until([&] { return titlesOf(picker->list()->notes()) == titles; }, 10000);
  }
  static void clickRow(NoteTitleList* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
  }
  // The page reports a click on a link of the document.
  void pageOpensLink(const QString& url) const {
    auto* endpoint = app.core()->bridge()->findChild<EditorChannelEndpoint*>();
    endpoint->call(991, QStringLiteral("openAttachment"), QJsonArray{url});
  }
};

}  // namespace

class TestNoteLinks : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("corvel")); }

  // The picker lists every note but the open one (also when the query matches it), with
  // the search field focused; a blank query lists all; Enter links the first hit into
  // the page's Markdown and gives the document the focus back.
  void pickerLeavesOutTheOpenNoteAndEnterLinksTheFirstHit() {
    LinksApp env;
    QVERIFY(env.app.startToEditor());
    const Note groceries = env.add(QStringLiteral("# Groceries\n\nmilk"));
    const Note plan = env.add(QStringLiteral("# Trip plan\n\ntickets"));
    const Note trip = env.add(QStringLiteral("# Trip\n\nFirst line"));
    QVERIFY(env.app.openNote(trip.id));

    NoteLinkPicker* picker = env.openPicker();
    QVERIFY(picker);
    QCOMPARE(picker->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("Link to a note"));
    QCOMPARE(picker->field()->placeholderText(), QStringLiteral("Search notes…"));
    QTRY_VERIFY(picker->field()->hasFocus());
    QCOMPARE(titlesOf(picker->list()->notes()), (QStringList{"Trip plan", "Groceries"}));
    QCOMPARE(picker->highlighted(), -1);

    LinksApp::typeQuery(picker, QStringLiteral("   "));
    TestWait::run(NoteLinkPicker::kDebounceMs + 100);
    QVERIFY(LinksApp::waitTitles(picker, {"Trip plan", "Groceries"}));
    LinksApp::typeQuery(picker, QStringLiteral("zzz"));
    QTRY_VERIFY_WITH_TIMEOUT(picker->emptyShown(), 10000);
    QCOMPARE(picker->findChild<QLabel*>(QStringLiteral("pageEmpty"))->text(), QStringLiteral("No notes found."));
    // Enter on an empty list picks nothing.
    QTest::keyClick(picker->field(), Qt::Key_Return);
    QCOMPARE(env.top<NoteLinkPicker>(), picker);

    LinksApp::typeQuery(picker, QStringLiteral("trip"));
    QVERIFY(LinksApp::waitTitles(picker, {"Trip plan"}));
    QTest::keyClick(picker->field(), Qt::Key_Return);
    const QString link = QStringLiteral("[Trip plan](corvel://note/") + plan.id + QStringLiteral(")");
    QTRY_VERIFY_WITH_TIMEOUT(env.markdown().contains(link), 10000);
    QVERIFY(!env.top<NoteLinkPicker>());
    QVERIFY2(env.markdown().contains(QStringLiteral("First line")), qPrintable(env.markdown()));
    QTRY_VERIFY_WITH_TIMEOUT(env.app.editor()->webView()->focusProxy()->hasFocus(), 10000);
    QVERIFY(env.app.waitSaved(15000));
    QTRY_VERIFY_WITH_TIMEOUT(env.app.store()->getNote(trip.id)->body->contains(link), 15000);
    Q_UNUSED(groceries);
  }

  // A note opened from the list has its caret in the title without anyone having put it
  // there: a picked link goes to the end of the body, never into the title. Once the
  // caret stood in the body, the next link goes where it last stood there, also after
  // the caret went back into the title.
  void pickedLinkGoesIntoTheBodyNeverTheTitle() {
    LinksApp env;
    QVERIFY(env.app.startToEditor());
    const Note dog = env.add(QStringLiteral("# Audit dog note\n\nwoof"));
    const Note cat = env.add(QStringLiteral("# Audit cat note\n\nmeow"));
    const Note server = env.add(QStringLiteral("# Server note 2\n\nFirst line\n\nSecond line"));
    QVERIFY(env.app.openNote(server.id));
    auto pick = [&env](const QString& query, const QString& title) {
      NoteLinkPicker* picker = env.openPicker();
      QVERIFY(picker);
      LinksApp::typeQuery(picker, query);
      QVERIFY(LinksApp::waitTitles(picker, {title}));
      QTest::keyClick(picker->field(), Qt::Key_Return);
      QTRY_VERIFY(!env.top<NoteLinkPicker>());
    };
    const QString dogLink = QStringLiteral("[Audit dog note](corvel://note/") + dog.id + QStringLiteral(")");
    pick(QStringLiteral("dog"), QStringLiteral("Audit dog note"));
    QTRY_VERIFY_WITH_TIMEOUT(env.markdown().contains(dogLink), 10000);
    QCOMPARE(env.markdown().trimmed(), QStringLiteral("# Server note 2\n\nFirst line\n\nSecond line ") + dogLink);

    // The caret put after "First " (as a click there does), then into the title.
    const QString place = QStringLiteral(R"JS(
      (function (wanted, offset) {
        const ed = document.querySelector(".doc").editor;
        let at = -1;
        ed.state.doc.descendants((node, pos) => {
          if (at < 0 && node.isText && node.text.indexOf(wanted) >= 0) at = pos + node.text.indexOf(wanted) + offset;
          return at < 0;
        });
        ed.view.focus();
        ed.commands.setTextSelection(at);
        return at;
      })(%1, %2))JS");
    QVERIFY(env.app.eval(place.arg(QStringLiteral("\"First\""), QStringLiteral("6"))).toInt() > 0);
    QVERIFY(env.app.eval(place.arg(QStringLiteral("\"Server\""), QStringLiteral("3"))).toInt() > 0);
    const QString catLink = QStringLiteral("[Audit cat note](corvel://note/") + cat.id + QStringLiteral(")");
    pick(QStringLiteral("cat"), QStringLiteral("Audit cat note"));
    QTRY_VERIFY_WITH_TIMEOUT(env.markdown().contains(catLink), 10000);
    QCOMPARE(env.markdown().trimmed(),
             QStringLiteral("# Server note 2\n\nFirst ") + catLink + QStringLiteral(" line\n\nSecond line ") + dogLink);
    QVERIFY(env.app.waitSaved(15000));
    QTRY_VERIFY_WITH_TIMEOUT(env.app.store()->getNote(server.id)->body->startsWith(QStringLiteral("# Server note 2\n\nFirst [Audit cat")), 15000);
  }

  // Up then Down from the start highlights the first and then the second note; a click
  // on a row picks that row; a note without a title is listed as "(untitled)" and linked
  // as "note"; Escape leaves without a link.
  void keysAndClicksChooseTheRow() {
    LinksApp env;
    QVERIFY(env.app.startToEditor());
    const Note blank = env.add(QString());
    const Note second = env.add(QStringLiteral("# Second"));
    const Note first = env.add(QStringLiteral("# First"));
    const Note open = env.add(QStringLiteral("# Open note"));
    QVERIFY(env.app.openNote(open.id));

    NoteLinkPicker* picker = env.openPicker();
    QVERIFY(picker);
    // Newest first; the notes of earlier cases follow.
    QCOMPARE(titlesOf(picker->list()->notes()).mid(0, 3), (QStringList{"First", "Second", ""}));
    QCOMPARE(picker->list()->model()->index(2, 0).data().toString(), QStringLiteral("(untitled)"));
    QTest::keyClick(picker->field(), Qt::Key_Up);
    QCOMPARE(picker->highlighted(), 0);
    QTest::keyClick(picker->field(), Qt::Key_Down);
    QCOMPARE(picker->highlighted(), 1);
    QTest::keyClick(picker->field(), Qt::Key_Down);
    QCOMPARE(picker->highlighted(), 2);
    QTest::keyClick(picker->field(), Qt::Key_Escape);
    QTRY_VERIFY(!env.top<NoteLinkPicker>());
    TestWait::run(200);
    QVERIFY(!env.markdown().contains(QStringLiteral("corvel://note/")));

    picker = env.openPicker();
    QVERIFY(picker);
    LinksApp::clickRow(picker->list(), 2);
    const QString link = QStringLiteral("[note](corvel://note/") + blank.id + QStringLiteral(")");
    QTRY_VERIFY_WITH_TIMEOUT(env.markdown().contains(link), 10000);
    QVERIFY(!env.top<NoteLinkPicker>());
    Q_UNUSED(first);
    Q_UNUSED(second);
  }

  // The backlinks page lists the notes whose bodies link here, newest first: not those
  // in the trash, not the note itself. A click closes the page and opens that note. A
  // note nothing links to says so; its header title loses the heading marker.
  void backlinksListTheLinkingNotesAndOpenOne() {
    LinksApp env;
    QVERIFY(env.app.startToEditor());
    const Note target = env.add(QStringLiteral("# Target\n\nbody"));
    const QString link = QStringLiteral("corvel://note/") + target.id;
    const Note older = env.add(QStringLiteral("# Older\n\nsee [t](") + link + QStringLiteral(")"));
    const Note trashed = env.add(QStringLiteral("# Trashed\n\n") + link);
    env.app.store()->deleteNoteLocal(trashed.id);
    env.add(QStringLiteral("# Unrelated\n\ncorvel://note/") + target.id + QStringLiteral("X"));
    const Note newer = env.add(QStringLiteral("# Newer\n\n[again](") + link + QStringLiteral(")"));
    env.app.store()->upsertNoteLocal(QStringLiteral("# Target\n\nself ") + link, {}, {.id = target.id});
    QVERIFY(env.app.openNote(target.id));

    env.app.editor()->openBacklinks();
    BacklinksScreen* screen = env.waitTop<BacklinksScreen>();
    QVERIFY(screen);
    QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("Linked from"));
    QCOMPARE(screen->subtitle(), QStringLiteral("to “Target”"));
    QCOMPARE(titlesOf(screen->list()->notes()), (QStringList{"Newer", "Older"}));

    LinksApp::clickRow(screen->list(), 1);
    QTRY_VERIFY(!env.top<BacklinksScreen>());
    QCOMPARE(env.app.workspace().selectedNoteId(), std::optional<QString>(older.id));
    QVERIFY(env.app.waitEditorLoaded());
    QCOMPARE(env.app.core()->noteId(), std::optional<QString>(older.id));
    Q_UNUSED(newer);

    const Note lonely = env.add(QStringLiteral("# \n\nNobody links here"));
    QVERIFY(env.app.openNote(lonely.id));
    env.app.editor()->openBacklinks();
    screen = env.waitTop<BacklinksScreen>();
    QVERIFY(screen);
    QCOMPARE(screen->subtitle(), QStringLiteral("to “”"));
    QVERIFY(screen->emptyShown());
    QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("pageEmpty"))->text(),
             QStringLiteral("Nothing links here yet.\nLink another note to this one with \"Link to a note…\"."));
    screen->findChild<QPushButton*>(QStringLiteral("pageBack"))->click();
    QTRY_VERIFY(!env.top<BacklinksScreen>());
  }

  // A link to a note in the trash opens nothing and says the note is gone, whether the
  // page reports it or it comes from outside; a link to a live note opens it.
  void aLinkToATrashedNoteOpensNothing() {
    LinksApp env;
    QVERIFY(env.app.startToEditor());
    const Note gone = env.add(QStringLiteral("# Gone\n\nold"));
    env.app.store()->deleteNoteLocal(gone.id);
    const Note live = env.add(QStringLiteral("# Live"));
    const Note open = env.add(QStringLiteral("# Open\n\n[g](corvel://note/") + gone.id + QStringLiteral(")"));
    QVERIFY(env.app.openNote(open.id));

    env.pageOpensLink(QStringLiteral("corvel://note/") + gone.id);
    QTRY_COMPARE(env.app.editor()->messageText(), QStringLiteral("That linked note no longer exists."));
    QCOMPARE(env.app.workspace().selectedNoteId(), std::optional<QString>(open.id));
    QVERIFY(env.app.store()->isNoteDeleted(gone.id));

    QFuture<void> handled = env.app.home()->handleLink(QStringLiteral("corvel://note/") + gone.id);
    QTRY_VERIFY(handled.isFinished());
    NoticeArea* notices = NoticeArea::of(env.app.editor());
    QTRY_COMPARE(notices->current().text, QStringLiteral("That linked note no longer exists."));
    QCOMPARE(env.app.workspace().selectedNoteId(), std::optional<QString>(open.id));

    env.pageOpensLink(QStringLiteral("corvel://note/") + live.id);
    QTRY_COMPARE(env.app.workspace().selectedNoteId(), std::optional<QString>(live.id));
  }
};

CORVEL_APP_TEST_MAIN(TestNoteLinks)
#include "tst_note_links.moc"
