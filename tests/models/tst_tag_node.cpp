/*
 * Checks how slash-separated tags with counts become trees of TagNode, and how those trees are
 * pruned, filtered and searched. tagsFromText() turns compact texts such as a/b=3 into the input
 * of buildForest(), the operation under test runs on the result, and shape() renders a tree or
 * forest as one line to compare with the expected text. Tests share no state; each builds its own
 * forest.
 */
#include <QtTest>

#include "app/models/tag_node.h"
#include "support/tag_list_text.h"

namespace {
// "a(b(c),x)": names with their children, in `children` order; counts as ":n".
QString shape(const TagNode& n) {
  // A zero count gets no suffix, so an ancestor that exists only through its children prints as a
  // bare name.
  QString s = n.name();
  if (n.count) s += u':' + QString::number(n.count);
  // Leaves return here, which ends the recursion and avoids empty brackets.
  if (!n.hasChildren()) return s;
  QStringList kids;
  for (const TagNode* c : n.children()) kids << shape(*c);
  return s + u'(' + kids.join(u',') + u')';
}
// An empty forest gives an empty string, which the rows use for "nothing left".
QString shape(const QList<TagNode>& roots) {
  QStringList out;
  for (const TagNode& r : roots) out << shape(r);
  return out.join(u' ');
}
}  // namespace

class TestTagNode : public QObject {
  Q_OBJECT
 private slots:
  void build_data() {
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("forest");
    // Tags without a single non-blank segment create no node, whatever their count.
    QTest::newRow("empty, slash, blank slash") << QStringList{"=4", "/=2", " / =3"} << "";
    QTest::newRow("double slash") << QStringList{"a//b=2"} << "a(b:2)";
    QTest::newRow("blanks around segments") << QStringList{"  a / b  =2"} << "a(b:2)";
    QTest::newRow("ancestor only") << QStringList{"a/b=3"} << "a(b:3)";
    // Both texts name the same path once blanks are trimmed, and the later count replaces the
    // earlier one: 5, not 7.
    QTest::newRow("later duplicate wins") << QStringList{"a/b=2", "a / b=5"} << "a(b:5)";
    QTest::newRow("case makes two nodes") << QStringList{"Work=1", "work=2"} << "Work:1 work:2";
    // Sorting by character code would put C first. A tag without "=" gets the count 1.
    QTest::newRow("sorted without case") << QStringList{"b", "C", "a/z", "a/Y"} << "a(Y:1,z:1) b:1 C:1";
  }
  void build() {
    QFETCH(QStringList, tags);
    QFETCH(QString, forest);
    QCOMPARE(shape(TagNode::buildForest(tagsFromText(tags))), forest);
  }

  void pathsAndTotals() {
    const QList<TagNode> roots = TagNode::buildForest(tagsFromText({" a / b =3", "a/b/c=2", "a=1"}));
    QCOMPARE(roots.size(), 1);
    QCOMPARE(roots[0].path(), QStringLiteral("a"));
    // 1 for a itself, 3 for a/b and 2 for a/b/c.
    QCOMPARE(roots[0].totalCount(), 6);
    const TagNode* b = roots[0].child(QStringLiteral("b"));
    QCOMPARE(b->path(), QStringLiteral("a/b"));
    QCOMPARE(b->child(QStringLiteral("c"))->path(), QStringLiteral("a/b/c"));
    // Compares addresses: find() must return the node inside roots, not a copy, so the pointer is
    // valid only while roots lives.
    QCOMPARE(TagNode::find(roots, QStringLiteral("a/b/c")), b->child(QStringLiteral("c")));
    // Lookup by path respects case, unlike the queries of filterForest() and bestMatch().
    QCOMPARE(TagNode::find(roots, QStringLiteral("a/B")), nullptr);
  }

  void prune_data() {
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("pruned");
    QTest::newRow("empty ancestor with notes below stays") << QStringList{"a=0", "a/b=0", "a/b/c=2"} << "a(b(c:2))";
    // y has no count and loses its only child z, so it must go too. That requires pruning the
    // children before judging their parent.
    QTest::newRow("childless empty goes") << QStringList{"a=1", "a/x=0", "a/y=0", "a/y/z=0"} << "a:1";
    QTest::newRow("root itself stays") << QStringList{"a=0", "a/b=0"} << "a";
  }
  void prune() {
    QFETCH(QStringList, tags);
    QFETCH(QString, pruned);
    QList<TagNode> roots = TagNode::buildForest(tagsFromText(tags));
    // Works in place and keeps the root even when nothing is left in it, so dropping an empty root
    // is up to the caller.
    roots[0].pruneEmpty();
    QCOMPARE(shape(roots[0]), pruned);
  }

  void filter_data() {
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("forest");
    const QStringList abc{"a/b/c", "a/x"};
    QTest::newRow("blank query unchanged") << abc << "   " << "a(b(c:1),x:1)";
    QTest::newRow("hash alone unchanged") << abc << " # " << "a(b(c:1),x:1)";
    // a stays as the way to the match and c as part of its subtree, while x is dropped.
    QTest::newRow("branch to the match and its subtree") << abc << "b" << "a(b(c:1))";
    QTest::newRow("hash and case ignored") << abc << "#A/X" << "a(x:1)";
    QTest::newRow("matching root keeps all") << QStringList{"work/a", "work/b", "home"} << "work" << "work(a:1,b:1)";
    QTest::newRow("no match") << abc << "zzz" << "";
  }
  void filter() {
    QFETCH(QStringList, tags);
    QFETCH(QString, query);
    QFETCH(QString, forest);
    QCOMPARE(shape(TagNode::filterForest(TagNode::buildForest(tagsFromText(tags)), query)), forest);
  }

  void bestMatch_data() {
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("match");  // empty: none
    const QStringList projects{"project", "projects/alpha", "work/project"};
    // proj also occurs in projects, projects/alpha and work/project; the shortest path wins.
    QTest::newRow("prefix, shortest") << projects << "proj" << "project";
    QTest::newRow("exact name before path end") << projects << "#Project" << "project";
    QTest::newRow("path equals query") << QStringList{"a/b/c", "b/c/d"} << "b/c" << "b/c";
    // b/c also occurs in the shorter xb/c, but not at the start of a segment, so the longer a/b/c
    // wins.
    QTest::newRow("path end before a shorter other") << QStringList{"xb/c", "a/b/c"} << "b/c" << "a/b/c";
    QTest::newRow("stored case returned") << QStringList{"Reading/List"} << "list" << "Reading/List";
    QTest::newRow("nothing contains it") << projects << "zzz" << "";
    QTest::newRow("hash alone") << projects << "#" << "";
  }
  void bestMatch() {
    QFETCH(QStringList, tags);
    QFETCH(QString, query);
    QFETCH(QString, match);
    const auto got = TagNode::bestMatch(TagNode::buildForest(tagsFromText(tags)), query);
    QCOMPARE(got.value_or(QString()), match);
  }
};

QTEST_APPLESS_MAIN(TestTagNode)
#include "tst_tag_node.moc"
