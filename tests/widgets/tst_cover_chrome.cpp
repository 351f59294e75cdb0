/*
 * Drives a title bar, a hit strip and a choice bar through setFields, then checks what they show
 * and which callbacks run. The Window helper puts each widget in a column inside a shown top-level
 * window, because the title bar and the choice bar take their form from the window's width: wide
 * at 560 pixels, compact at 559. Some tests call setFields again on a live widget, where typed
 * text, cursor and focus have to survive while the callbacks and controls change. The callbacks
 * write to local lists and counters, which are compared after simulated clicks and keys.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "app/widgets/cover_choice_bar.h"
#include "app/widgets/cover_hit_strip.h"
#include "app/widgets/cover_titlebar.h"
#include "support/shell_screenshots.h"
#include "support/test_wait.h"

namespace {

// A window of the given width holding the chrome, as a cover shows it.
struct Window {
  // Declared before the column, so it exists when the layout is constructed on it. The window owns
  // the layout and the widgets added to it, and deletes them when the struct goes out of scope.
  QWidget window;
  QVBoxLayout* column = new QVBoxLayout(&window);
  explicit Window(int width, int height = 700) {
    // The size is set before a widget arrives, so its first setFields already meets the width
    // under test.
    window.resize(width, height);
    window.show();
  }
  // Returns the pointer with its own type, so a test can create, add and keep a widget in one
  // expression.
  template <typename W>
  W* add(W* widget) {
    column->addWidget(widget);
    widget->show();  // the layout would show it on the next turn of the event loop
    return widget;
  }
};

// The value third has no entry in twoChoices, so it serves as a current value that matches no
// choice.
enum class Mode { links, tags, third };

// The order matters: the tests read links at index 0 and tags at index 1, and the compact bar
// steps through the list in this order.
QList<CoverChoice<Mode>> twoChoices() {
  return {{Mode::links, QStringLiteral("Links"), QStringLiteral("Notes connected by note links")},
          {Mode::tags, QStringLiteral("Tags"), QStringLiteral("Notes gathered around tag hubs")}};
}

}  // namespace

class TestCoverChrome : public QObject {
  Q_OBJECT

 private slots:
  // The rows sit on both sides of the 560 pixel threshold and give each form an empty and a given
  // hint. An empty hint is replaced by a default text, shorter in the compact form; a given hint
  // is shown unchanged in both.
  void titleBarForms_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("shownHint");
    QTest::addColumn<bool>("wide");
    QTest::newRow("559 compact") << 559 << QString() << "Keyword or meaning" << false;
    QTest::newRow("560 wide") << 560 << QString() << "Highlight by keyword or meaning" << true;
    QTest::newRow("given hint, compact") << 400 << "Filter by keyword or meaning" << "Filter by keyword or meaning"
                                         << false;
    QTest::newRow("given hint, wide") << 900 << "Filter by keyword or meaning" << "Filter by keyword or meaning" << true;
  }
  void titleBarForms() {
    QFETCH(int, width);
    QFETCH(QString, hint);
    QFETCH(QString, shownHint);
    QFETCH(bool, wide);
    Window w(width);
    auto* bar = w.add(new CoverTitleBar);
    CoverTitleBar::Fields f;
    f.icon = AppIcon::hub;
    f.title = QStringLiteral("Graph");
    f.status = QStringLiteral("24 notes");
    f.hint = hint;
    bar->setFields(f);
    QCOMPARE(bar->compact(), !wide);
    QCOMPARE(bar->searchField()->placeholderText(), shownHint);
    // isVisibleTo tells whether the widget would show if the window did, so the result does not
    // wait for the platform to map the window.
    QCOMPARE(bar->iconLabel()->isVisibleTo(&w.window), wide);
    QCOMPARE(bar->titleLabel()->isVisibleTo(&w.window), wide);
    QCOMPARE(bar->titleLabel()->text(), QStringLiteral("Graph"));
    QCOMPARE(bar->statusLabel()->isVisibleTo(&w.window), wide);
    // The form follows the window, not the bar: a narrower window turns the bar compact.
    w.window.resize(wide ? 559 : 560, 700);
    // Here wide is the form before the resize, so the two must be equal: a start at 900 goes to
    // 559 and turns compact, a start at 400 goes to 560 and turns wide. Nothing waits in between,
    // so the bar has to change during the resize itself.
    QCOMPARE(bar->compact(), wide);
  }

  void titleBarParts() {
    Window w(900);
    auto* bar = w.add(new CoverTitleBar);
    // One log takes the calls of all the callbacks, so the comparisons check their order as well
    // as their number.
    QStringList calls;
    CoverTitleBar::Fields f;
    f.title = QStringLiteral("Map");
    f.onFitAll = [&] { calls << "fit"; };
    f.onShowNotesList = [&] { calls << "list"; };
    f.onChanged = [&](const QString& text) { calls << "changed:" + text; };
    f.onSubmitted = [&] { calls << "submit"; };
    f.onEscape = [&] { calls << "escape"; };
    bar->setFields(f);
    // An empty status draws no status text, also in the wide form; no tags, clear or offline.
    QVERIFY(!bar->statusLabel()->isVisibleTo(&w.window));
    // The hidden buttons exist all the same: button returns them by label even when they are not
    // shown.
    QVERIFY(!bar->button("Tags")->isVisibleTo(&w.window));
    QVERIFY(!bar->button("Clear")->isVisibleTo(&w.window));
    QVERIFY(!bar->offlineMarker()->isVisibleTo(&w.window));

    // A widget has key focus only while its window is active, so without this wait hasFocus could
    // stay false after setFocus.
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    bar->searchField()->setFocus();
    QVERIFY(bar->searchField()->hasFocus());
    QTest::keyClicks(bar->searchField(), "ab");
    QTest::keyClick(bar->searchField(), Qt::Key_Return);
    QTest::keyClick(bar->searchField(), Qt::Key_Escape);
    bar->button("Fit all")->click();
    bar->button("Show notes list")->click();
    // Each letter reports the whole text so far, hence "a" and then "ab". Return and Escape leave
    // the text alone and add no changed call.
    QCOMPARE(calls, (QStringList{"changed:a", "changed:ab", "submit", "escape", "fit", "list"}));

    // A redraw keeps the field's text, cursor and focus, and shows what the cover gives now.
    calls.clear();
    // Made without a parent; passing it in actions makes the bar its parent, as checked below.
    auto* extra = new QPushButton(QStringLiteral("Extra"));
    f.onClear = [&] { calls << "clear"; };
    f.offline = true;
    f.showTagsButton = true;
    f.onShowTags = [&] { calls << "tags"; };
    f.actions = {extra};
    bar->setFields(f);
    QCOMPARE(bar->searchField()->text(), QStringLiteral("ab"));
    QCOMPARE(bar->searchField()->cursorPosition(), 2);
    QVERIFY(bar->searchField()->hasFocus());
    QVERIFY(bar->offlineMarker()->isVisibleTo(&w.window));
    QCOMPARE(bar->offlineMarker()->toolTip(), QStringLiteral("Offline — keyword only"));
    QCOMPARE(extra->parentWidget(), bar);
    QTest::keyClicks(bar->searchField(), "c");
    bar->button("Clear")->click();
    bar->button("Tags")->click();
    // The log was cleared before the redraw, so this also shows that setFields ran no callback,
    // and that pressing Clear runs onClear without a changed call.
    QCOMPARE(calls, (QStringList{"changed:abc", "clear", "tags"}));

    // The extra controls come in their order, between the field and "Fit all"; one left
    // out goes.
    auto* second = new QPushButton(QStringLiteral("Second"));
    // The newer button is listed first, so a bar that merely appended newcomers would fail the
    // order check.
    f.actions = {second, extra};
    bar->setFields(f);
    // Lays the controls out now; otherwise the positions read below could date from before the new
    // button came in.
    bar->layout()->activate();
    QVERIFY(second->x() < extra->x());
    QVERIFY(extra->x() < bar->button("Fit all")->x());
    QVERIFY(bar->searchField()->mapTo(bar, QPoint()).x() < second->x());
    // A QPointer becomes null when its object is destroyed, which shows that the bar deletes a
    // control left out of actions. The check waits, as the deletion may come on a later turn of
    // the event loop.
    QPointer<QPushButton> dropped = second;
    f.actions = {extra};
    bar->setFields(f);
    QTRY_VERIFY(!dropped);
    QCOMPARE(extra->parentWidget(), bar);
  }

  // A hit of kind "both" counts on each side but once in the total. In the mixed row, two keyword
  // hits and one "both" make 3 keyword, one semantic and one "both" make 2 meaning, and the
  // zero-based current 2 of four hits reads 3/4. A side without hits gives an empty text, not a
  // zero.
  void hitStrip_data() {
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("hidden");
    QTest::addColumn<bool>("withAction");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("meaning");
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("hiddenButton");
    QTest::newRow("no hits") << QStringList{} << 0 << 0 << true << "" << "" << "" << false;
    QTest::newRow("both counts for each") << QStringList{"both"} << 0 << 0 << false << "1 keyword" << "1 meaning"
                                          << "1/1" << false;
    QTest::newRow("mixed") << QStringList{"keyword", "semantic", "both", "keyword"} << 2 << 3 << true << "3 keyword"
                           << "2 meaning" << "3/4" << true;
    QTest::newRow("keyword only") << QStringList{"keyword", "keyword"} << 1 << 0 << true << "2 keyword" << "" << "2/2"
                                  << false;
    // Five hidden hits without an action show no button, and the first row shows none for an
    // action without hidden hits: it takes both.
    QTest::newRow("hidden without action") << QStringList{"semantic"} << 0 << 5 << false << "" << "1 meaning" << "1/1"
                                           << false;
  }
  void hitStrip() {
    QFETCH(QStringList, kinds);
    QFETCH(int, current);
    QFETCH(int, hidden);
    QFETCH(bool, withAction);
    QFETCH(QString, keyword);
    QFETCH(QString, meaning);
    QFETCH(QString, position);
    QFETCH(bool, hiddenButton);
    Window w(800);
    auto* strip = w.add(new CoverHitStrip);
    int previous = 0, next = 0, cleared = 0;
    CoverHitStrip::Fields f;
    // A separate id for each hit keeps repeated kinds apart, so two keyword hits stay two entries.
    for (int i = 0; i < kinds.size(); ++i) f.hits.insert(QStringLiteral("n%1").arg(i), kinds[i]);
    f.current = current;
    f.count = int(kinds.size());
    f.hiddenCount = hidden;
    f.onPrevious = [&] { ++previous; };
    f.onNext = [&] { ++next; };
    f.hiddenLabel = QStringLiteral("%1 more outside this tag").arg(hidden);
    if (withAction) f.onHiddenAction = [&] { ++cleared; };
    strip->setFields(f);
    QCOMPARE(strip->keywordText(), keyword);
    QCOMPARE(strip->meaningText(), meaning);
    QCOMPARE(strip->positionText(), position);
    QCOMPARE(strip->hiddenButton()->isVisibleTo(&w.window), hiddenButton);
    QCOMPARE(strip->previousButton()->toolTip(), QStringLiteral("Previous hit"));
    QCOMPARE(strip->nextButton()->toolTip(), QStringLiteral("Next hit"));
    QCOMPARE(strip->previousButton()->isEnabled(), !kinds.isEmpty());
    QCOMPARE(strip->nextButton()->isEnabled(), !kinds.isEmpty());
    // A disabled button ignores a mouse click, so without hits both counters must stay at 0.
    QTest::mouseClick(strip->previousButton(), Qt::LeftButton);
    QTest::mouseClick(strip->nextButton(), Qt::LeftButton);
    QCOMPARE(previous, kinds.isEmpty() ? 0 : 1);
    QCOMPARE(next, kinds.isEmpty() ? 0 : 1);
    if (hiddenButton) {
      // The literal 3 fits because "mixed" is the one row that expects the button.
      QCOMPARE(strip->hiddenButton()->text(), QStringLiteral("3 more outside this tag"));
      strip->hiddenButton()->click();
      QCOMPARE(cleared, 1);
    }
  }

  void choiceBarWide() {
    Window w(560);
    auto* bar = w.add(new CoverChoiceBar<Mode>);
    QList<Mode> chosen;
    bar->setFields({Mode::tags, twoChoices(), [&](const Mode& m) { chosen << m; }});
    QVERIFY(!bar->compact());
    QCOMPARE(bar->buttons().size(), 2);
    QCOMPARE(bar->buttons()[0]->text(), QStringLiteral("Links"));
    QCOMPARE(bar->buttons()[0]->toolTip(), QStringLiteral("Notes connected by note links"));
    QCOMPARE(bar->buttons()[1]->property("current").toBool(), true);
    QCOMPARE(bar->buttons()[0]->property("current").toBool(), false);
    bar->buttons()[1]->click();  // the current one: nothing
    bar->buttons()[0]->click();
    // A single entry proves that the click on the current cell was not reported.
    QCOMPARE(chosen, QList<Mode>{Mode::links});
  }

  // The compact bar is one button labelled with the current choice, while its tooltip and its
  // click belong to the next: with Links current, both point to Tags. After the last choice comes
  // the first, and a value outside the list is treated as the first.
  void choiceBarCompact_data() {
    // The enum travels as an int and is cast back in the test, so the table needs no meta-type for
    // Mode.
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<int>("chooses");
    QTest::newRow("first current") << int(Mode::links) << "Links" << "Notes gathered around tag hubs" << int(Mode::tags);
    QTest::newRow("last goes round") << int(Mode::tags) << "Tags" << "Notes connected by note links"
                                     << int(Mode::links);
    QTest::newRow("no match: the first") << int(Mode::third) << "Links" << "Notes gathered around tag hubs"
                                         << int(Mode::tags);
  }
  void choiceBarCompact() {
    QFETCH(int, value);
    QFETCH(QString, label);
    QFETCH(QString, tooltip);
    QFETCH(int, chooses);
    Window w(559);
    auto* bar = w.add(new CoverChoiceBar<Mode>);
    QList<Mode> chosen;
    bar->setFields({Mode(value), twoChoices(), [&](const Mode& m) { chosen << m; }});
    QVERIFY(bar->compact());
    QCOMPARE(bar->buttons().size(), 1);
    QCOMPARE(bar->buttons()[0]->text(), label);
    QCOMPARE(bar->buttons()[0]->toolTip(), tooltip);
    bar->buttons()[0]->click();
    QCOMPARE(chosen, QList<Mode>{Mode(chooses)});
    // A wider window gives the cells again.
    w.window.resize(560, 700);
    QVERIFY(!bar->compact());
    QCOMPARE(bar->buttons().size(), 2);
  }

  // A choice that redraws the cover from its own callback.
  void choosingRedrawsSafely() {
    Window w(800);
    auto* bar = w.add(new CoverChoiceBar<Mode>);
    // Declared before it is assigned, because the lambda refers to it by reference from the inner
    // callback.
    std::function<void(Mode)> draw;
    draw = [&](Mode m) { bar->setFields({m, twoChoices(), [&](const Mode& next) { draw(next); }}); };
    draw(Mode::links);
    // The callback calls setFields on the bar whose click is still being handled, so the cells and
    // the callback may be replaced while they are in use.
    bar->buttons()[1]->click();
    QCOMPARE(bar->fields().value, Mode::tags);
    // Old cells may outlive the redraw for a moment, so the test waits until just the two current
    // ones remain.
    QTRY_COMPARE(bar->findChildren<QPushButton*>().size(), 2);
  }

  void screenshots() {
    inBothThemes([](const QString& theme) {
      Window w(900, 140);
      auto* bar = w.add(new CoverTitleBar);
      auto* choice = new CoverChoiceBar<Mode>;
      choice->setFields({Mode::links, twoChoices(), {}});
      CoverTitleBar::Fields f;
      f.title = QStringLiteral("Graph");
      f.status = QStringLiteral("42 notes · 57 links");
      f.offline = true;
      // Clear stays hidden while onClear is unset, so the picture needs a callback even though it
      // does nothing.
      f.onClear = [] {};
      f.showTagsButton = true;
      f.actions = {choice};
      bar->setFields(f);
      bar->searchField()->setText(QStringLiteral("plan"));
      auto* strip = w.add(new CoverHitStrip);
      CoverHitStrip::Fields s;
      // One hit of each kind: 2 keyword, 2 meaning, and current 1 reads 2/3.
      s.hits = CoverHitMap{{"a", "both"}, {"b", "keyword"}, {"c", "semantic"}};
      s.count = 3;
      s.current = 1;
      s.hiddenCount = 2;
      s.hiddenLabel = QStringLiteral("2 more outside this tag");
      s.onHiddenAction = [] {};
      strip->setFields(s);
      // The stretch takes the spare height, which keeps the bar and the strip together at the top.
      w.column->addStretch(1);
      saveScreenshot(&w.window, QStringLiteral("cover_chrome_") + theme);
    });
  }
};

QTEST_MAIN(TestCoverChrome)
#include "tst_cover_chrome.moc"
