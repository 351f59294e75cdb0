/*
 * Checks the rules for tags as text, as entries of a list and as hashtags inside Markdown.
 * Normalizing and the list functions compare without regard to case but keep the spelling that is
 * there. The extraction reads hashtags from a note and skips code and link addresses, and the
 * rename rewrites the same hashtags in place. The two must agree: the rename test reads its own
 * result back and compares it with the renamed list.
 */
#include <QtTest>

#include "app/util/tag_rules.h"

class TestTagRules : public QObject {
  Q_OBJECT
 private slots:
  // One leading hash goes, runs of blanks become one, and blanks, slashes and dashes at the end
  // are cut. An empty result means there is no tag.
  void normalize_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("tag");
    QTest::newRow("blanks") << "   \t" << "";
    QTest::newRow("hash alone") << "#" << "";
    QTest::newRow("hash and blanks") << "#   " << "";
    QTest::newRow("slash alone") << "/" << "";
    QTest::newRow("words") << "#Reading  List//" << "Reading List";
    // The end is cut until nothing more fits: "work/to-do-/" loses the slash, then the dash. The
    // dash inside "to-do" stays.
    QTest::newRow("inner slash and dash kept") << " work/to-do-/ " << "work/to-do";
    QTest::newRow("one hash dropped") << "##x" << "#x";
    // A no-break space and an em space count as blanks, and the two together become a single
    // space.
    QTest::newRow("unicode blanks") << "a\u00a0\u2003b" << "a b";
  }
  void normalize() {
    QFETCH(QString, raw);
    QFETCH(QString, tag);
    QCOMPARE(normalizeTag(raw), tag);
  }

  // A tag is under a path when it is the path itself or goes on with a slash after it, in whatever
  // case.
  void under_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("under");
    QTest::newRow("child") << "Work/Plans" << "work" << true;
    QTest::newRow("same") << "WORK" << "work" << true;
    // A plain prefix test would accept this; the next character has to be a slash.
    QTest::newRow("prefix word") << "workshop" << "work" << false;
    QTest::newRow("parent") << "work" << "work/plans" << false;
  }
  void under() {
    QFETCH(QString, tag);
    QFETCH(QString, path);
    QFETCH(bool, under);
    QCOMPARE(tagUnder(tag, path), under);
  }

  void addAndRemove() {
    const QStringList tags{"Work", "home"};
    const QStringList same = addTagToList(tags, QStringLiteral("#WORK"));
    // QStringList shares its data until it is changed, so equal pointers prove that no copy was
    // made for a tag already there in another case.
    QVERIFY(same.constData() == tags.constData());  // the very same list
    QCOMPARE(addTagToList(tags, QStringLiteral("  ")), tags);
    QCOMPARE(addTagToList(tags, QStringLiteral("#new/idea/")), (QStringList{"Work", "home", "new/idea"}));
    // Removing a tag takes its descendants along, so "Work/a" goes with "work", but "workshop"
    // stays.
    QCOMPARE(removeTagFromList({"Work/a", "workshop", "work", "x"}, QStringLiteral("WORK")),
             (QStringList{"workshop", "x"}));
  }

  void rename_data() {
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("merge child") << QStringList{"a", "B/c"} << "b" << "a" << QStringList{"a", "a/c"};
    // "B/c" becomes "a", which the list already has, so one entry is left.
    QTest::newRow("merge into existing") << QStringList{"a", "B/c"} << "b/c" << "a" << QStringList{"a"};
    QTest::newRow("case of child kept") << QStringList{"Old/Child"} << "old" << "fresh" << QStringList{"fresh/Child"};
    // "P" would become "q", a duplicate of "Q" apart from case; the spelling already in the list
    // wins.
    QTest::newRow("duplicate in other case") << QStringList{"Q", "P"} << "p" << "q" << QStringList{"Q"};
    QTest::newRow("untouched") << QStringList{"pp", "x"} << "p" << "q" << QStringList{"pp", "x"};
  }
  void rename() {
    QFETCH(QStringList, tags);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, expected);
    QCOMPARE(renameTagInList(tags, from, to), expected);
  }

  // There are two forms: an open hashtag ends at the first character it can't hold, a closed one
  // ends at a second hash and may contain blanks. The settled column tells whether the end of the
  // text also ends a tag, which it doesn't while someone is still typing there.
  void hashtags_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("heading") << "# Title\n## Sub\nbody" << true << QStringList{};
    QTest::newRow("double hash") << "##word" << true << QStringList{};
    QTest::newRow("open and trailing slash") << "do #to-do/ now" << true << QStringList{"to-do"};
    QTest::newRow("trailing dash") << "#plan- next" << true << QStringList{"plan"};
    QTest::newRow("closed with blanks") << "read #big idea# soon" << false << QStringList{"big idea"};
    // The closing hash ends the tag by itself, so it counts even at an unsettled end.
    QTest::newRow("closed at end unsettled") << "read #big idea#" << false << QStringList{"big idea"};
    // More letters may follow, so "idea" isn't reported yet; the blank in the next row finishes
    // it.
    QTest::newRow("tail unsettled") << "x #idea" << false << QStringList{};
    QTest::newRow("tail with blank") << "x #idea " << false << QStringList{"idea"};
    QTest::newRow("tail settled") << "x #idea" << true << QStringList{"idea"};
    QTest::newRow("after letter") << "abc#def e#f _#g" << true << QStringList{};
    QTest::newRow("after punctuation") << "(#a)\n,#b" << true << QStringList{"a", "b"};
    // Only ASCII letters, digits and the like in front block a hashtag; é doesn't.
    QTest::newRow("after non-ascii letter") << "é#x" << true << QStringList{"x"};
    // The open form takes ASCII letters only, so the tag ends before the é.
    QTest::newRow("non-ascii stops open form") << "#caf\u00e9" << true << QStringList{"caf"};
    QTest::newRow("case duplicate") << "#Idea and #IDEA" << true << QStringList{"Idea"};
    QTest::newRow("nested path") << "#work/plans/q1" << true << QStringList{"work/plans/q1"};
    // A blank stands before the second hash, so it can't close the first tag and opens its own.
    QTest::newRow("two open tags") << "#a #b" << true << QStringList{"a", "b"};
    // With no blank before it, the second hash closes the first tag. It is used up by that, so "b"
    // is no tag.
    QTest::newRow("closed form spans to next hash") << "#a) ,#b" << true << QStringList{"a) ,"};
    QTest::newRow("inline code") << "`#no` and ``#no`` #yes" << true << QStringList{"yes"};
    QTest::newRow("fenced") << "```\n#no\n```\n#yes" << true << QStringList{"yes"};
    // A fence closes only with at least as many characters as opened it: three backticks don't end
    // a block of four.
    QTest::newRow("four backticks") << "````js\n#no\n```\n#no2\n````\n#yes" << true << QStringList{"yes"};
    // The closing fence must be of the same character, so the backticks are content here.
    QTest::newRow("tilde fence") << "~~~\n#no\n```\n~~~\n#yes" << true << QStringList{"yes"};
    QTest::newRow("indented fence") << "   ```\n#no\n```\n#yes" << true << QStringList{"yes"};
    QTest::newRow("four spaces no fence") << "    ```\n#yes" << true << QStringList{"yes"};
    // A closing fence has nothing after it, so the block stays open to the end of the text and
    // hides "#no".
    QTest::newRow("closing with text is content") << "```\n``` x\n#no" << true << QStringList{};
    QTest::newRow("unclosed fence") << "#a\n```\n#b\n#c" << true << QStringList{"a"};
    // The second hash is on another line and can't close the tag, so the open form applies and
    // stops at the blank.
    QTest::newRow("closed form in one line only") << "#a b\nc#" << true << QStringList{"a"};
    // Where a link points is never a tag; the link's text still may hold one.
    QTest::newRow("table of contents")
        << "## Contents\n- [Install](#install)\n- [Use it](#use-it \"Use\")\n\n#real" << true << QStringList{"real"};
    QTest::newRow("file with anchor") << "See [setup](README.md#install) #docs" << true << QStringList{"docs"};
    QTest::newRow("angle destination") << "[a](<my file.md#x>) and (#b)" << true << QStringList{"b"};
    // The inner pair of parentheses belongs to the address. Stopping at the first closing one
    // would leave "#c" behind as a tag.
    QTest::newRow("parentheses in destination") << "[w](https://w.org/A_(b)#c) #d" << true << QStringList{"d"};
    QTest::newRow("image") << "![chart](pics/c.png#small) #e" << true << QStringList{"e"};
    QTest::newRow("reference definition") << "[toc]: #top\n  [2]: http://h/#frag 'T'\n#f" << true << QStringList{"f"};
    QTest::newRow("autolinks") << "<https://h/#frag> <irc://h/#chan> <me@h.org> #g" << true << QStringList{"g"};
    QTest::newRow("bare addresses") << "https://h.org/#frag www.h.org/(#x) #h" << true << QStringList{"h"};
    QTest::newRow("tag in link text") << "[#inside](#anchor)" << true << QStringList{"inside"};
    // A blank between the brackets and the parenthesis makes this plain text, so the hashtag
    // counts.
    QTest::newRow("not a link") << "[a] (#b)" << true << QStringList{"b"};
  }
  void hashtags() {
    QFETCH(QString, text);
    QFETCH(bool, settled);
    QFETCH(QStringList, tags);
    QCOMPARE(extractCommittedHashtags(text, settled), tags);
  }

  // The hashtags a rename rewrites are exactly the ones the extraction reads, so the text
  // read again gives the renamed tag and never the old one.
  void renameHashtags_data() {
    // The old tag is "dev/snippets" in each row; the body sets it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected");
    const QString code = QStringLiteral("dev/code");
    QTest::newRow("exact and descendant") << "#dev/snippets and #dev/snippets/git" << code
                                          << "#dev/code and #dev/code/git";
    // The matched part takes the new spelling and the rest keeps its own, as in "Git". The
    // trailing slash isn't part of the tag and stays in the text.
    QTest::newRow("other case, trailing slash") << "(#Dev/Snippets/Git) #DEV/SNIPPETS/" << code
                                                << "(#dev/code/Git) #dev/code/";
    QTest::newRow("longer name, parent, after a letter")
        << "#dev/snippetsX #dev #dev/snippets-old x#dev/snippets #dev/snippets" << code
        << "#dev/snippetsX #dev #dev/snippets-old x#dev/snippets #dev/code";
    // The new name is 4 characters shorter, so each replacement shifts the positions of the later
    // ones.
    QTest::newRow("line start and end, several lines") << "#dev/snippets\nmid #dev/snippets/a\nend #dev/snippets"
                                                       << code << "#dev/code\nmid #dev/code/a\nend #dev/code";
    QTest::newRow("code stays") << "`#dev/snippets` ``#dev/snippets/a``\n```\n#dev/snippets\n```\n~~~\n#dev/snippets\n~~~\n#dev/snippets"
                                << code
                                << "`#dev/snippets` ``#dev/snippets/a``\n```\n#dev/snippets\n```\n~~~\n#dev/snippets\n~~~\n#dev/code";
    QTest::newRow("link addresses stay, link text is a tag")
        << "[#dev/snippets](https://h/#dev/snippets) [x](#dev/snippets) <https://h/#dev/snippets> https://h/#dev/snippets"
        << code << "[#dev/code](https://h/#dev/snippets) [x](#dev/snippets) <https://h/#dev/snippets> https://h/#dev/snippets";
    QTest::newRow("moved to the top") << "#dev/snippets/git" << "snippets" << "#snippets/git";
    QTest::newRow("closed form keeps its form") << "#dev/snippets/my list# x" << "tools/snippets"
                                                << "#tools/snippets/my list# x";
    // An open hashtag would end at the blank and be read as "dev/code", so a closing hash is
    // added, after the whole path and before the punctuation.
    QTest::newRow("new name with a blank is closed") << "#dev/snippets/git, #dev/snippets." << "dev/code box"
                                                     << "#dev/code box/git#, #dev/code box#.";
    // The open form would stop before the é, so this name needs the closing hash as well.
    QTest::newRow("unicode name is closed") << "#dev/snippets" << QStringLiteral("dev/caf\u00e9")
                                            << QStringLiteral("#dev/caf\u00e9#");
  }
  void renameHashtags() {
    QFETCH(QString, text);
    QFETCH(QString, to);
    QFETCH(QString, expected);
    const QString from = QStringLiteral("dev/snippets");
    const QString renamed = renameHashtagsInMarkdown(text, from, to);
    QCOMPARE(renamed, expected);
    // Reading the renamed text must give the same list as renaming the tags read from the old
    // text. A hashtag missed, cut short or wrongly rewritten breaks this.
    QCOMPARE(extractCommittedHashtags(renamed, true),
             renameTagInList(extractCommittedHashtags(text, true), from, to));
  }

  void blankNote_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << "" << true;
    // A note holding only hashes and white space is blank: an empty heading isn't content yet.
    QTest::newRow("hashes blanks feeds") << "# ##\n \t\n" << true;
    QTest::newRow("a letter") << "# a" << false;
    QTest::newRow("a dot") << "\n.\n" << false;
  }
  void blankNote() {
    QFETCH(QString, text);
    QFETCH(bool, blank);
    QCOMPARE(isBlankNote(text), blank);
  }
};

// Only text is handled, so a main without a GUI application is enough. The moc include below is
// needed because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestTagRules)
#include "tst_tag_rules.moc"
