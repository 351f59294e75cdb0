/*
 * Checks the two graphs built from a list of notes: buildNoteGraph joins notes that link to each
 * other, and buildTagGraph joins notes to hubs for their tags and each hub to its parent. Small
 * helpers make notes and flatten a graph into lists of text, so order is compared along with
 * content. Later tests cover the JSON the graph is written as, the notes listed under a tag, and
 * how search hits on notes spread to hubs. Everything is built in memory and nothing is shared
 * between tests.
 */
#include <QtTest>

#include "app/util/note_graph.h"
#include "app/util/note_preview.h"

namespace {

// The title is the id unless a test changes it. An empty body is not assigned, so the note keeps
// whatever Note starts with.
Note note(const QString& id, const QStringList& tags = {}, const QString& body = {}) {
  Note n;
  n.id = id;
  n.title = id;
  n.tags = tags;
  if (!body.isEmpty()) n.body = body;
  return n;
}

QString link(const QString& id) { return QStringLiteral("corvel://note/") + id; }

QStringList ids(const NoteGraph& graph) {
  QStringList out;
  for (const NoteGraphNode& n : graph.nodes) out << n.id;
  return out;
}

// The pointer goes into the graph's own list, so the graph has to outlive it. The tests use it
// without a null check, so ask only for ids the graph is expected to hold.
const NoteGraphNode* node(const NoteGraph& graph, const QString& id) {
  for (const NoteGraphNode& n : graph.nodes)
    if (n.id == id) return &n;
  return nullptr;
}

// Writes a link between hubs with => and a link that starts at a note with ->, in the order the
// graph holds them.
QStringList links(const NoteGraph& graph) {
  QStringList out;
  for (const NoteGraphLink& l : graph.links) out << l.source + (l.taxonomy ? " => " : " -> ") + l.target;
  return out;
}

// Keeps the order of the hit map, so the expected lists also pin the order in which hits were
// added.
QStringList hitList(const CoverHitMap& hits) {
  QStringList out;
  for (const QString& id : hits.ids()) out << id + "=" + hits.kind(id);
  return out;
}

}  // namespace

class TestNoteGraph : public QObject {
  Q_OBJECT
 private slots:
  void emptyListKeepsTheKind() {
    for (NoteGraphKind kind : {NoteGraphKind::links, NoteGraphKind::tags}) {
      const NoteGraph graph = buildGraph(kind, {});
      QVERIFY(graph.nodes.isEmpty());
      QVERIFY(graph.links.isEmpty());
      QCOMPARE(graph.kind, kind);
    }
    QCOMPARE(NoteGraph::empty().kind, NoteGraphKind::links);
    QCOMPARE(noteGraphKindFromName("tags"), NoteGraphKind::tags);
    // A name that is not known falls back to the links graph.
    QCOMPARE(noteGraphKindFromName("whatever"), NoteGraphKind::links);
  }

  void linksLayout_data() {
    QTest::addColumn<QList<Note>>("notes");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("nodes");
    // A link to the note itself and a link to an id no note has are both dropped, yet the note
    // stays as a node without links.
    QTest::newRow("self and missing") << QList<Note>{note("a", {}, link("a") + " " + link("zz")), note("b")}
                                      << QStringList{} << QStringList{"a", "b"};
    QTest::newRow("twice counted once")
        << QList<Note>{note("b", {}, link("a") + " " + link("a")), note("a")} << QStringList{"b -> a"} << QStringList{"a", "b"};
    // Two notes that link to each other share one link, and its source is the note that comes
    // first in the list. The nodes come out as a, b all the same, so their order does not follow
    // the list.
    QTest::newRow("each other: first visited")
        << QList<Note>{note("b", {}, link("a")), note("a", {}, link("b"))} << QStringList{"b -> a"}
        << QStringList{"a", "b"};
    // A note without an id gives no node, and its link to a goes with it.
    QTest::newRow("empty id left out") << QList<Note>{note("", {}, link("a")), note("a")} << QStringList{}
                                       << QStringList{"a"};
    // The closing bracket ends b and the hyphen ends c, so the text after them is not part of an
    // id. The last two addresses have no id at all and give no link.
    QTest::newRow("id ends at the first other character")
        << QList<Note>{note("a", {}, "[x](" + link("b") + ") " + link("c") + "-d corvel://note/ corvel://note/#"), note("b"),
                       note("c")}
        << QStringList{"a -> b", "a -> c"} << QStringList{"a", "b", "c"};
    QTest::newRow("scheme is case-sensitive")
        << QList<Note>{note("a", {}, "CORVEL://note/b"), note("b")} << QStringList{} << QStringList{"a", "b"};
  }
  void linksLayout() {
    QFETCH(QList<Note>, notes);
    QFETCH(QStringList, links);
    QFETCH(QStringList, nodes);
    const NoteGraph graph = buildNoteGraph(notes);
    // The leading :: reaches the helper above, since the local list of the same name hides it.
    QCOMPARE(::links(graph), links);
    QCOMPARE(ids(graph), nodes);
    QCOMPARE(graph.kind, NoteGraphKind::links);
  }

  // A note's size is 1 plus the square root of its number of links, whichever end it is on: z has
  // none and gets 1, x has one and gets 2, h has two and gets about 2.41.
  void noteNodeSizesAndFields() {
    Note hub = note("h", {"Work/Plans"}, "# Title line\nSee " + link("x") + " and " + link("y"));
    hub.title = "  ";
    hub.pinned = true;
    hub.status = QString("todo");
    Note blankStatus = note("x");
    // The status is present but empty here, which must not make the note a task.
    blankStatus.status = QString();
    const NoteGraph graph = buildNoteGraph({hub, blankStatus, note("y"), note("z")});
    QCOMPARE(node(graph, "z")->val, 1.0);
    QCOMPARE(node(graph, "x")->val, 2.0);
    QVERIFY(qAbs(node(graph, "h")->val - (1 + std::sqrt(2.0))) < 1e-9);
    const NoteGraphNode& h = *node(graph, "h");
    QCOMPARE(h.title, "Untitled");
    // The group is the first part of the tag in lower case, so Work/Plans gives work. A note
    // without tags gets untagged.
    QCOMPARE(h.group, "work");
    QVERIFY(h.snippet.startsWith("See "));
    QVERIFY(h.pinned && h.task);
    QVERIFY(!node(graph, "x")->task);
    QCOMPARE(node(graph, "x")->group, "untagged");
    QCOMPARE(h.kind, "note");
    QVERIFY(!h.tag && !h.label);
  }

  // The snippet in the graph must equal one made from the whole body, so any shortcut that reads
  // only the start of a long body has to give the same text. Each body here is a case where
  // cutting early could show.
  void snippetOfALongBodyIsTheWholeBodys() {
    QString body = "# Title\n";
    for (int i = 0; i < 60; ++i) body += QString("Line %1 with **bold** and [a link](x) in it.\n").arg(i);
    // The code fence opens at character 479 and closes only after about 900 more, so a cut between
    // the two leaves it open.
    QString fenced = "# Title\n" + QString(470, 'a') + "\n```\ncode " + QString(900, 'c') + "\n```\nafter\n";
    // The first word comes after 600 blank lines, so a cut among them would find no text for the
    // snippet.
    QString shortHead = "# Title\n" + QString("\n").repeated(600) + "word " + QString(1200, 'z');
    for (const QString& b : {body, fenced, shortHead, QString("  \n\n# Only a title"), QString("\n \nTitle\nnext"),
                             QString(), QString("Title\n")}) {
      const NoteGraph graph = buildNoteGraph({note("n", {}, b)});
      QCOMPARE(graph.nodes.first().snippet, markdownSnippet(bodyAfterTitle(b), 90));
    }
  }

  // The first a has no links, so the link from a to b can come only from the later note, and there
  // is still just one node for a.
  void duplicateIdKeepsPlaceCarriesLaterNote() {
    Note later = note("a", {}, link("b"));
    later.title = "Later";
    const NoteGraph graph = buildNoteGraph({note("a"), note("c", {}, link("b")), later, note("b")});
    QCOMPARE(ids(graph), (QStringList{"a", "b", "c"}));
    QCOMPARE(node(graph, "a")->title, "Later");
    // "a" is visited at its first place, so its link comes before c's.
    QCOMPARE(links(graph), (QStringList{"a -> b", "c -> b"}));
  }

  void filingTags_data() {
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("filed");
    // Tags are trimmed and put in lower case before they are compared, so the first two become
    // one. The tag with a source: prefix is not used for filing.
    QTest::newRow("case, blank, system") << QStringList{"Work", "work ", "source:web"} << QStringList{"work"};
    QTest::newRow("empty dropped, order kept") << QStringList{"  ", "b", "A"} << QStringList{"b", "a"};
  }
  void filingTags() {
    QFETCH(QStringList, tags);
    QFETCH(QStringList, filed);
    QCOMPARE(::filingTags(tags), filed);
  }

  void tagHubIds() {
    QCOMPARE(tagHubId("a/b"), "tag:a/b");
    // The prefix alone is enough to count as a hub id, even with no path after it.
    QVERIFY(isTagHubId("tag:"));
    QVERIFY(!isTagHubId("tagx"));
    QCOMPARE(tagPathFromHubId("tag:a/b"), std::optional<QString>("a/b"));
    QCOMPARE(tagPathFromHubId("note1"), std::nullopt);
    QCOMPARE(tagDepth(""), 0);
    // Depth is the number of slashes, so a top tag and the empty path both give 0.
    QCOMPARE(tagDepth("a/b/c"), 2);
  }

  // One tag with three parts makes three hubs. The note links only to the deepest one, and the
  // others are reached from hub to parent, yet each of the three counts the note.
  void tagHierarchyOfOneNote() {
    const NoteGraph graph = buildTagGraph({note("n", {"A/B/C"})});
    QCOMPARE(graph.kind, NoteGraphKind::tags);
    QCOMPARE(ids(graph), (QStringList{"n", "tag:a", "tag:a/b", "tag:a/b/c"}));
    QCOMPARE(links(graph), (QStringList{"n -> tag:a/b/c", "tag:a/b/c => tag:a/b", "tag:a/b => tag:a"}));
    struct Expected {
      const char* id;
      double val;
      int depth;
      const char* label;
    };
    // A hub's size is the square root of its note count plus 3.1 at the top level or 2.6 below it:
    // with one note that is 4.1 for a and 3.6 for the two under it.
    for (const Expected& e : {Expected{"tag:a", 4.1, 0, "#a"}, Expected{"tag:a/b", 3.6, 1, "#b"},
                              Expected{"tag:a/b/c", 3.6, 2, "#c"}}) {
      const NoteGraphNode& hub = *node(graph, e.id);
      QCOMPARE(hub.snippet, "1 note");
      QVERIFY2(qAbs(hub.val - e.val) < 1e-9, e.id);
      QCOMPARE(hub.depth, e.depth);
      QCOMPARE(hub.label, std::optional<QString>(e.label));
      QCOMPARE(hub.group, "a");
      QCOMPARE(hub.kind, "tag");
      // The title shows the whole path while the label shows its last part; mid(4) takes off the
      // tag: prefix.
      QCOMPARE(hub.title, QString("#") + QString(e.id).mid(4));
      QVERIFY(!hub.pinned && !hub.task);
    }
    // In this graph a note's size grows with its tags: 1 + 0.4 * sqrt(1) = 1.4.
    QVERIFY(qAbs(node(graph, "n")->val - 1.4) < 1e-9);
  }

  void tagHubValues() {
    // Three notes under work (two directly below), one untagged note.
    const NoteGraph graph =
        buildTagGraph({note("1", {"work/x"}), note("2", {"work/x", "work"}), note("3", {"work/y"}), note("4")});
    QCOMPARE(node(graph, "tag:work")->snippet, "3 notes");
    // Note 2 is filed both at work and at work/x but counts once for work, so the root is of 3,
    // not 4.
    QVERIFY(qAbs(node(graph, "tag:work")->val - (std::sqrt(3.0) + 3.1)) < 1e-9);
    QCOMPARE(node(graph, "tag:work/x")->snippet, "2 notes");
    // Without tags the note stays in the graph, at the base size and with no hub.
    QCOMPARE(node(graph, "4")->val, 1.0);
    // Two tags give 1 + 0.4 * 1.414, about 1.57.
    QVERIFY(qAbs(node(graph, "2")->val - (1 + 0.4 * std::sqrt(2.0))) < 1e-9);
    // Note 2's own tags are both linked; the taxonomy link x→work is shared with none.
    QCOMPARE(links(graph), (QStringList{"1 -> tag:work/x", "2 -> tag:work/x", "2 -> tag:work", "3 -> tag:work/y",
                                        "tag:work/x => tag:work", "tag:work/y => tag:work"}));
  }

  void sharedLeafLabels_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    QTest::newRow("work/ideas") << "work/ideas" << "#ideas · work";
    QTest::newRow("home/ideas") << "home/ideas" << "#ideas · home";
    QTest::newRow("ideas alone") << "ideas" << "#ideas";
    // Only the nearest parent is named, so the label says b and leaves out a.
    QTest::newRow("deep parent leaf") << "a/b/ideas" << "#ideas · b";
    QTest::newRow("unique leaf") << "work" << "#work";
  }
  void sharedLeafLabels() {
    QFETCH(QString, path);
    QFETCH(QString, label);
    // These are the same paths as the hubs of the graph below, so the direct call and the built
    // graph have to agree on each label.
    const QStringList all{"work", "work/ideas", "home", "home/ideas", "ideas", "a", "a/b", "a/b/ideas"};
    QCOMPARE(tagHubDisplayLabel(path, all), label);
    const NoteGraph graph =
        buildTagGraph({note("1", {"work/ideas"}), note("2", {"home/ideas"}), note("3", {"ideas", "a/b/ideas"})});
    QCOMPARE(node(graph, tagHubId(path))->label, std::optional<QString>(label));
    // A leaf seen once (the path itself counts) has no parent part.
    QCOMPARE(tagHubDisplayLabel("x/solo", {}), "#solo");
  }

  // The slash at the start has nothing before it, so no hub with an empty path is made and no link
  // leads up to one. It still counts for the depth, which gives the smaller hub size 1 + 2.6 =
  // 3.6.
  void leadingSlashHasNoParent() {
    const NoteGraph graph = buildTagGraph({note("n", {"/top"})});
    QCOMPARE(ids(graph), (QStringList{"n", "tag:/top"}));
    const NoteGraphNode& hub = *node(graph, "tag:/top");
    QCOMPARE(hub.depth, 1);
    QVERIFY(qAbs(hub.val - 3.6) < 1e-9);
    QCOMPARE(hub.group, "");
    // The text before the first slash is empty and is kept as the group, which differs from the
    // untagged group of a note without tags.
    QCOMPARE(node(graph, "n")->group, "");
    QCOMPARE(links(graph), (QStringList{"n -> tag:/top"}));
  }

  void jsonKeyOrder() {
    NoteGraph graph = buildTagGraph({note("n", {"a/b"}, "# T\nbody")});
    const QString text = QString::fromStdString(graph.toJson().dump());
    // The note's object closes right after depth: the tag and label keys are written for hubs
    // only.
    QVERIFY2(text.startsWith(R"({"kind":"tags","nodes":[{"id":"n","title":"n","group":"a","snippet":"body",)"
                             R"("val":1.4,"pinned":false,"task":false,"kind":"note","depth":0},)"
                             R"({"id":"tag:a","title":"#a","group":"a","snippet":"1 note","val":4.1,"pinned":false,)"
                             R"("task":false,"kind":"tag","depth":0,"tag":"a","label":"#a"})"),
             qPrintable(text));
    // The taxonomy key is left out of a link from a note and written only where it is true.
    QVERIFY2(text.endsWith(R"("links":[{"source":"n","target":"tag:a/b"},)"
                           R"({"source":"tag:a/b","target":"tag:a","taxonomy":true}]})"),
             qPrintable(text));
    const QString plain = QString::fromStdString(buildNoteGraph({note("z")}).toJson().dump());
    // A whole number keeps its decimal point, so a size is written as 1.0 and not as 1.
    QVERIFY2(plain.contains(R"("val":1.0)"), qPrintable(plain));
    // The text the page gets says the same, with quotes, controls and non-ASCII text escaped.
    Note odd = note("q\"\\", {"Ünï/\tx"}, "# T\n\"quoted\" \u0001 " + link("z"));
    // The two writers are compared after parsing, because they may escape the same character in
    // different ways and still mean the same.
    for (const NoteGraph& g : {graph, buildTagGraph({odd, note("z")}), buildNoteGraph({odd, note("z")})}) {
      QCOMPARE(nlohmann::ordered_json::parse(g.toJsonText().toStdString()), g.toJson());
    }
    // A pair of surrogates is one character; a lone one is written as "?", as UTF-8 has it.
    const QString broken = QStringLiteral("a\U0001F600b") + QChar(0xD800) + "c" + QChar(0xDC00);
    const NoteGraph surrogates = buildNoteGraph({note("s", {}, "# " + broken + "\n" + broken)});
    QCOMPARE(nlohmann::ordered_json::parse(surrogates.toJsonText().toStdString()), surrogates.toJson());
    // The emoji's pair stays one character, and each of the two lone halves turns into its own
    // question mark.
    QVERIFY(surrogates.toJsonString().contains(QStringLiteral("\"snippet\":\"a\U0001F600b?c?\"")));
    QCOMPARE(surrogates.toJsonString().toUtf8(), surrogates.toJsonText());
    // For this plain graph the text must match the dump byte for byte, so key order and number
    // format are pinned for the direct writer too.
    QCOMPARE(QString::fromUtf8(graph.toJsonText()), text);
  }

  // Pinned notes come first, then the most recently updated, so the pinned one leads although its
  // date is the oldest. The tag is matched without regard to case, and notes below it count as
  // well.
  void notesUnderTag() {
    Note old = note("old", {"Work/Plans"});
    old.updatedAt = QDateTime(QDate(2024, 1, 1), QTime(9, 0));
    Note recent = note("recent", {"work"});
    recent.updatedAt = QDateTime(QDate(2024, 3, 1), QTime(9, 0));
    Note pinned = note("pinned", {"work/x"});
    pinned.updatedAt = QDateTime(QDate(2023, 1, 1), QTime(9, 0));
    pinned.pinned = true;
    // The notes shop and sys start with the same letters but have no slash after work, so they are
    // not under that tag.
    const QList<Note> notes{old, recent, note("shop", {"workshop"}), pinned, note("sys", {"work:x"})};
    QStringList got;
    for (const Note& n : ::notesUnderTag("WORK", notes)) got << n.id;
    QCOMPARE(got, (QStringList{"pinned", "recent", "old"}));
  }

  void expandTagGraphHits_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");
    // A hit passes its own kind to the hub the note is filed at, and the parents above that hub
    // are marked context only.
    QTest::newRow("found note") << "zzz" << "semantic"
                                << QStringList{"n=semantic", "tag:work/projects=semantic", "tag:work=context"};
    // Blanks and capitals in the query are ignored, and two letters are enough to name a hub. A
    // hub named this way is a keyword hit, which replaces the context mark work would otherwise
    // get.
    QTest::newRow("wo names work") << " WO " << "keyword"
                                   << QStringList{"n=keyword", "tag:work/projects=keyword", "tag:work=keyword"};
    // One letter is too short to name a hub, so work stays a context hit although its name starts
    // with it.
    QTest::newRow("w names nothing") << "w" << "both"
                                     << QStringList{"n=both", "tag:work/projects=both", "tag:work=context"};
  }
  // The note m and its home hub are in the graph but not among the hits, so a row also fails if
  // marks spread to an unrelated branch.
  void expandTagGraphHits() {
    QFETCH(QString, query);
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);
    const NoteGraph graph = buildTagGraph({note("n", {"work/projects"}), note("m", {"home"})});
    QCOMPARE(hitList(::expandTagGraphHits(graph, CoverHitMap{{"n", kind}}, query)), expected);
  }

  void expandTagGraphHitsByName() {
    const NoteGraph graph = buildTagGraph({note("n", {"work/projects"}), note("m", {"home"}), note("k", {"a/b/c"})});
    // Only hubs are named; the first kind stays; a context ancestor chain reaches the top.
    QCOMPARE(hitList(::expandTagGraphHits(graph, CoverHitMap{{"m", "keyword"}}, "proj")),
             (QStringList{"m=keyword", "tag:home=keyword", "tag:work/projects=keyword", "tag:work=context"}));
    // The query is looked for in the whole path, slash included, so b/c finds the hub a/b/c. Hubs
    // can be hit with no note hit at all, and the note k filed there is not added.
    QCOMPARE(hitList(::expandTagGraphHits(graph, CoverHitMap(), "b/c")), (QStringList{"tag:a/b/c=keyword", "tag:a/b=context",
                                                                        "tag:a=context"}));
    // An empty query names no hub; otherwise it would be found in each path and light up the whole
    // graph.
    QVERIFY(::expandTagGraphHits(graph, CoverHitMap(), "").isEmpty());
  }
};

// These tests need no event loop, so they run without an application object.
QTEST_APPLESS_MAIN(TestNoteGraph)
#include "tst_note_graph.moc"
