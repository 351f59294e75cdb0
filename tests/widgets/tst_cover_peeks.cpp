/*
 * Puts a peek card over an empty window and checks where it lands, how tall it gets, what it lists
 * and how it closes. PeekWindow builds the window and a layer over it, fills the card and then
 * hands it to the layer; after that a test works on the card itself, through its setters, buttons
 * or mouse events. The window's size decides between a narrow and a wide form, which in turn sets
 * the margins, the greatest height and whether a swipe closes the card. Swipes carry made-up
 * timestamps, so their speed does not depend on the machine, while the lock test waits for a real
 * timer.
 */
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QtTest>

#include "app/widgets/cover_peek_card.h"
#include "app/widgets/cover_peek_layer.h"
#include "app/widgets/cover_peek_lock.h"
#include "support/shell_screenshots.h"
#include "support/test_wait.h"

namespace {

Note note(const QString& id, const QString& title, const QStringList& tags = {}, const QString& status = {}) {
  Note n;
  n.id = id;
  n.title = title;
  n.body = QStringLiteral("# ") + title + QStringLiteral("\nSome **words** about ") + title;
  n.tags = tags;
  // An empty argument keeps the status a Note starts with instead of overwriting it with an empty
  // one.
  if (!status.isEmpty()) n.status = status;
  return n;
}

// Ids count from n0, so the twelfth note is n11; noteLists relies on this.
QList<Note> notes(int count) {
  QList<Note> out;
  for (int i = 0; i < count; ++i) out.append(note(QStringLiteral("n%1").arg(i), QStringLiteral("Note %1").arg(i)));
  return out;
}

// A window of that size with a cover filling it and a peek over the cover.
struct PeekWindow {
  QWidget window;
  CoverPeekLayer* layer;
  // Made without a parent and given to the layer in the constructor. The window has to end up
  // among its ancestors, because cardRect maps through it.
  CoverPeekCard* card = new CoverPeekCard;
  PeekWindow(QSize size, CoverPeek peek, CoverPeekCorner corner = CoverPeekCorner::trailing,
             CoverPeekCard::Fields fields = {}) {
    window.resize(size);
    window.show();
    layer = new CoverPeekLayer(&window);
    // The separate peek replaces the one inside fields, so a caller fills fields with callbacks
    // and can leave its peek at the default.
    fields.peek = std::move(peek);
    card->setFields(std::move(fields));
    // Tests read the card's geometry right after construction, so the placing has to be done
    // within this call, without a turn of the event loop.
    layer->setFields({corner, card});
  }
  QRect cardRect() const { return QRect(card->mapTo(&window, QPoint()), card->size()); }
};

// A mouse event on the card at a time of our choosing.
void sendMouse(QWidget* target, QEvent::Type type, QPointF at, quint64 ms) {
  // An event names the button that caused it and the buttons held afterwards. A move is caused by
  // none while left is held; a release is caused by left and leaves none held.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
  // A mouse event built by hand has timestamp 0, which would leave no elapsed time to work out a
  // speed from.
  event.setTimestamp(ms);
  // sendEvent delivers before it returns, so an event on the stack will do; postEvent would take
  // ownership of it.
  QCoreApplication::sendEvent(target, &event);
}

// A vertical drag on the card: from y 20 down by `step` pixels every `stepMs`, three steps.
void drag(QWidget* target, double step, int stepMs) {
  // With a step of 20 pixels and 20 ms the moves land at y 40, 60 and 80, at times 10020, 10040
  // and 10060.
  quint64 t = 10000;
  QPointF at(60, 20);
  sendMouse(target, QEvent::MouseButtonPress, at, t);
  for (int i = 0; i < 3; ++i) {
    at.ry() += step;
    t += stepMs;
    sendMouse(target, QEvent::MouseMove, at, t);
  }
  // Released where the last move ended and 1 ms later, so it adds no distance and hardly any time.
  sendMouse(target, QEvent::MouseButtonRelease, at, t + 1);
}

}  // namespace

class TestCoverPeeks : public QObject {
  Q_OBJECT

 private slots:
  // The last row is just large enough for the wide form. A window of 1000x590 misses it by its
  // height alone, and 630x900 by its width alone.
  void placement_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("corner");  // 0 leading, 1 trailing
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("bottomGap");
    // A narrow card spans the window less 10 pixels on each side: 1000 - 20 = 980. The corner then
    // makes no difference to x.
    QTest::newRow("1000x590: shorter side below 600") << QSize(1000, 590) << 1 << true << 10 << 980 << 10;
    QTest::newRow("630 wide") << QSize(630, 900) << 0 << true << 10 << 610 << 10;
    // A wide card is 360 across and sits 12 pixels from the side its corner names, so x is 328
    // here and 12 in the leading row.
    QTest::newRow("700x700 trailing") << QSize(700, 700) << 1 << false << 700 - 12 - 360 << 360 << 16;
    QTest::newRow("700x700 leading") << QSize(700, 700) << 0 << false << 12 << 360 << 16;
    QTest::newRow("640x600: both rules just met") << QSize(640, 600) << 1 << false << 640 - 12 - 360 << 360 << 16;
  }
  void placement() {
    QFETCH(QSize, window);
    QFETCH(int, corner);
    QFETCH(bool, narrow);
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(int, bottomGap);
    PeekWindow w(window, CoverNotePeek{note("a", "Alpha")},
                 corner == 0 ? CoverPeekCorner::leading : CoverPeekCorner::trailing);
    QCOMPARE(w.card->narrow(), narrow);
    QCOMPARE(w.card->grabHandle()->isVisibleTo(w.card), narrow);
    const QRect r = w.cardRect();
    QCOMPARE(r.x(), x);
    QCOMPARE(r.width(), width);
    // QRect::bottom() is the last row inside the rectangle, top + height - 1, hence the extra 1 in
    // the gap.
    QCOMPARE(window.height() - r.bottom() - 1, bottomGap);
    QVERIFY(r.height() > 0);
    QVERIFY(r.height() <= w.card->maximumCardHeight());
  }

  // The maxima fit a share of the window's height, cut to whole pixels, under a cap. A note takes
  // 42%: 650 gives 273, and 800 would give 336 but stops at 280. A tag or cluster takes 52%: 590
  // gives 306.8, so 306. In the tall windows the caps are 280 wide and 320 narrow for a note, 360
  // wide for a tag and 400 narrow for a cluster.
  void heights_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("fills");  // thirty notes need more than the maximum
    QTest::newRow("note, wide, 650 high") << "note" << QSize(700, 650) << 273 << false;
    QTest::newRow("note, wide, 800 high") << "note" << QSize(700, 800) << 280 << false;
    QTest::newRow("note, narrow") << "note" << QSize(1000, 590) << 247 << false;
    QTest::newRow("note, narrow and tall") << "note" << QSize(630, 1000) << 320 << false;
    QTest::newRow("tag, wide") << "tag" << QSize(700, 650) << 338 << true;
    QTest::newRow("tag, wide and tall") << "tag" << QSize(700, 900) << 360 << false;
    QTest::newRow("cluster, narrow") << "cluster" << QSize(1000, 590) << 306 << true;
    QTest::newRow("cluster, narrow and tall") << "cluster" << QSize(630, 1000) << 400 << false;
  }
  void heights() {
    QFETCH(QString, kind);
    QFETCH(QSize, window);
    QFETCH(int, maximum);
    QFETCH(bool, fills);
    // Each branch is wrapped in CoverPeek because the conditional operator needs one common type.
    const CoverPeek peek = kind == "note" ? CoverPeek(CoverNotePeek{note("a", "A")})
                           : kind == "tag" ? CoverPeek(CoverTagPeek{QStringLiteral("work"), notes(30)})
                                           : CoverPeek(CoverClusterPeek{notes(30)});
    // The static form needs just the peek and the window's size, so it is checked before a card
    // exists.
    QCOMPARE(CoverPeekCard::maximumCardHeight(peek, window), maximum);
    PeekWindow w(window, peek);
    QVERIFY(w.card->height() <= maximum);
    // Other rows check the upper bound alone: the list stops at 260 pixels, so thirty notes need
    // not reach a maximum of 360 or 400.
    if (fills) QCOMPARE(w.card->height(), maximum);
  }

  void shortContentMakesAShortCard() {
    PeekWindow w(QSize(700, 800), CoverClusterPeek{notes(1)});
    QVERIFY(w.card->height() < w.card->maximumCardHeight());
    // A row takes 36 pixels: seven rows make 252 and still fit under the cap of 260, eight would
    // make 288.
    QCOMPARE(CoverPeekCard::listHeight(1), 36);
    QCOMPARE(CoverPeekCard::listHeight(12), 260);  // 12 × 36 = 432, capped
    QCOMPARE(CoverPeekCard::listHeight(5), 180);
    QCOMPARE(CoverPeekCard::listHeight(13), 260);
  }

  // At most twelve notes are listed and the overflow text counts the rest: 13 leaves 1, 20 leaves
  // 8, and exactly 12 leaves the text empty. A cluster has its count in the title, so its
  // countLine is empty and is not checked.
  void noteLists_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("overflow");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("countLine");
    QTest::newRow("tag of 13") << "tag" << 13 << 12 << "1 more. Show only this tag" << "#work/projects" << "13 notes";
    QTest::newRow("tag of 12") << "tag" << 12 << 12 << "" << "#work/projects" << "12 notes";
    QTest::newRow("tag of 1") << "tag" << 1 << 1 << "" << "#work/projects" << "1 note";
    QTest::newRow("cluster of 20") << "cluster" << 20 << 12 << "8 more" << "20 notes here" << "";
    QTest::newRow("cluster of 1") << "cluster" << 1 << 1 << "" << "1 note here" << "";
  }
  void noteLists() {
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(int, rows);
    QFETCH(QString, overflow);
    QFETCH(QString, title);
    QFETCH(QString, countLine);
    int tagged = 0;
    QStringList peeked;
    CoverPeekCard::Fields f;
    f.onPeekNote = [&](const Note& n) { peeked << n.id; };
    if (kind == "tag") f.onTag = [&] { ++tagged; };
    const CoverPeek peek = kind == "tag" ? CoverPeek(CoverTagPeek{QStringLiteral("work/projects"), notes(count)})
                                         : CoverPeek(CoverClusterPeek{notes(count)});
    PeekWindow w(QSize(900, 800), peek, CoverPeekCorner::leading, f);
    QCOMPARE(w.card->titleText(), title);
    if (!countLine.isEmpty())
      QCOMPARE(w.card->findChild<QLabel*>(QStringLiteral("coverPeekCount"))->text(), countLine);
    const QList<QWidget*> listed = w.card->noteRows();
    QCOMPARE(listed.size(), rows);
    QCOMPARE(w.card->overflowText(), overflow);
    // The last listed row sits at the cut, so for 20 notes it must report n11, the twelfth.
    static_cast<QPushButton*>(listed.last())->click();
    QCOMPARE(peeked, QStringList{QStringLiteral("n%1").arg(rows - 1)});
    if (kind == "tag") {
      QCOMPARE(w.card->actionButton()->text(), QStringLiteral("Show only this tag"));
      // qobject_cast gives null for a missing row as well as for one that is no button, so nothing
      // is clicked in either case.
      if (auto* more = qobject_cast<QPushButton*>(w.card->overflowRow())) more->click();
      w.card->actionButton()->click();
      // The overflow row and the action button both run onTag: 13 notes give two calls, 12 give
      // one.
      QCOMPARE(tagged, overflow.isEmpty() ? 1 : 2);
    } else {
      QVERIFY(!qobject_cast<QPushButton*>(w.card->overflowRow()));  // plain text, no action
      QVERIFY(!w.card->actionButton());
    }
  }

  // The cover redraws with the same peek: the list keeps its scroll; another peek is shown anew.
  void redrawKeepsTheCard() {
    int closes = 0;
    CoverPeekCard::Fields f;
    PeekWindow w(QSize(900, 800), CoverClusterPeek{notes(12)}, CoverPeekCorner::trailing, f);
    auto* list = w.card->findChild<QScrollArea*>(QStringLiteral("coverPeekList"));
    QVERIFY(list);
    // The scroll range comes with the layout, so it is waited for. With a smaller maximum,
    // setValue(40) would be clamped and the later comparison would fail.
    QTRY_VERIFY(list->verticalScrollBar()->maximum() > 40);
    list->verticalScrollBar()->setValue(40);
    // A new object with equal contents: the card has to recognise the same peek by what it holds.
    f.peek = CoverClusterPeek{notes(12)};
    f.onClose = [&] { ++closes; };
    w.card->setFields(f);
    // The same pointer proves that the list was kept, not rebuilt and scrolled back.
    QCOMPARE(w.card->findChild<QScrollArea*>(QStringLiteral("coverPeekList")), list);
    QCOMPARE(list->verticalScrollBar()->value(), 40);
    w.card->findChild<QToolButton*>(QStringLiteral("coverPeekClose"))->click();
    QCOMPARE(closes, 1);  // the new callback
    f.peek = CoverClusterPeek{notes(3)};
    w.card->setFields(f);
    QCOMPARE(w.card->noteRows().size(), 3);
  }

  void tagPeekTexts() {
    CoverPeekCard::Fields f;
    f.onTag = [] {};
    // When the tag is already selected, the action button offers the way back, "Show all tags".
    f.tagSelected = true;
    PeekWindow w(QSize(900, 800), CoverTagPeek{QStringLiteral("ideas"), {}}, CoverPeekCorner::trailing, f);
    QCOMPARE(w.card->titleText(), QStringLiteral("#ideas"));
    // The title drops the two isolate controls, which could reorder the text around them, and
    // keeps the letters between.
    PeekWindow odd(QSize(900, 800), CoverTagPeek{QString::fromUtf16(u"work/\u2067evil\u2069"), {}},
                   CoverPeekCorner::trailing, f);
    QCOMPARE(odd.card->titleText(), QStringLiteral("#work/evil"));
    QCOMPARE(w.card->findChild<QLabel*>(QStringLiteral("coverPeekCount"))->text(), QStringLiteral("0 notes"));
    QVERIFY(w.card->findChild<QLabel*>(QStringLiteral("coverPeekEmpty")));
    QCOMPARE(w.card->actionButton()->text(), QStringLiteral("Show all tags"));
    QVERIFY(w.card->noteRows().isEmpty());
  }

  // Chips show at most four tags, trimmed, in lower case and with a "#" in front. "Work" and "work
  // " both become "#work" and appear once; "source:web" is left out.
  void notePeekBody_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QStringList>("chips");
    QTest::addColumn<bool>("pill");
    QTest::newRow("six filing tags, four chips")
        << "Plan" << QStringList{"a", "B", "c", "d", "e", "f"} << "" << "Plan" << QStringList{"#a", "#b", "#c", "#d"}
        << false;
    QTest::newRow("system tags and repeats are not filed")
        << "Plan" << QStringList{"Work", "work ", "source:web"} << "" << "Plan" << QStringList{"#work"} << false;
    QTest::newRow("status, no tags: only the pill") << "Task" << QStringList{} << "todo" << "Task" << QStringList{}
                                                    << true;
    QTest::newRow("blank title") << "   " << QStringList{} << "" << "Untitled" << QStringList{} << false;
    // The letters after an override would read backwards.
    QTest::newRow("bidirectional controls") << QString::fromUtf16(u"Links \u202Eevil\u202C title") << QStringList{} << ""
                                            << "Links evil title" << QStringList{} << false;
  }
  void notePeekBody() {
    QFETCH(QString, title);
    QFETCH(QStringList, tags);
    QFETCH(QString, status);
    QFETCH(QString, shownTitle);
    QFETCH(QStringList, chips);
    QFETCH(bool, pill);
    int opened = 0, closed = 0;
    CoverPeekCard::Fields f;
    f.onOpen = [&] { ++opened; };
    f.onClose = [&] { ++closed; };
    PeekWindow w(QSize(900, 800), CoverNotePeek{note("a", title, tags, status)}, CoverPeekCorner::trailing, f);
    QCOMPARE(w.card->titleText(), shownTitle);
    QCOMPARE(w.card->chipLabels(), chips);
    QCOMPARE(w.card->hasStatusPill(), pill);
    // The chip row is there when it has a pill or at least one chip to hold; with neither, it must
    // be absent.
    QCOMPARE(w.card->findChild<QWidget*>(QStringLiteral("coverPeekChips")) != nullptr, pill || !chips.isEmpty());
    QCOMPARE(w.card->actionButton()->text(), QStringLiteral("Open"));
    w.card->actionButton()->click();
    w.card->findChild<QToolButton*>(QStringLiteral("coverPeekClose"))->click();
    QCOMPARE(opened, 1);
    QCOMPARE(closed, 1);
  }

  void rowBadges() {
    Note pinned = note("p", "pinned one");
    pinned.pinned = true;
    PeekWindow w(QSize(900, 800), CoverClusterPeek{{note("u", "  "), note("t", "task", {}, "doing"), pinned}});
    const QList<QWidget*> rows = w.card->noteRows();
    QCOMPARE(rows.size(), 3);
    auto badge = [](QWidget* row) { return row->findChild<QLabel*>(QStringLiteral("coverPeekBadge")); };
    // The badge is the first letter of the shown title in upper case: a blank title becomes
    // "Untitled" and gives U, "pinned one" gives P.
    QCOMPARE(badge(rows[0])->text(), QStringLiteral("U"));
    QCOMPARE(rows[0]->accessibleName(), QStringLiteral("Untitled"));
    QVERIFY(badge(rows[1])->text().isEmpty());  // the check-circle icon
    QVERIFY(rows[1]->findChild<QLabel*>(QStringLiteral("coverPeekRowStatus")));
    QCOMPARE(badge(rows[2])->text(), QStringLiteral("P"));
    QVERIFY(rows[2]->findChild<QLabel*>(QStringLiteral("coverPeekPinned")));
    QVERIFY(!rows[0]->findChild<QLabel*>(QStringLiteral("coverPeekPinned")));
  }

  // Closing takes a narrow card, a downward drag and enough speed. The first row has all three,
  // and each later row changes just one of them.
  void swipeToClose_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<bool>("closes");
    QTest::newRow("narrow, fast down") << QSize(1000, 590) << 20.0 << 20 << true;   // 1000 px/s
    QTest::newRow("narrow, slow down") << QSize(1000, 590) << 20.0 << 100 << false;  // 200 px/s
    // The drag runs from y 20 to -40, past the top edge, and still reaches the target because the
    // events are sent to it directly.
    QTest::newRow("narrow, fast up") << QSize(1000, 590) << -20.0 << 20 << false;
    QTest::newRow("wide, fast down") << QSize(700, 700) << 20.0 << 20 << false;
  }
  void swipeToClose() {
    QFETCH(QSize, window);
    QFETCH(double, step);
    QFETCH(int, stepMs);
    QFETCH(bool, closes);
    int closed = 0;
    CoverPeekCard::Fields f;
    // The callback counts and leaves the card in place, so the second drag still has a target.
    f.onClose = [&] { ++closed; };
    PeekWindow w(window, CoverClusterPeek{notes(3)}, CoverPeekCorner::trailing, f);
    drag(w.card, step, stepMs);
    QCOMPARE(closed, closes ? 1 : 0);
    // Over a note row too.
    drag(w.card->noteRows().first(), step, stepMs);
    QCOMPARE(closed, closes ? 2 : 0);
  }

  void lockHoldsForAWhile() {
    int opened = 0, lifted1 = 0, lifted2 = 0;
    CoverPeekCard::Fields f;
    f.onOpen = [&] { ++opened; };
    PeekWindow w(QSize(900, 800), CoverNotePeek{note("a", "Alpha")}, CoverPeekCorner::trailing, f);
    CoverPeekLock lock;
    QVERIFY(!lock.locked());
    lock.arm([&] { ++lifted1; });
    // The lock keeps the time and the card blocks the input. Nothing here connects them, so each
    // change has to be passed on by hand, also after the hold ends.
    w.card->setLocked(lock.locked());
    QVERIFY(lock.locked());
    // The click that opened the peek reaches neither the card nor its "Open".
    QPushButton* open = w.card->actionButton();
    const QPoint inWindow = open->mapTo(&w.window, open->rect().center());
    // childAt finds what a real click would hit at this point: neither the button nor anything
    // inside the card while it is locked.
    QVERIFY(!w.card->isAncestorOf(w.window.childAt(inWindow)) && w.window.childAt(inWindow) != open);
    // click() needs no pointer position, so this shows that the button itself is out of action and
    // not merely covered.
    open->click();
    QCOMPARE(opened, 0);
    // A second peek within the hold starts it afresh: the first callback never runs.
    lock.arm([&] { ++lifted2; });
    QVERIFY(lock.timerRunning());
    // The 5000 ms are an upper limit for the wait, not the length of the hold.
    QTRY_VERIFY_WITH_TIMEOUT(!lock.locked(), 5000);
    QCOMPARE(lifted1, 0);
    QCOMPARE(lifted2, 1);
    w.card->setLocked(lock.locked());
    QCOMPARE(w.window.childAt(inWindow), open);
    open->click();
    QCOMPARE(opened, 1);
    // It arms again.
    lock.arm({});
    // Arming without a callback still locks.
    QVERIFY(lock.locked());
  }

  void screenshots() {
    inBothThemes([](const QString& theme) {
      Note task = note("t", "Write the quarterly plan", {"work/projects", "planning"}, "doing");
      PeekWindow a(QSize(800, 700), CoverNotePeek{task});
      saveScreenshot(&a.window, QStringLiteral("cover_peek_note_") + theme);
      // The default note peek in the fields gives way to the tag peek. Fourteen notes are two more
      // than the list shows, so the picture includes the overflow row.
      PeekWindow b(QSize(800, 700), CoverTagPeek{QStringLiteral("work/projects"), notes(14)},
                   CoverPeekCorner::trailing, {CoverNotePeek{}, [] {}, {}, [](const Note&) {}, [] {}, false});
      saveScreenshot(&b.window, QStringLiteral("cover_peek_tag_") + theme);
      // A height of 590 brings out the narrow form.
      PeekWindow c(QSize(1000, 590), CoverClusterPeek{notes(20)}, CoverPeekCorner::leading);
      saveScreenshot(&c.window, QStringLiteral("cover_peek_cluster_narrow_") + theme);
    });
  }
};

QTEST_MAIN(TestCoverPeeks)
#include "tst_cover_peeks.moc"
