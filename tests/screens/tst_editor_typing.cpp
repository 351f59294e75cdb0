// test-options: WEBENGINE XSERVER LOADED TIMEOUT 300 LIBS corvel_runner corvel_app_harness Qt6::WebEngineWidgets
// Typing into a new note the moment it is asked for, as a person does: keys through the X
// server right after Ctrl+N, after a click on the new-note button and after a switch to
// another note, with the Markdown input rules (lists, tasks, headings, quotes, code
// fences) turning what was typed into blocks. The note in the store holds exactly what
// was typed: no key lost, moved or sent anywhere else, however late the app's own calls
// to the page arrive.
#include <QApplication>
#include <QListView>
#include <QWebEngineView>
#include <QtTest>
#include <optional>
#include <utility>

#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/shell/wide_shell.h"
#include "app/services/editor_page_bridge.h"
#include "app/state/editor_core.h"
#include "app/state/note_list_model.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/new_note_fab.h"
#include "app/widgets/note_list_view.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/test_wait.h"
#include "support/x_input.h"
#include "x_app_env.h"

namespace {

// What is typed (a line feed is Return) and the Markdown it must be stored as. The first
// line is the title, typed into the new note's heading.
struct Typing {
  const char* keys;
  const char* markdown;
};

const Typing kRules[] = {
    {"Bullets\n- book fast one\nmore items here", "# Bullets\n\n- book fast one\n- more items here"},
    {"Tasks\n[ ] buy milk\nand bread", "# Tasks\n\n- [ ] buy milk\n- [ ] and bread"},
    {"Headings\n## Part two\nbody text", "# Headings\n\n## Part two\n\nbody text"},
    {"Quotes\n> quoted words\nstill quoted", "# Quotes\n\n> quoted words\n>\n> still quoted"},
    {"Fences\n```js let a = 1;", "# Fences\n\n```js\nlet a = 1;\n```"},
    {"Ordered\n1. first step\nsecond step", "# Ordered\n\n1. first step\n2. second step"},
};

enum class Start { ctrlN, plusButton, afterSwitch };

struct TypingApp {
  AppHarness app;
  XInput x;
  // Each typed note: its unique title and the Markdown it must be stored as.
  QList<std::pair<QString, QString>> typed;

  bool start() {
    if (!x.ok()) {
      qWarning("no X server with XTest");
      return false;
    }
    if (!app.startToEditor()) return false;
    return x.activate(app.window());
  }

  // The window up with its notes, the editor's page not waited for.
  bool startToNotes() {
    if (!x.ok()) {
      qWarning("no X server with XTest");
      return false;
    }
    if (!app.start()) return false;
    app.passWelcome();
    return app.shell() && x.activate(app.window());
  }

  NoteListView* list() const {
    for (NoteListView* view : app.window()->findChildren<NoteListView*>())
      if (view->isVisible() && qobject_cast<NoteListModel*>(view->model())) return view;
    return nullptr;
  }

  // A click on the row of a stored note in the list.
  bool clickNote(const QString& id) {
    NoteListView* view = list();
    if (!view) return false;
    auto* model = qobject_cast<NoteListModel*>(view->model());
    for (int row = 0; row < model->rowCount(); ++row) {
      if (model->noteAt(row).id != id) continue;
      const QModelIndex index = model->index(row, 0);
      view->scrollTo(index);
      x.click(view->viewport(), view->visualRect(index).center(), 1, 0);
      return true;
    }
    return false;
  }

  // Asks for a new note as `start` says and types `keys` into it at once, `msPerKey` apart.
  // The title gets a suffix that makes it unique; the expectation follows it.
  void typeNewNote(Start start, const Typing& rule, int msPerKey, const QString& suffix) {
    QString keys = QString::fromUtf8(rule.keys);
    QString markdown = QString::fromUtf8(rule.markdown);
    const qsizetype eol = keys.indexOf(QLatin1Char('\n'));
    keys.insert(eol, suffix);
    markdown.insert(markdown.indexOf(QLatin1Char('\n')), suffix);
    switch (start) {
      case Start::ctrlN:
        x.key(QStringLiteral("ctrl+n"), 0);
        break;
      case Start::plusButton: {
        auto* plus = app.window()->findChild<NewNoteFab*>();
        QVERIFY(plus && plus->isVisible());
        x.click(plus, QPoint(-1, -1), 1, 0);
        break;
      }
      case Start::afterSwitch: {
        // Another stored note is opened with a click in the list, and Ctrl+N follows.
        const Note other = app.store()->upsertNoteLocal(QStringLiteral("# Other ") + suffix + QStringLiteral("\n\nstays"), {});
        app.workspace().bumpRevision();
        QVERIFY(TestWait::until([&] { return list() && clickNote(other.id); }, 10000));
        x.key(QStringLiteral("ctrl+n"), 0);
        break;
      }
    }
    x.type(keys, msPerKey);
    typed.append({keys.left(keys.indexOf(QLatin1Char('\n'))), markdown});
  }

  // Every typed note is stored exactly as typed.
  void verifyStored() {
    // The last note is saved by its autosave; the others were saved on the way out.
    x.settle(200);
    QVERIFY(app.waitSaved(30000));
    for (const auto& [title, markdown] : std::as_const(typed)) {
      std::optional<Note> found;
      QVERIFY2(TestWait::until([&] {
                 const std::shared_ptr<LocalStore> store = app.store();
                 for (const QString& id : store->allNoteIds()) {
                   const std::optional<Note> note = store->getNote(id);
                   if (note && !store->isNoteDeleted(id) && note->body.value_or(QString()) == markdown) {
                     found = note;
                     return true;
                   }
                 }
                 return false;
               }, 20000),
               qPrintable(QStringLiteral("no stored note is exactly:\n%1\nstored:\n%2")
                              .arg(markdown, storedBodies().join(QStringLiteral("\n----\n")))));
      Q_UNUSED(title);
    }
  }

  QStringList storedBodies() const {
    QStringList out;
    const std::shared_ptr<LocalStore> store = app.store();
    for (const QString& id : store->allNoteIds())
      if (const std::optional<Note> note = store->getNote(id); note && !store->isNoteDeleted(id)) out << note->body.value_or(QString());
    return out;
  }
};

// The two notes as the list shows them, the upper first, once they stand next to each other.
std::optional<std::pair<QString, QString>> adjacentInList(XApp& x, const QString& a, const QString& b) {
  std::optional<std::pair<QString, QString>> found;
  const bool adjacent = TestWait::until([&] {
    auto* model = qobject_cast<NoteListModel*>(x.app.shell()->listPane()->listView()->model());
    for (int row = 0; model && row + 1 < model->rowCount(); ++row) {
      const QString above = model->noteAt(row).id;
      const QString below = model->noteAt(row + 1).id;
      if ((above == a && below == b) || (above == b && below == a)) found = std::pair{above, below};
    }
    return found.has_value();
  }, 10000);
  return adjacent ? found : std::nullopt;
}

// The key that leads from the note `from` to `to`, once the list shows them next to each other.
std::optional<QString> switchChord(XApp& x, const QString& from, const QString& to) {
  const auto rows = adjacentInList(x, from, to);
  if (!rows) return std::nullopt;
  return rows->first == from ? QStringLiteral("ctrl+alt+Down") : QStringLiteral("ctrl+alt+Up");
}

// The app started on a note of `fromBody` with a note of `toBody` written beside it, and the
// key that leads from the first to the second.
struct TwoNotes {
  QString from, to, chord;
};
std::optional<TwoNotes> startOnTwoNotes(XApp& x, const QString& fromBody, const QString& toBody) {
  if (!x.start(fromBody)) return std::nullopt;
  const QString from = x.noteId;
  const QString to = x.app.store()->upsertNoteLocal(toBody, {}).id;
  x.app.workspace().bumpRevision();
  const std::optional<QString> chord = switchChord(x, from, to);
  if (!chord) return std::nullopt;
  return TwoNotes{from, to, *chord};
}

// The paragraphs of a note long enough to be drawn in two steps.
QStringList longParagraphs() {
  QStringList paragraphs;
  for (int i = 0; i < 400; ++i)
    paragraphs << QStringLiteral("Paragraph %1 of the long note, with words enough for a line of the page.").arg(i);
  return paragraphs;
}

}  // namespace

class TestEditorTyping : public QObject {
  Q_OBJECT

  // Every rule at both speeds, each note asked for with `start` right after the last
  // key of the one before.
  void typeEveryRule(Start start, const QString& tag) {
    TypingApp env;
    QVERIFY(env.start());
    int n = 0;
    for (const int msPerKey : {50, 20}) {
      for (const Typing& rule : kRules) {
        env.typeNewNote(start, rule, msPerKey, QStringLiteral(" %1%2").arg(tag).arg(++n));
        if (QTest::currentTestFailed()) return;
      }
    }
    env.verifyStored();
  }

 private slots:
  void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("corvel")); }

  void typingRightAfterCtrlN() { typeEveryRule(Start::ctrlN, QStringLiteral("k")); }
  void typingRightAfterTheNewNoteButton() { typeEveryRule(Start::plusButton, QStringLiteral("p")); }
  void typingRightAfterANoteSwitch() { typeEveryRule(Start::afterSwitch, QStringLiteral("s")); }

  // Ctrl+N and the keys at once after the window shows, while the web engine is still on
  // its way: the new note holds them all.
  void typingRightAfterTheStart() {
    TypingApp env;
    QVERIFY(env.startToNotes());
    QVERIFY2(!env.app.core()->bridge()->pageReady(), "the page was ready before the keys");
    env.typeNewNote(Start::ctrlN, kRules[0], 20, QStringLiteral(" start"));
    env.verifyStored();
  }

  // Characters outside the Basic Multilingual Plane arrive whole, each from a key of its
  // own: typed at once after Ctrl+N while the page is still on its way (the keys are held
  // for it), and typed into the page once it is ready.
  void charactersOutsideTheBasicPlane_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("emoji") << QStringLiteral("smile \U0001F642 ok \U0001F44D");
    QTest::newRow("CJK extension B") << QStringLiteral("\U0002000B\U00020B9F kanji");
    QTest::newRow("mathematical letters") << QStringLiteral("\U0001D465 + \U0001D538 = \U0001D7D8");
  }
  void charactersOutsideTheBasicPlane() {
    QFETCH(QString, text);
    TypingApp env;
    QVERIFY(env.startToNotes());
    QVERIFY2(!env.app.core()->bridge()->pageReady(), "the page was ready before the keys");
    const QByteArray heldKeys = (QStringLiteral("Held\n") + text).toUtf8();
    const QByteArray heldMarkdown = (QStringLiteral("# Held\n\n") + text).toUtf8();
    env.typeNewNote(Start::ctrlN, {heldKeys.constData(), heldMarkdown.constData()}, 20, QStringLiteral(" start"));
    QVERIFY(env.app.waitEditorLoaded());
    // The next note's page holds its caret before the keys come: none is held.
    QVERIFY(env.app.composeNew());
    env.x.type(QStringLiteral("Ready\n") + text, 20);
    env.typed.append({QStringLiteral("Ready"), QStringLiteral("# Ready\n\n") + text});
    env.verifyStored();
  }

  // The note switch keys pressed in the note's text: what is typed right after them is the
  // next note's, and the note left keeps its text.
  void typingRightAfterTheNoteSwitchKeys_data() {
    QTest::addColumn<QString>("chord");
    QTest::addColumn<int>("step");
    QTest::newRow("next note") << QStringLiteral("ctrl+alt+Down") << 1;
    QTest::newRow("previous note") << QStringLiteral("ctrl+alt+Up") << -1;
  }
  void typingRightAfterTheNoteSwitchKeys() {
    QFETCH(QString, chord);
    QFETCH(int, step);
    XApp x;
    const QString lowerBody = QStringLiteral("# Lower note\n\nlower body");
    const QString upperBody = QStringLiteral("# Upper note\n\nupper body");
    QVERIFY(x.start(lowerBody));
    const QString lower = x.noteId;
    const QString upper = x.app.store()->upsertNoteLocal(upperBody, {}).id;
    x.app.workspace().bumpRevision();
    // The one opened and the one the key leads to, as the list shows them.
    const auto rows = adjacentInList(x, lower, upper);
    QVERIFY(rows);
    const QString from = step > 0 ? rows->first : rows->second;
    const QString to = step > 0 ? rows->second : rows->first;
    QVERIFY(x.app.openNote(from));
    QVERIFY(x.caretInEditor());
    x.x.key(chord, 0);
    x.x.type(QStringLiteral("zz typed"), 20);
    x.x.settle(200);
    QTRY_VERIFY_WITH_TIMEOUT(x.app.workspace().selectedNoteId() == to, 10000);
    QVERIFY(x.app.waitSaved(30000));
    const auto body = [&](const QString& id) { return x.app.store()->getNote(id)->body.value_or(QString()); };
    QTRY_VERIFY2_WITH_TIMEOUT(body(to).contains(QStringLiteral("zz typed")), qPrintable(body(to)), 20000);
    QCOMPARE(body(from), from == lower ? lowerBody : upperBody);
  }

  // A long note opened with the note switch keys and typed into at once: what is typed is
  // stored in the whole note, as stored before with just those keys where they were typed
  // (the caret stands where the page puts it), and undone, the note is as it was.
  void typingAtOnceInALongNote() {
    const QString longBody = QStringLiteral("# Long note\n\n") + longParagraphs().join(QStringLiteral("\n\n")) +
                             QStringLiteral("\n\nthe end");
    const QString typed = QStringLiteral("zz typed");
    XApp x;
    const std::optional<TwoNotes> notes = startOnTwoNotes(x, QStringLiteral("# Short note\n\nshort body"), longBody);
    QVERIFY(notes);
    const QString longId = notes->to;
    QVERIFY(x.caretInEditor());
    x.x.key(notes->chord, 0);
    x.x.type(typed, 20);
    x.x.settle(200);
    QTRY_VERIFY_WITH_TIMEOUT(x.app.workspace().selectedNoteId() == longId, 10000);
    QVERIFY(x.app.waitSaved(30000));
    const auto stored = [&] { return x.app.store()->getNote(longId)->body.value_or(QString()); };
    QTRY_VERIFY2_WITH_TIMEOUT(stored().contains(typed), qPrintable(stored().left(120)), 20000);
    QString without = stored();
    without.remove(without.indexOf(typed), typed.size());
    QCOMPARE(without, longBody);
    x.x.key(QStringLiteral("ctrl+z"));
    QTRY_COMPARE_WITH_TIMEOUT(x.markdown(), longBody, 20000);
  }

  // Keys that move the caret, select or delete, typed at once after the note switch keys:
  // they act on the note switched to, in order, as if typed once it had loaded (its caret
  // where the page puts it, at the start of the title). `keys` are chords pressed one
  // after the other, then `text` is typed; what the note's text is then stored as is
  // `expected`, where "$" stands for the note's text below its title and "$-3" for that
  // without its last three characters.
  void editingKeysRightAfterTheNoteSwitchKeys_data() {
    QTest::addColumn<bool>("longNote");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Typed once the whole note is in the page, not at once.
    QTest::addColumn<bool>("afterLoad");
    const QStringList toEnd{QStringLiteral("ctrl+End")};
    const QStringList endThenHome{QStringLiteral("ctrl+End"), QStringLiteral("ctrl+Home")};
    const QStringList selectBack{QStringLiteral("ctrl+End"), QStringLiteral("shift+Left"), QStringLiteral("shift+Left"),
                                 QStringLiteral("shift+Left")};
    const QStringList deleteBack{QStringLiteral("ctrl+End"), QStringLiteral("BackSpace"), QStringLiteral("BackSpace"),
                                 QStringLiteral("BackSpace")};
    for (const bool longNote : {false, true}) {
      const char* size = longNote ? "long" : "short";
      QTest::addRow("%s note, ctrl+end then text", size)
          << longNote << toEnd << QStringLiteral(" zz") << QStringLiteral("# Note\n\n$ zz") << false;
      QTest::addRow("%s note, ctrl+a then text", size)
          << longNote << QStringList{QStringLiteral("ctrl+a")} << QStringLiteral("zz typed") << QStringLiteral("zz typed") << false;
      QTest::addRow("%s note, ctrl+home then text", size)
          << longNote << endThenHome << QStringLiteral("zz ") << QStringLiteral("# zz Note\n\n$") << false;
      QTest::addRow("%s note, shift selection then text", size)
          << longNote << selectBack << QStringLiteral("zz") << QStringLiteral("# Note\n\n$-3zz") << false;
      QTest::addRow("%s note, backspace then text", size)
          << longNote << deleteBack << QStringLiteral("zz") << QStringLiteral("# Note\n\n$-3zz") << false;
    }
    // Blocks out of view are not laid out: the caret still goes to the very end.
    QTest::addRow("long note, ctrl+end then text, once loaded")
        << true << toEnd << QStringLiteral(" zz") << QStringLiteral("# Note\n\n$ zz") << true;
  }
  void editingKeysRightAfterTheNoteSwitchKeys() {
    QFETCH(bool, longNote);
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, afterLoad);
    const QStringList paragraphs = (longNote ? longParagraphs() : QStringList()) << QStringLiteral("the last words");
    const QString body = paragraphs.join(QStringLiteral("\n\n"));
    const QString targetBody = QStringLiteral("# Note\n\n") + body;
    const QString fromBody = QStringLiteral("# From note\n\nleft as it was");
    if (expected.contains(QStringLiteral("$-3"))) expected.replace(QStringLiteral("$-3"), body.chopped(3));
    expected.replace(QStringLiteral("$"), body);
    XApp x;
    const std::optional<TwoNotes> notes = startOnTwoNotes(x, fromBody, targetBody);
    QVERIFY(notes);
    const QString from = notes->from;
    const QString target = notes->to;
    QVERIFY(x.caretInEditor());
    x.x.key(notes->chord, 0);
    if (afterLoad) QTRY_COMPARE_WITH_TIMEOUT(x.markdown(), targetBody, 20000);
    for (const QString& chord : std::as_const(keys)) x.x.key(chord, 20);
    x.x.type(text, 20);
    x.x.settle(200);
    QTRY_VERIFY_WITH_TIMEOUT(x.app.workspace().selectedNoteId() == target, 10000);
    QVERIFY(x.app.waitSaved(30000));
    const auto stored = [&](const QString& id) { return x.app.store()->getNote(id)->body.value_or(QString()); };
    // Where the stored text first differs, for a long note.
    const auto difference = [&] {
      const QString now = stored(target);
      qsizetype at = 0;
      while (at < now.size() && at < expected.size() && now[at] == expected[at]) ++at;
      return QStringLiteral("stored: ...%1\nexpected: ...%2").arg(now.mid(qMax(0, at - 40), 80), expected.mid(qMax(0, at - 40), 80));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(stored(target) == expected, qPrintable(difference()), 20000);
    QCOMPARE(stored(from), fromBody);
  }
};

CORVEL_APP_TEST_MAIN(TestEditorTyping)
#include "tst_editor_typing.moc"
