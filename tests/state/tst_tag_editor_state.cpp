/*
 * Checks how typed text becomes a tag and which lines the editor offers while typing. Each row
 * builds its own TagEditorState from the note's tags and the suggestions, sets the input and
 * compares the results directly, so nothing is shared between rows and no event loop is needed. An
 * empty string in a row's "added" or "create" column stands for an empty optional.
 */
#include <QtTest>

#include "app/state/tag_editor_state.h"

class TestTagEditorState : public QObject {
  Q_OBJECT
 private slots:
  void add_data() {
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("added");  // "" none
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("inputAfter");
    // The outer blanks, the hash and the closing slash go, and the inner run of blanks becomes
    // one; the case is kept.
    QTest::newRow("normalised") << QStringList{"a"} << " #  Project   plan/ " << "Project plan"
                                << QStringList{"a", "Project plan"} << "";
    // A duplicate adds nothing but still clears the input, whereas text that holds no tag, as in
    // the next two rows, stays as typed.
    QTest::newRow("already there in another case") << QStringList{"Project plan"} << "project PLAN" << ""
                                                    << QStringList{"Project plan"} << "";
    QTest::newRow("blanks") << QStringList{} << "   " << "" << QStringList{} << "   ";
    QTest::newRow("lone hash") << QStringList{} << " # " << "" << QStringList{} << " # ";
  }
  void add() {
    QFETCH(QStringList, tags);
    QFETCH(QString, typed);
    QFETCH(QString, added);
    QFETCH(QStringList, after);
    QFETCH(QString, inputAfter);
    TagEditorState state(tags, {});
    state.setInput(typed);
    QCOMPARE(state.add(typed).value_or(QString()), added);
    QCOMPARE(state.tags(), after);
    QCOMPARE(state.input(), inputAfter);
  }

  void removeIgnoresCase() {
    TagEditorState state({"Work", "home", "WORK"}, {});
    // Both spellings go at once, and the result is the text passed in, not a stored spelling.
    QCOMPARE(state.remove("work"), QStringLiteral("work"));
    QCOMPARE(state.tags(), QStringList{"home"});
  }

  void lines_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("create");  // "" none
    // On the note: "b" (as "B"). Suggestions in recent order.
    QTest::newRow("empty input: first six not on the note") << "" << QStringList{"a", "c", "d", "e", "f", "g"} << "";
    // The match ignores case and may lie anywhere in the name. "d" equals the input, so there is
    // nothing to create.
    QTest::newRow("narrowed, one equal") << "D" << QStringList{"d", "Dx"} << "";
    QTest::newRow("narrowed") << "x" << QStringList{"Dx"} << "Create #x";
    QTest::newRow("equals a suggestion") << " dx " << QStringList{"Dx"} << "";
    QTest::newRow("on the note, not suggested") << "zz" << QStringList{} << "Create #zz";
    // Tags on the note are hidden from the lines, yet a hidden suggestion still counts as equal
    // and holds back the create line.
    QTest::newRow("suggested and on the note") << "b" << QStringList{} << "";
  }
  void lines() {
    QFETCH(QString, input);
    QFETCH(QStringList, lines);
    QFETCH(QString, create);
    TagEditorState state({"B", "ZZ"}, {"a", "b", "c", "d", "e", "f", "g", "Dx"});
    state.setInput(input);
    QCOMPARE(state.suggestionLines(), lines);
    QCOMPARE(state.createLine().value_or(QString()), create);
  }
};

QTEST_APPLESS_MAIN(TestTagEditorState)
#include "tst_tag_editor_state.moc"
