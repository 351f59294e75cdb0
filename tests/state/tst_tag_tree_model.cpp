/*
 * Turns the rows of the tag tree model into short text lines and compares them with what the tag
 * column should show for a given configuration. Each test builds a configuration from tag texts,
 * hands it to a model and then taps, toggles, searches or drops on rows found by kind and path.
 * The configuration's callbacks write to a shared log, which is how the tests see what reached the
 * outside. Expansion is kept in static sets and settings in AppPrefs, both shared between models,
 * so init resets them before each test.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "app/services/app_prefs.h"
#include "app/state/tag_tree_model.h"
#include "platform/key_value_store.h"
#include "support/tag_list_text.h"

namespace {
// One line per row: "Label*" for a selected entry, "  Label" for an indented one,
// "[CAPTION v|>]", "[field]", "pin:path=n", ". . #name=n +|-" (closed|open with children).
QStringList lines(const TagTreeModel& m) {
  QStringList out;
  for (const auto& r : m.rows()) {
    using K = TagTreeModel::Kind;
    QString s;
    switch (r.kind) {
      case K::entry: s = (r.indent ? QStringLiteral("  ") : QString()) + r.label; break;
      case K::caption:
        s = u'[' + r.label + (r.toggleable ? (r.open ? QStringLiteral(" v") : QStringLiteral(" >")) : QString()) + u']';
        break;
      case K::searchField: s = QStringLiteral("[field]"); break;
      case K::emptyLine: s = u'(' + r.label + u')'; break;
      // The count is an optional that is read unchecked here, so pinned and tag rows must carry
      // one.
      case K::pinned: s = QStringLiteral("pin:") + r.path + u'=' + QString::number(*r.count); break;
      case K::tag:
        s = QString(QStringLiteral(". ")).repeated(r.depth) + u'#' + r.label + u'=' + QString::number(*r.count);
        break;
    }
    if (r.hasChildren) s += r.open ? QStringLiteral(" -") : QStringLiteral(" +");
    if (r.selected) s += u'*';
    out << s;
  }
  return out;
}

int rowOf(const TagTreeModel& m, TagTreeModel::Kind kind, const QString& pathOrLabel) {
  return m.findRow(kind, pathOrLabel);
}
}  // namespace

class TestTagTreeModel : public QObject {
  Q_OBJECT

  QTemporaryDir _dir;
  std::unique_ptr<KeyValueStore> _prefs;
  // Numbers the preference files, so that each test starts from a file of its own and a setting
  // changed in one does not reach the next.
  int _files = 0;
  QStringList _log;

  // Builds the configuration shared by the tests. Tags come as "path=count" texts, and each
  // callback adds one line to _log, worded so that a test can tell a select, a menu, a dropped
  // note and a dropped tag apart.
  TagTreeConfig config(const QStringList& tags, const QStringList& pinned = {},
                       std::optional<QString> selected = std::nullopt) {
    TagTreeConfig c;
    c.tags = tagsFromText(tags);
    c.pinned = pinned;
    c.selectedTag = selected;
    c.onSelect = [this](const QString& p) { _log << QStringLiteral("select ") + p; };
    c.onTagActions = [this](const QString& p, const QPoint&) { _log << QStringLiteral("menu ") + p; };
    c.onDropNote = [this](const QString& p, const QString& id) { _log << QStringLiteral("note %1 on %2").arg(id, p); };
    c.onDropTag = [this](const QString& d, const QString& t) { _log << QStringLiteral("tag %1 on %2").arg(d, t); };
    auto entry = [this](const QString& label, bool drops, bool isSelected = false) {
      TagFilterEntry e{label, AppIcon::leafOutlined, isSelected, [this, label] { _log << QStringLiteral("tap ") + label; }, {}};
      // An entry without onDrop refuses notes; the drops table relies on Tasks and Canopy having
      // it and the others not.
      if (drops) e.onDrop = [this, label](const QString& id) { _log << QStringLiteral("note %1 on %2").arg(id, label); };
      return e;
    };
    c.scopes = {entry("All Knowledge", false, true), entry("Tasks", true)};
    c.covers = {entry("Map", false)};
    c.filters = {entry("Canopy", true), entry("Untagged", false)};
    return c;
  }

 private slots:
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
  void init() {
    _prefs = std::make_unique<KeyValueStore>(_dir.filePath(QStringLiteral("p%1.conf").arg(++_files)));
    AppPrefs::load(*_prefs);
    // These sets are static and outlive a model. Left filled, a node opened by one test would show
    // its children in the next.
    TagTreeModel::expanded().clear();
    TagTreeModel::canopyExpanded().clear();
    _log.clear();
  }

  void sections() {
    TagTreeModel m;
    // work counts 2 + 0 = 2 from its children. beta and empty have count 0 and are hidden, and
    // missing is pinned but has no tag, so it gets no row. The selection opens work in the tree
    // only: the pinned row keeps its closed mark.
    m.setConfig(config({"work/alpha=2", "work/beta=0", "home=1", "empty=0"}, {"work", "missing"}, "work/alpha"));
    QCOMPARE(lines(m), (QStringList{"All Knowledge*", "Tasks", "Map", "[FILTERS v]", "  Canopy", "  Untagged", "[CANOPY]",
                                    "pin:work=2 +", "[TAGS]", "#home=1", "#work=2 -", ". #alpha=2*"}));
  }

  void emptyStates() {
    TagTreeModel m;
    TagTreeConfig c = config({});
    c.filters.clear();
    m.setConfig(c);
    QCOMPARE(lines(m), (QStringList{"All Knowledge*", "Tasks", "Map", "[TAGS]", "(No tags yet.)"}));
    m.openSearch();
    m.setQuery(QStringLiteral("zzz"));
    QCOMPARE(lines(m).mid(3), (QStringList{"[field]", "(No tags match.)"}));
  }

  void hideEmptyTags() {
    TagTreeModel m;
    m.setConfig(config({"a/b=0", "a/c=1", "z=0"}, {"z"}));
    // mid(6) skips two scopes, one cover, the filters caption and its two entries. The pinned z
    // has count 0, so its row is hidden while the section's caption stays.
    QCOMPARE(lines(m).mid(6), (QStringList{"[CANOPY]", "[TAGS]", "#a=1 +"}));
    AppPrefs::setHideEmptyTags(false);  // the tree follows the setting by itself
    QCOMPARE(lines(m).mid(6), (QStringList{"[CANOPY]", "pin:z=0", "[TAGS]", "#a=1 +", "#z=0"}));
  }

  void hashQuerySearchesUnpruned() {
    TagTreeModel m;
    m.setConfig(config({"a/b=0", "a/c=1", "z=0"}, {"a"}));
    m.openSearch();
    m.setQuery(QStringLiteral(" # "));
    QVERIFY(m.searching());
    // The hash and the blanks leave no text to match, yet the model counts as searching: nodes
    // with children are open, tags with count 0 show and the pinned section is gone.
    QCOMPARE(lines(m).mid(6), (QStringList{"[field]", "#a=1 -", ". #b=0", ". #c=1", "#z=0"}));
    QVERIFY(!m.submitSearch());
    QVERIFY(_log.isEmpty());
    QVERIFY(m.searchOpen());
  }

  void pinnedPaths() {
    TagTreeModel m;
    m.setConfig(config({"a/b=1", "ab=1", "Work=1"}, {"work", "a", "nothing", "Work"}));
    // "a" exists only through "a/b"; "work" differs from "Work" in case.
    QCOMPARE(lines(m).mid(6, 3), (QStringList{"[CANOPY]", "pin:a=1 +", "pin:Work=1"}));
    // A pinned row opens through canopyExpanded, so the same path in the tree below keeps its own
    // state.
    m.toggle(rowOf(m, TagTreeModel::Kind::pinned, "a"));
    QCOMPARE(lines(m).mid(7, 3), (QStringList{"pin:a=1 -", ". #b=1", "pin:Work=1"}));
    QVERIFY(TagTreeModel::canopyExpanded().contains("a"));
    QVERIFY(!TagTreeModel::expanded().contains("a"));
  }

  void expansion() {
    TagTreeModel m;
    m.setConfig(config({"a/b/c=1", "a/x=1"}, {}, "a/b/c"));
    QCOMPARE(TagTreeModel::expanded(), (QSet<QString>{"a", "a/b", "a/b/c"}));
    m.toggle(rowOf(m, TagTreeModel::Kind::tag, "a/b"));
    QCOMPARE(lines(m).mid(7), (QStringList{"#a=2 -", ". #b=1 +", ". #x=1"}));
    // The same selection again opens nothing; a new one opens its prefixes.
    m.setConfig(config({"a/b/c=1", "a/x=1"}, {}, "a/b/c"));
    QVERIFY(!TagTreeModel::expanded().contains("a/b"));
    m.setConfig(config({"a/b/c=1", "a/x=1"}, {}, "a/b"));
    QVERIFY(TagTreeModel::expanded().contains("a/b"));
    // The sets outlive the model.
    TagTreeModel other;
    // This configuration selects nothing; a and a/b are open because the first model left them in
    // the shared sets.
    other.setConfig(config({"a/b/c=1", "a/x=1"}));
    QCOMPARE(lines(other).mid(7), (QStringList{"#a=2 -", ". #b=1 -", ". . #c=1", ". #x=1"}));
    // The filters caption folds its rows.
    other.tap(other.findCaption(TagTreeModel::Caption::filters));
    QCOMPARE(lines(other)[3], QStringLiteral("[FILTERS >]"));
    QCOMPARE(lines(other)[4], QStringLiteral("[TAGS]"));
  }

  // A payload beginning with "tag:" names a dragged tag; other text is taken as a note id.
  void drops_data() {
    QTest::addColumn<QString>("target");  // "tag:<path>", "pin:<path>" or an entry label
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("result");  // empty: refused
    QTest::newRow("note on tag") << "tag:a/b" << "01NOTE" << "note 01NOTE on a/b";
    // ab begins with the letters of a but is not below it, so descent has to be judged by whole
    // path parts.
    QTest::newRow("tag on other tag") << "tag:ab" << "tag:a" << "tag a on ab";
    QTest::newRow("tag on itself") << "tag:a" << "tag:a" << "";
    // A tag may not be moved into its own subtree; the reverse, a/b onto a, is allowed.
    QTest::newRow("tag on own descendant") << "tag:a/b" << "tag:a" << "";
    QTest::newRow("child on its parent") << "tag:a" << "tag:a/b" << "tag a/b on a";
    QTest::newRow("case differs: not a descendant") << "tag:a/b" << "tag:A" << "tag A on a/b";
    QTest::newRow("note on scope with drops") << "Tasks" << "01NOTE" << "note 01NOTE on Tasks";
    QTest::newRow("note on scope without drops") << "All Knowledge" << "01NOTE" << "";
    QTest::newRow("note on cover") << "Map" << "01NOTE" << "";
    QTest::newRow("note on filter") << "Canopy" << "01NOTE" << "note 01NOTE on Canopy";
    QTest::newRow("note on untagged") << "Untagged" << "01NOTE" << "";
    QTest::newRow("tag on filter") << "Canopy" << "tag:a" << "";
    QTest::newRow("note on pinned") << "pin:a" << "01NOTE" << "";
    QTest::newRow("empty payload") << "tag:a" << "" << "";
  }
  void drops() {
    QFETCH(QString, target);
    QFETCH(QString, payload);
    QFETCH(QString, result);
    TagTreeModel m;
    // Selecting a/b opens a, without which the row for a/b would not exist to be found.
    m.setConfig(config({"a/b=1", "ab=1", "A=1"}, {"a"}, "a/b"));
    int row = -1;
    if (target.startsWith("tag:")) row = rowOf(m, TagTreeModel::Kind::tag, target.mid(4));
    else if (target.startsWith("pin:")) row = rowOf(m, TagTreeModel::Kind::pinned, target.mid(4));
    else row = rowOf(m, TagTreeModel::Kind::entry, target);
    // A drop on a row that was not found could be refused as well, so the refused cases need this
    // check to mean anything.
    QVERIFY(row >= 0);
    // canDrop has to agree with drop and leave the log alone, as the log must hold the result
    // once.
    QCOMPARE(m.canDrop(row, payload), !result.isEmpty());
    QCOMPARE(m.drop(row, payload), !result.isEmpty());
    QCOMPARE(_log, result.isEmpty() ? QStringList() : QStringList{result});
  }

  void filterField() {
    TagTreeModel m;
    m.setConfig(config({"project=1", "projects/alpha=1", "work/project=1"}));
    QSignalSpy opened(&m, &TagTreeModel::searchOpened);
    QSignalSpy cleared(&m, &TagTreeModel::searchCleared);
    QSignalSpy closed(&m, &TagTreeModel::searchClosed);
    m.openSearch();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(lines(m)[6], QStringLiteral("[field]"));
    // The pinned section and the caption give way while searching; every node opens.
    m.setQuery(QStringLiteral("alp"));
    QCOMPARE(lines(m).mid(7), (QStringList{"#projects=1 -", ". #alpha=1"}));
    // Escape empties a filled field, then closes it.
    m.escapeSearch();
    QCOMPARE(cleared.size(), 1);
    QVERIFY(m.searchOpen());
    QCOMPARE(m.query(), QString());
    m.escapeSearch();
    QCOMPARE(closed.size(), 1);
    QVERIFY(!m.searchOpen());
    QCOMPARE(lines(m)[6], QStringLiteral("[TAGS]"));
    // Enter selects the best match and closes the field.
    m.openSearch();
    // The hash and the case are ignored. Of the three tags the one named exactly project wins over
    // projects/alpha and work/project.
    m.setQuery(QStringLiteral("#Project"));
    QVERIFY(m.submitSearch());
    QCOMPARE(_log, QStringList{"select project"});
    QVERIFY(!m.searchOpen());
    QCOMPARE(m.query(), QString());
  }

  void tapsAndMenus() {
    TagTreeModel m;
    m.setConfig(config({"a/b=1"}, {"a"}));
    m.openSearch();
    m.tap(rowOf(m, TagTreeModel::Kind::pinned, "a"));
    QVERIFY(m.searchOpen());  // a pinned row leaves the field open
    m.tap(rowOf(m, TagTreeModel::Kind::tag, "a"));
    QVERIFY(!m.searchOpen());  // a tag row closes it
    m.tap(rowOf(m, TagTreeModel::Kind::entry, "Map"));
    QVERIFY(m.showActions(rowOf(m, TagTreeModel::Kind::tag, "a"), QPoint(1, 2)));
    QVERIFY(m.showActions(rowOf(m, TagTreeModel::Kind::pinned, "a"), QPoint(1, 2)));
    QVERIFY(!m.showActions(rowOf(m, TagTreeModel::Kind::entry, "Map"), QPoint(1, 2)));
    QVERIFY(!m.showActions(m.findCaption(TagTreeModel::Caption::tags), QPoint(1, 2)));
    QCOMPARE(_log, (QStringList{"select a", "select a", "tap Map", "menu a", "menu a"}));
    QVERIFY(m.isDraggable(rowOf(m, TagTreeModel::Kind::tag, "a")));
    QVERIFY(!m.isDraggable(rowOf(m, TagTreeModel::Kind::pinned, "a")));
  }
};

QTEST_GUILESS_MAIN(TestTagTreeModel)
#include "tst_tag_tree_model.moc"
