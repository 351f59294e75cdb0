/*
 * Checks the functions that split tag paths and work out a new path from what a user answered in a
 * prompt. Paths are levels joined by slashes, and an empty parent means the top level. The three
 * prompt functions take an optional answer and return an optional path, where no value means that
 * nothing is to be done.
 */
#include <QtTest>

#include "app/util/tag_paths.h"

using Answer = std::optional<QString>;
// An answer without a value is a cancelled prompt, while an empty string is a real answer; the
// tables below treat the two differently.
Q_DECLARE_METATYPE(Answer)

class TestTagPaths : public QObject {
  Q_OBJECT
 private slots:
  // The leaf is what follows the last slash and the parent all before it: "a/b/c" gives "c" and
  // "a/b".
  void split_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<QString>("parent");
    QTest::newRow("nested") << "a/b/c" << "c" << "a/b";
    QTest::newRow("top level") << "a" << "a" << "";
  }
  void split() {
    QFETCH(QString, path);
    QFETCH(QString, leaf);
    QFETCH(QString, parent);
    QCOMPARE(tagLeaf(path), leaf);
    QCOMPARE(tagParent(path), parent);
  }

  void newTag_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Answer>("path");
    QTest::newRow("under parent") << "work" << Answer("projects") << Answer("work/projects");
    QTest::newRow("slashes trimmed") << "work" << Answer("/projects/") << Answer("work/projects");
    QTest::newRow("blank") << "work" << Answer("") << Answer();
    // Trimming the slashes leaves nothing, so there is no tag to make.
    QTest::newRow("only slashes") << "" << Answer("///") << Answer();
    // Slashes inside the answer make levels, and an empty parent adds no slash in front.
    QTest::newRow("levels at top") << "" << Answer("a/b") << Answer("a/b");
    QTest::newRow("cancelled") << "" << Answer() << Answer();
  }
  void newTag() {
    QFETCH(QString, parent);
    QFETCH(Answer, answer);
    QFETCH(Answer, path);
    QCOMPARE(newTagPathFromAnswer(parent, answer), path);
  }

  void rename_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Answer>("renamed");
    QTest::newRow("nested") << "work/old" << Answer("new") << Answer("work/new");
    // The comparison with the old name is case-sensitive, so a change of case alone is a rename,
    // whereas the same spelling gives no value.
    QTest::newRow("case only") << "work/old" << Answer("Old") << Answer("work/Old");
    QTest::newRow("same") << "work/old" << Answer("old") << Answer();
    // A rename replaces only the leaf; another level would be a move.
    QTest::newRow("slash refused") << "work/old" << Answer("x/y") << Answer();
    QTest::newRow("empty") << "work/old" << Answer("") << Answer();
    QTest::newRow("top level") << "old" << Answer("new") << Answer("new");
  }
  void rename() {
    QFETCH(QString, path);
    QFETCH(Answer, answer);
    QFETCH(Answer, renamed);
    QCOMPARE(renamedTagPathFromAnswer(path, answer), renamed);
  }

  void move_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<Answer>("moved");
    // The answer is the new parent, so here an empty one is valid and means the top level, unlike
    // in newTag and rename.
    QTest::newRow("to top") << "work/alpha" << Answer("") << Answer("alpha");
    QTest::newRow("trailing slash") << "work/alpha" << Answer("personal/") << Answer("personal/alpha");
    // The tag is already there, so no path comes back and nothing is moved.
    QTest::newRow("same parent") << "work/alpha" << Answer("work") << Answer();
    QTest::newRow("top to top") << "alpha" << Answer("") << Answer();
    QTest::newRow("cancelled") << "alpha" << Answer() << Answer();
  }
  void move() {
    QFETCH(QString, path);
    QFETCH(Answer, answer);
    QFETCH(Answer, moved);
    QCOMPARE(movedTagPathFromAnswer(path, answer), moved);
  }
};

QTEST_APPLESS_MAIN(TestTagPaths)
#include "tst_tag_paths.moc"
