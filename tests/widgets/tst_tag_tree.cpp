// test-options: LIBS corvel_services
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include "app/services/app_prefs.h"
#include "app/widgets/tag_tree.h"
#include "app/widgets/tag_tree_delegate.h"
#include "platform/key_value_store.h"
#include "support/tag_list_text.h"
#include "support/test_wait.h"

// Sends drag, mouse, menu and key events to a TagTree and compares what its callbacks wrote to
// _log. init() builds a new tree for each test, with the tags a/b and ab, a pinned row for a, the
// scope Tasks and the cover Map. Rows are looked up by kind and label, because opening or closing
// a tag changes the row numbers.
class TestTagTree : public QObject {
  Q_OBJECT

  QTemporaryDir _dir;
  // Members are destroyed in reverse order: first the tree, then this store, and last the folder
  // that holds its file.
  std::unique_ptr<KeyValueStore> _prefs;
  std::unique_ptr<TagTree> _tree;
  QStringList _log;
  // Never reset, so the stores are p1.conf, p2.conf and so on, and no test reads settings written
  // by an earlier one.
  int _files = 0;

  TagTreeModel& model() { return *_tree->treeModel(); }
  // The point is in viewport coordinates, so events that use it are sent to the viewport and not
  // to the tree itself.
  QPoint centreOf(int row) { return _tree->visualRect(model().index(row)).center(); }
  // Answers -1 when the tag has no row, which is also the case for a tag inside a closed parent.
  int tagRow(const QString& path) { return model().findRow(TagTreeModel::Kind::tag, path); }
  int entryRow(const QString& label) { return model().findRow(TagTreeModel::Kind::entry, label); }

  // A drag with `text` entering the tree, moving to the row and, when `drop`, dropped;
  // answers whether the move was accepted, and the drop.
  std::pair<bool, bool> dragTo(int row, const QString& text, bool drop = true) {
    QMimeData mime;
    mime.setText(text);
    const QPoint at = centreOf(row);
    QWidget* vp = _tree->viewport();
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &enter);
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &move);
    const bool hover = move.isAccepted();
    // Read before the drop is sent, because the drop clears the tint. A refused row must not be
    // tinted, and an accepted one must be.
    const bool tinted = model().dropHoverRow() == row;
    if (hover != tinted) qWarning("tint does not follow acceptance");
    if (!drop) return {hover, false};
    QDropEvent dropped(QPointF(at), Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &dropped);
    return {hover, dropped.isAccepted()};
  }

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init() {
    _prefs = std::make_unique<KeyValueStore>(_dir.filePath(QStringLiteral("p%1.conf").arg(++_files)));
    AppPrefs::load(*_prefs);
    // These belong to the class and not to a tree, so a tag opened in one test would still be open
    // in the next one's tree.
    TagTreeModel::expanded().clear();
    TagTreeModel::canopyExpanded().clear();
    _log.clear();
    _tree = std::make_unique<TagTree>();
    _tree->resize(260, 700);
    TagTreeConfig c;
    c.tags = tagsFromText({"a/b=1", "ab=2"});
    c.pinned = {"a"};
    c.onSelect = [this](const QString& p) { _log << "select " + p; };
    c.onTagActions = [this](const QString& p, const QPoint&) { _log << "menu " + p; };
    c.onDropNote = [this](const QString& p, const QString& id) { _log << QStringLiteral("note %1 on %2").arg(id, p); };
    c.onDropTag = [this](const QString& d, const QString& t) { _log << QStringLiteral("tag %1 on %2").arg(d, t); };
    c.scopes = {{"Tasks", AppIcon::checkCircleOutlined, false, [this] { _log << "tap Tasks"; },
                 [this](const QString& id) { _log << "note " + id + " on Tasks"; }}};
    // The last field, which holds the drop handler for Tasks, is empty here, and drops() expects a
    // note on Map to be refused.
    c.covers = {{"Map", AppIcon::mapFolded, false, [this] { _log << "tap Map"; }, {}}};
    _tree->setConfig(c);
    _tree->show();
    QVERIFY(QTest::qWaitForWindowExposed(_tree.get()));
  }
  // The tree goes before init() replaces the store, so no tree is alive while its preferences
  // change.
  void cleanup() { _tree.reset(); }

  // A tag's row shows its letters in the order written: a right-to-left override in the
  // name ("pl\u202Ean") would turn the rest of the row around.
  void bidiControlsAreNotShown() {
    auto rowImage = [this](const QString& tag) {
      TagTreeConfig c;
      c.tags = tagsFromText({tag + "=1"});
      _tree->setConfig(c);
      // Gives the tree time to lay out and paint the new tags before the viewport is grabbed.
      QTest::qWait(50);
      return _tree->viewport()->grab().toImage();
    };
    const QImage plain = rowImage(QStringLiteral("plan"));
    // The first name turns only its end around and the second isolates the whole word. An image
    // equal to the plain one means that the controls neither reorder the letters nor take up room.
    QVERIFY(rowImage(QStringLiteral("pl\u202Ean\u202C")) == plain);
    QVERIFY(rowImage(QStringLiteral("\u2067plan\u2069")) == plain);
    // Another name has to change the picture, or the equal images above would prove nothing.
    QVERIFY(rowImage(QStringLiteral("palm")) != plain);
  }

  // A target is a tag, a pinned row or, without a prefix, the label of an entry. A payload
  // starting with "tag:" is a dragged tag and other text is a note's id. An empty result means
  // that the drag is refused and nothing is logged.
  void drops_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("result");
    QTest::newRow("note on tag") << "tag:ab" << "01NOTE" << "note 01NOTE on ab";
    QTest::newRow("tag under another") << "tag:ab" << "tag:a" << "tag a on ab";
    QTest::newRow("tag on itself") << "tag:a" << "tag:a" << "";
    QTest::newRow("tag on its descendant") << "tag:a/b" << "tag:a" << "";
    QTest::newRow("note on scope") << "Tasks" << "01NOTE" << "note 01NOTE on Tasks";
    QTest::newRow("tag on scope") << "Tasks" << "tag:a" << "";
    QTest::newRow("note on cover") << "Map" << "01NOTE" << "";
    QTest::newRow("note on pinned row") << "pin:a" << "01NOTE" << "";
  }
  void drops() {
    QFETCH(QString, target);
    QFETCH(QString, payload);
    QFETCH(QString, result);
    // While a is closed, a/b has no row, and the descendant case would stop at the row check.
    model().toggle(tagRow("a"));  // show a/b
    const int row = target.startsWith("tag:")   ? tagRow(target.mid(4))
                    : target.startsWith("pin:") ? model().findRow(TagTreeModel::Kind::pinned, target.mid(4))
                                                : entryRow(target);
    QVERIFY(row >= 0);
    // The drop is sent even when the move was refused, so the refused cases also show that the
    // drop itself turns the payload away.
    const auto [hovered, dropped] = dragTo(row, payload);
    QCOMPARE(hovered, !result.isEmpty());
    QCOMPARE(dropped, !result.isEmpty());
    QCOMPARE(_log, result.isEmpty() ? QStringList() : QStringList{result});
    QCOMPARE(model().dropHoverRow(), -1);  // the tint goes with the drop
  }

  void filesAreNotNotes() {
    QMimeData mime;
    mime.setText(QStringLiteral("file:///tmp/x.md"));
    // Text is how a note's id arrives, and ab does take notes, but a drag that also carries a file
    // URL has to be refused as soon as it enters.
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.md"))});
    QDragEnterEvent enter(centreOf(tagRow("ab")), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(_tree->viewport(), &enter);
    QVERIFY(!enter.isAccepted());
  }

  void pointer() {
    // The arrow opens a row; a tap elsewhere on it selects.
    const int a = tagRow("a");
    const QRect rect = _tree->visualRect(model().index(a));
    QTest::mouseClick(_tree->viewport(), Qt::LeftButton, {}, TagTreeDelegate::arrowRect(rect, model().row(a)).center());
    QVERIFY(tagRow("a/b") >= 0);
    QTest::mouseClick(_tree->viewport(), Qt::LeftButton, {}, centreOf(tagRow("a/b")));
    // A single entry: the click on the arrow opened a without selecting it.
    QCOMPARE(_log, QStringList{"select a/b"});
    // A secondary click on a tag opens its menu; on a fixed row it is left to the pane.
    QSignalSpy unclaimed(_tree.get(), &TagTree::unclaimedSecondaryClick);
    for (int row : {tagRow("ab"), entryRow("Map")}) {
      QContextMenuEvent menu(QContextMenuEvent::Mouse, centreOf(row), _tree->viewport()->mapToGlobal(centreOf(row)));
      QCoreApplication::sendEvent(_tree->viewport(), &menu);
    }
    QCOMPARE(_log.last(), QStringLiteral("menu ab"));
    // One signal for two clicks: the one on ab was used up by its menu, and the one on Map was
    // passed on.
    QCOMPARE(unclaimed.size(), 1);
  }

  // Reached by the keyboard, the tree moves its current row with the arrows and presses
  // it with Enter or Space; Right and Left open and close a tag, the row staying current
  // across the rebuild; Enter on TAGS opens the filter field, whose Escape gives the
  // keyboard back to the tree.
  void keys() {
    // A widget gets the keyboard focus only while its window is active, so activation has to come
    // first.
    _tree->activateWindow();
    QTRY_VERIFY(_tree->isActiveWindow());
    _tree->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(_tree->hasFocus());
    const int tasks = entryRow("Tasks");
    // Focus by Tab has already made Tasks the current row, before any arrow key is pressed.
    QCOMPARE(_tree->currentIndex().row(), tasks);
    QTest::keyClick(_tree.get(), Qt::Key_Return);
    QTest::keyClick(_tree.get(), Qt::Key_End);
    QCOMPARE(_tree->currentIndex().row(), tagRow("ab"));
    QTest::keyClick(_tree.get(), Qt::Key_Space);
    QTest::keyClick(_tree.get(), Qt::Key_Up);
    QCOMPARE(_tree->currentIndex().row(), tagRow("a"));
    QTest::keyClick(_tree.get(), Qt::Key_Right);
    QVERIFY(tagRow("a/b") >= 0);
    QCOMPARE(_tree->currentIndex().row(), tagRow("a"));
    // Down enters the opened child, Enter presses it and Up returns to a. Left then closes a, so
    // a/b has no row again.
    QTest::keyClick(_tree.get(), Qt::Key_Down);
    QTest::keyClick(_tree.get(), Qt::Key_Enter);
    QTest::keyClick(_tree.get(), Qt::Key_Up);
    QTest::keyClick(_tree.get(), Qt::Key_Left);
    QCOMPARE(tagRow("a/b"), -1);
    QCOMPARE(_tree->currentIndex().row(), tagRow("a"));
    // Exactly the three presses: Return on Tasks, Space on ab and Enter on a/b. Moving, opening
    // and closing log nothing.
    QCOMPARE(_log, QStringList({"tap Tasks", "select ab", "select a/b"}));
    // Captions that do nothing and the line under them are passed over.
    QTest::keyClick(_tree.get(), Qt::Key_Up);
    QCOMPARE(_tree->currentIndex().row(), model().findCaption(TagTreeModel::Caption::tags));
    QTest::keyClick(_tree.get(), Qt::Key_Return);
    QTRY_VERIFY(_tree->filterField()->hasFocus());
    QTest::keyClick(_tree->filterField(), Qt::Key_Escape);
    QVERIFY(!model().searchOpen());
    QTRY_VERIFY(_tree->hasFocus());
    // Still three, as opening and leaving the filter ran no handler.
    QCOMPARE(_log.size(), 3);
  }

  void longPressOpensMenu() {
    const QPoint at = centreOf(tagRow("ab"));
    QTest::mousePress(_tree->viewport(), Qt::LeftButton, {}, at);
    // Waits with the button still down, so the menu has to open without a release.
    QTRY_COMPARE(_log, QStringList{"menu ab"});
    QTest::mouseRelease(_tree->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(_log, QStringList{"menu ab"});  // the release is no tap
  }

  void filterFieldKeys() {
    const int caption = model().findCaption(TagTreeModel::Caption::tags);
    const QRect rect = _tree->visualRect(model().index(caption));
    QTest::mouseClick(_tree->viewport(), Qt::LeftButton, {}, TagTreeDelegate::searchButtonRect(rect).center());
    QLineEdit* field = _tree->filterField();
    QTRY_VERIFY(field->isVisible());
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("zz"));
    QCOMPARE(model().findRow(TagTreeModel::Kind::emptyLine, QStringLiteral("No tags match.")) >= 0, true);
    QTest::keyClick(field, Qt::Key_Return);  // nothing matches: the field stays
    QVERIFY(model().searchOpen());
    QTest::keyClick(field, Qt::Key_Escape);  // empties it
    QCOMPARE(field->text(), QString());
    QVERIFY(model().searchOpen());
    // The leading # and the letter case are ignored, so this finds a/b. Return selects that tag,
    // though ab contains the letter too, and closes the search.
    QTest::keyClicks(field, QStringLiteral("#B"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(_log, QStringList{"select a/b"});
    QVERIFY(!model().searchOpen());
    QVERIFY(!field->isVisible());
    // Opened again, Escape on the empty field closes it.
    model().openSearch();
    // The search is opened through the model this time, and the focus may arrive later, so it is
    // polled.
    QTRY_VERIFY(field->hasFocus());
    // The "#B" typed earlier has to be gone by now: with text in the field, this Escape would only
    // empty it and the search would stay open.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!model().searchOpen());
  }
};

QTEST_MAIN(TestTagTree)
#include "tst_tag_tree.moc"
