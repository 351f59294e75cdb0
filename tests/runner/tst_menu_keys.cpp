// test-options: WEBENGINE XSERVER LOADED TIMEOUT 600 LIBS corvel_runner corvel_app_harness Qt6::WebEngineWidgets
// Every shortcut of the runner's menu bar, pressed through the X server with the keyboard
// in each place a person leaves it: the application keeps running and the key does what
// its menu item says, or nothing. And the keyboard after the welcome, from a new home.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <QtTest>
#include <functional>

#include "app/data/local_store.h"
#include "app/screens/editor/editor_key_hold.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/settings/settings_screen.h"
#include "app/screens/shell/home.h"
#include "app/screens/shell/wide_shell.h"
#include "app/screens/tags/tag_dialogs.h"
#include "app/screens/tags/tag_pane.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/note_list_view.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/tag_tree.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"
#include "runner/main_window.h"
#include "runner/menu_bar.h"
#include "support/app_harness.h"
#include "support/test_wait.h"
#include "support/x_input.h"

namespace {

const QString kFieldText = QStringLiteral("matrix");
const QString kClipboardText = QStringLiteral("pasted");
const QString kBody = QStringLiteral("# Matrix row\n\nmatrix body");

enum class Context { listRow, searchField, tagRow, tagFilter, editor, editorAfterAlt, settingsField, dialogField, nothing };

const QList<std::pair<const char*, Context>> kContexts = {
    {"list row", Context::listRow},           {"search field", Context::searchField},
    {"tag row", Context::tagRow},             {"tag filter", Context::tagFilter},
    {"editor", Context::editor},              {"editor after alt", Context::editorAfterAlt},
    {"settings field", Context::settingsField},
    {"dialog field", Context::dialogField},
    {"nothing focused", Context::nothing}};

// What the state looks like around one key.
struct Snapshot {
  int composeSerial = 0;
  bool composing = false;
  bool tags = false;
  bool notes = false;
  bool focusMode = false;
  bool fullScreen = false;
  bool minimized = false;
  int routes = 0;
  bool settingsOnTop = false;
  int notesStored = 0;
  bool searchFocused = false;
  QString fieldText;
  QString fieldSelection;
  QString clipboard;
};

// Counts what the window was asked to do that a test process cannot let happen.
struct LeaveCounts {
  int closes = 0;
  int quits = 0;
};

class CloseCatcher : public QObject {
 public:
  explicit CloseCatcher(LeaveCounts* counts) : _counts(counts) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Close) return false;
    ++_counts->closes;
    event->ignore();
    return true;
  }

 private:
  LeaveCounts* _counts;
};

// Counts the presses and releases of one key that reach a widget.
class KeyCounter : public QObject {
 public:
  explicit KeyCounter(int key) : _key(key) {}
  int presses = 0;
  int releases = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == _key) ++presses;
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == _key) ++releases;
    return false;
  }

 private:
  int _key;
};

// What each menu item's key must have done, given the state before and after it; the
// context's line edit (when it has one) began holding kFieldText, all selected, and the
// clipboard kClipboardText. An edit key where the focus has no text leaves everything as
// it was.
using Outcome = std::function<bool(const Snapshot& before, const Snapshot& after, const LeaveCounts&, bool hasField)>;

bool unchanged(const Snapshot& b, const Snapshot& a) {
  return a.composeSerial == b.composeSerial && a.tags == b.tags && a.notes == b.notes && a.focusMode == b.focusMode &&
         a.fullScreen == b.fullScreen && a.minimized == b.minimized && a.routes == b.routes &&
         a.notesStored == b.notesStored;
}

Outcome editKey(std::function<bool(const Snapshot&)> onField) {
  return [onField](const Snapshot& b, const Snapshot& a, const LeaveCounts& left, bool hasField) {
    return left.closes == 0 && left.quits == 0 && unchanged(b, a) && (!hasField || onField(a));
  };
}

struct MenuKey {
  const char* item;
  Outcome outcome;
};

const QList<MenuKey>& menuKeys() {
  static const QList<MenuKey> keys = {
      {"Settings…",
       [](const Snapshot&, const Snapshot& a, const LeaveCounts&, bool) { return a.settingsOnTop; }},
      {"Quit", [](const Snapshot&, const Snapshot&, const LeaveCounts& l, bool) { return l.quits == 1; }},
      {"New Note",
       [](const Snapshot& b, const Snapshot& a, const LeaveCounts&, bool) {
         return a.composeSerial == b.composeSerial + 1 && a.composing;
       }},
      {"New To-Do",
       [](const Snapshot& b, const Snapshot& a, const LeaveCounts&, bool) {
         return a.composeSerial == b.composeSerial + 1 && a.composing;
       }},
      {"Close Window", [](const Snapshot&, const Snapshot&, const LeaveCounts& l, bool) { return l.closes == 1; }},
      {"Undo", editKey([](const Snapshot& a) { return a.fieldText == kFieldText; })},
      {"Redo", editKey([](const Snapshot& a) { return a.fieldText == kFieldText; })},
      {"Cut", editKey([](const Snapshot& a) { return a.fieldText.isEmpty() && a.clipboard == kFieldText; })},
      {"Copy", editKey([](const Snapshot& a) { return a.fieldText == kFieldText && a.clipboard == kFieldText; })},
      {"Paste", editKey([](const Snapshot& a) { return a.fieldText == kClipboardText; })},
      {"Select All", editKey([](const Snapshot& a) { return a.fieldSelection == kFieldText; })},
      {"Search Notes",
       [](const Snapshot&, const Snapshot& a, const LeaveCounts&, bool) { return a.searchFocused && !a.settingsOnTop; }},
      {"Toggle Tags Sidebar",
       [](const Snapshot& b, const Snapshot& a, const LeaveCounts&, bool) { return a.tags != b.tags; }},
      {"Toggle Notes List",
       [](const Snapshot& b, const Snapshot& a, const LeaveCounts&, bool) {
         return a.notes != b.notes || a.focusMode != b.focusMode;
       }},
      {"Enter Full Screen",
       [](const Snapshot& b, const Snapshot& a, const LeaveCounts&, bool) { return a.fullScreen != b.fullScreen; }},
      {"Minimize", [](const Snapshot&, const Snapshot& a, const LeaveCounts&, bool) { return a.minimized; }},
  };
  return keys;
}

QString plain(QString text) { return text.remove(QLatin1Char('&')); }

// The menu bar's items that have a key, by their label.
QHash<QString, QKeySequence> shortcutItems(MainWindow* window) {
  QHash<QString, QKeySequence> items;
  for (QAction* top : window->menuBar()->actions()) {
    if (!top->menu()) continue;
    for (QAction* a : top->menu()->actions())
      if (!a->shortcut().isEmpty()) items.insert(plain(a->text()), a->shortcut());
  }
  return items;
}

// "Ctrl+Shift+Z" as the X input's chord "ctrl+shift+z".
QString chordOf(const QKeySequence& keys) { return keys.toString(QKeySequence::PortableText).toLower(); }

// A fresh home of its own: the welcome shows.
struct FreshApp {
  QTemporaryDir dir;
  KeyValueStore prefs{dir.filePath(QStringLiteral("corvel.conf"))};
  MemorySecretStore secrets;
  LeaveCounts left;
  CloseCatcher catcher{&left};
  std::unique_ptr<AppHarness> app;

  bool start(bool toEditor = false) {
    AppHarness::Options options;
    options.prefs = &prefs;
    options.secrets = &secrets;
    app = std::make_unique<AppHarness>(options);
    app->window()->installEventFilter(&catcher);
    app->window()->menuBar()->setQuit([this] { ++left.quits; });
    return toEditor ? app->startToEditor() : app->start();
  }
};

}  // namespace

class TestMenuKeys : public QObject {
  Q_OBJECT

  // One app for the matrix; the welcome's cases each bring a new home of their own.
  std::unique_ptr<FreshApp> _shared;
  int _sharedContext = -1;
  FreshApp* _current = nullptr;
  QString _noteId;
  XInput _x;

  AppHarness& app() { return *_current->app; }
  WideShell* shell() { return app().shell(); }
  // The context's field; a key may close what holds it (Search Notes leaves the settings).
  QPointer<QLineEdit> _field;

  Snapshot snapshot() {
    Snapshot s;
    WorkspaceController& ws = app().workspace();
    s.composeSerial = ws.composeSerial();
    s.composing = ws.composingNew();
    s.tags = ws.tagsColumnVisible();
    s.notes = ws.notesColumnVisible();
    s.focusMode = ws.focusMode();
    s.fullScreen = app().window()->isFullScreen();
    s.minimized = app().window()->isMinimized();
    RootNavigator* nav = RootNavigator::root();
    s.routes = nav ? nav->depth() : 0;
    s.settingsOnTop = nav && nav->top() && nav->top()->inherits("SettingsScreen");
    s.notesStored = int(app().store()->allNoteIds().size());
    s.searchFocused = shell() && shell()->listPane()->searchField()->hasFocus();
    if (_field) {
      s.fieldText = _field->text();
      s.fieldSelection = _field->selectedText();
    }
    s.clipboard = QGuiApplication::clipboard()->text();
    return s;
  }

  void holdField(QLineEdit* field) {
    _field = field;
    field->setFocus(Qt::OtherFocusReason);
    field->setText(kFieldText);
    field->selectAll();
  }

  // The keyboard where the context says; false when it could not be put there.
  bool enter(Context context) {
    _field = nullptr;
    NoteListPane* list = shell()->listPane();
    switch (context) {
      case Context::listRow: {
        NoteListView* view = list->listView();
        if (!TestWait::until([&] { return view->model() && view->model()->rowCount() > 0; }, 10000)) return false;
        view->setCurrentIndex(view->model()->index(0, 0));
        view->setFocus(Qt::OtherFocusReason);
        return TestWait::until([&] { return view->hasFocus(); });
      }
      case Context::searchField:
        holdField(list->searchField());
        return TestWait::until([&] { return _field->hasFocus(); });
      case Context::tagRow: {
        TagTree* tree = shell()->tagPane()->tree();
        if (!TestWait::until([&] { return tree->model() && tree->model()->rowCount() > 0; }, 10000)) return false;
        tree->setCurrentIndex(tree->model()->index(0, 0));
        tree->setFocus(Qt::OtherFocusReason);
        return TestWait::until([&] { return tree->hasFocus(); });
      }
      case Context::tagFilter: {
        TagTree* tree = shell()->tagPane()->tree();
        tree->treeModel()->openSearch();
        if (!TestWait::until([&] { return tree->filterField()->isVisible(); }, 10000)) return false;
        holdField(tree->filterField());
        return TestWait::until([&] { return _field->hasFocus(); });
      }
      case Context::settingsField: {
        // Opened from its menu item, on the field of the own server's address.
        for (QAction* top : app().window()->menuBar()->actions())
          for (QAction* a : top->menu() ? top->menu()->actions() : QList<QAction*>())
            if (plain(a->text()) == QStringLiteral("Settings…")) a->trigger();
        SettingsScreen* settings = nullptr;
        if (!TestWait::until([&] {
              RootNavigator* nav = RootNavigator::root();
              settings = nav ? qobject_cast<SettingsScreen*>(nav->top()) : nullptr;
              return settings != nullptr;
            }, 10000))
          return false;
        settings->openSection(QStringLiteral("hosting"));
        // "Your own server" shows the address field.
        QPushButton* own = nullptr;
        if (!TestWait::until([&] {
              own = settings->findChild<QPushButton*>(QStringLiteral("segmentOwnDaemon"));
              return own && own->isVisible();
            }, 10000))
          return false;
        own->click();
        QLineEdit* field = nullptr;
        if (!TestWait::until([&] {
              field = settings->findChild<QLineEdit*>(QStringLiteral("baseUrlField"));
              return field && field->isVisible();
            }, 10000))
          return false;
        holdField(field);
        return TestWait::until([&] { return _field->hasFocus(); });
      }
      case Context::editor:
      case Context::editorAfterAlt: {
        if (!app().openNote(_noteId)) return false;
        app().window()->focusEditor();
        QWidget* view = app().editor()->webView();
        if (!TestWait::until(
                [&] { return QApplication::focusWidget() && view->isAncestorOf(QApplication::focusWidget()); }, 10000))
          return false;
        if (context == Context::editorAfterAlt) {
          _x.key(QStringLiteral("alt"));
          return TestWait::until([&] { return app().window()->menuBar()->isVisible(); });
        }
        return true;
      }
      case Context::dialogField: {
        ModalLayer* layer = showNewTagDialog(shell(), QString(), [](std::optional<QString>) {});
        QLineEdit* field = layer->findChild<QLineEdit*>();
        if (!field) return false;
        holdField(field);
        return TestWait::until([&] { return _field->hasFocus(); });
      }
      case Context::nothing:
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        return TestWait::until([&] { return !QApplication::focusWidget(); });
    }
    return false;
  }

  // Back to the main view with both columns, nothing composed, the window as it was.
  bool reset() {
    MainWindow* w = app().window();
    if (w->isFullScreen() || w->isMinimized()) w->showNormal();
    if (w->menuBar()->isVisible()) w->menuBar()->hide();
    for (ModalLayer* layer : w->findChildren<ModalLayer*>()) layer->finish(std::nullopt);
    if (RootNavigator* nav = RootNavigator::root()) nav->popToFirst();
    WorkspaceController& ws = app().workspace();
    if (ws.focusMode()) ws.exitFocusMode();
    ws.setTagsColumnVisible(true);
    ws.setNotesColumnVisible(true);
    ws.clearSelection();
    shell()->listPane()->searchField()->clear();
    // The notes a key made are not the next case's.
    for (const QString& id : app().store()->allNoteIds()) {
      if (id == _noteId) continue;
      app().store()->deleteNoteLocal(id);
      app().store()->purgeNoteLocal(id);
    }
    ws.bumpRevision();
    _current->left = {};
    QGuiApplication::clipboard()->setText(kClipboardText);
    if (!TestWait::until([&] { return !w->findChild<ModalLayer*>() && RootNavigator::root()->depth() == 1; }, 10000))
      return false;
    return _x.activate(w);
  }

 static const MenuKey* rowOf(const QString& item) {
    for (const MenuKey& k : menuKeys())
      if (item == QString::fromUtf8(k.item)) return &k;
    return nullptr;
  }

  // A new home, past its welcome by a click on "Just start writing" as a person gives it.
  bool passWelcome(FreshApp& fresh) {
    _current = &fresh;
    if (!fresh.start() || !_x.activate(fresh.app->window())) return false;
    auto* card = fresh.app->window()->findChild<QAbstractButton*>(QStringLiteral("welcomeStartWriting"));
    if (!card || !TestWait::until([&] { return card->isVisible(); }, 10000)) return false;
    _x.click(card);
    if (!TestWait::until([&] { return fresh.app->shell() && fresh.app->shell()->isVisible(); }, 20000)) return false;
    // A person's next key comes no sooner than this.
    _x.settle(80);
    return true;
  }

  void useShared() {
    if (_shared) {
      _current = _shared.get();
      return;
    }
    _shared = std::make_unique<FreshApp>();
    _current = _shared.get();
    QVERIFY(_shared->start(true));
    QVERIFY(_x.activate(app().window()));
    _noteId = app().store()->upsertNoteLocal(kBody, {QStringLiteral("matrix")}).id;
    app().workspace().bumpRevision();
  }

  // The shared app of one place, reset. Each place starts from an app of its own, so that
  // what one place's keys left behind is not the next place's state.
  bool sharedFor(int context) {
    if (_shared && _sharedContext != context) _shared.reset();
    _sharedContext = context;
    useShared();
    return _shared && reset();
  }

  // The shared app of the editor's place, its keyboard in the editor.
  bool inEditor() {
    if (_shared && _sharedContext != int(Context::editor)) _shared.reset();
    _sharedContext = int(Context::editor);
    useShared();
    return _shared && reset() && enter(Context::editor);
  }

 private slots:
  void initTestCase() { QVERIFY2(_x.ok(), "no X server with XTest"); }
  void cleanupTestCase() { _shared.reset(); }

  // The keyboard after the welcome is the note list's: Space there leaves the window
  // open, and Tab never reaches a window button.
  void afterTheWelcomeTheKeyboardIsTheLists() {
    FreshApp fresh;
    QVERIFY(passWelcome(fresh));
    QWidget* list = fresh.app->shell()->listPane();
    QTRY_VERIFY(QApplication::focusWidget() && list->isAncestorOf(QApplication::focusWidget()));
    _x.key(QStringLiteral("space"));
    _x.settle(200);
    QCOMPARE(fresh.left.closes, 0);
    QCOMPARE(fresh.left.quits, 0);
    QVERIFY(fresh.app->window()->isVisible());
    // The window's buttons are the desktop's, on its frame.
    QVERIFY(!fresh.app->window()->findChild<QWidget*>(QStringLiteral("windowButtons")));
    QWidget* titleBar = fresh.app->window()->findChild<QWidget*>(QStringLiteral("titleBar"));
    QVERIFY(titleBar);
    for (int i = 0; i < 40; ++i) {
      _x.key(QStringLiteral("Tab"));
      QWidget* focus = QApplication::focusWidget();
      // The message is built whatever the outcome: with no focus widget it must not read one.
      QVERIFY2(!focus || !titleBar->isAncestorOf(focus),
               qPrintable(focus ? focus->objectName() : QString()));
    }
    _x.key(QStringLiteral("space"));
    _x.settle(200);
    QCOMPARE(fresh.left.closes, 0);
  }

  // Ctrl+N right after the welcome composes, and what is typed then is the new note.
  void ctrlNRightAfterTheWelcomeComposes() {
    FreshApp fresh;
    QVERIFY(passWelcome(fresh));
    const int serial = app().workspace().composeSerial();
    _x.key(QStringLiteral("ctrl+n"));
    QTRY_COMPARE_WITH_TIMEOUT(app().workspace().composeSerial(), serial + 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(app().workspace().editorFocused(), 20000);
    _x.type(QStringLiteral("typed after the welcome"));
    QTRY_VERIFY_WITH_TIMEOUT(app().noteContaining(QStringLiteral("typed after the welcome")), 20000);
  }

  // A menu of the bar opened from the note's text and closed by Escape gives the note its
  // caret back: what is typed next lands in the note.
  void typingAfterAMenuLandsInTheNote_data() {
    QTest::addColumn<QString>("chord");
    QTest::newRow("F10") << QStringLiteral("F10");
    QTest::newRow("alt+e") << QStringLiteral("alt+e");
  }
  void typingAfterAMenuLandsInTheNote() {
    QFETCH(QString, chord);
    FreshApp fresh;
    QVERIFY(passWelcome(fresh));
    _x.key(QStringLiteral("ctrl+n"));
    _x.type(QStringLiteral("Menu note"));
    QTRY_VERIFY_WITH_TIMEOUT(app().noteContaining(QStringLiteral("Menu note")), 30000);
    _x.key(chord);
    QVERIFY(TestWait::until([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }, 10000));
    _x.key(QStringLiteral("Escape"));
    QVERIFY(TestWait::until([] { return !QApplication::activePopupWidget(); }));
    _x.type(QStringLiteral(" then more"));
    QTRY_VERIFY_WITH_TIMEOUT(app().noteContaining(QStringLiteral("Menu note then more")), 20000);
  }

  // Ctrl+N and typing at once as the window comes up on a home past its welcome (the
  // window's first web view arrives just after its first frame): every key lands in the
  // new note.
  void typingAtOnceAtStartLands() {
    FreshApp fresh;
    QVERIFY(passWelcome(fresh));
    fresh.app.reset();
    QVERIFY(fresh.start());
    QVERIFY(_x.activate(app().window()));
    const QStringList before = app().store()->allNoteIds();
    _x.key(QStringLiteral("ctrl+n"), 0);
    _x.type(QStringLiteral("every key lands"));
    // The new note, whatever it holds: on a machine this busy the engine's first page may
    // take long, and a key lost must show as the text stored, not as a note not found.
    const auto typed = [&]() -> QString {
      for (const Note& n : app().store()->listNotes())
        if (!before.contains(n.id)) return n.body.value_or(QString());
      return {};
    };
    QTRY_VERIFY_WITH_TIMEOUT(!typed().isEmpty(), 90000);
    QVERIFY(app().waitSaved(30000));
    QTRY_COMPARE_WITH_TIMEOUT(typed(), QStringLiteral("# every key lands"), 10000);
  }

  // Each shortcut of the menu right after the welcome.
  void everyShortcutRightAfterTheWelcome_data() {
    QTest::addColumn<QString>("item");
    for (const MenuKey& k : menuKeys()) QTest::addRow("%s", k.item) << QString::fromUtf8(k.item);
  }
  void everyShortcutRightAfterTheWelcome() {
    QFETCH(QString, item);
    FreshApp fresh;
    QVERIFY(passWelcome(fresh));
    const QKeySequence keys = shortcutItems(app().window()).value(item);
    QVERIFY2(!keys.isEmpty(), "the menu has no such item with a key");
    QGuiApplication::clipboard()->setText(kClipboardText);
    _field = nullptr;
    const Snapshot before = snapshot();
    _x.key(chordOf(keys));
    _x.settle(150);
    QTRY_VERIFY2_WITH_TIMEOUT(rowOf(item)->outcome(before, snapshot(), fresh.left, false), "not what the menu says",
                              10000);
    QVERIFY(app().window()->isVisible());
    if (app().window()->isFullScreen() || app().window()->isMinimized()) app().window()->showNormal();
  }

  // The table names every item of the menu bar that has a key.
  void everyShortcutHasARow() {
    useShared();
    QStringList missing;
    for (const QString& item : shortcutItems(app().window()).keys()) {
      bool found = false;
      for (const MenuKey& k : menuKeys()) found = found || item == QString::fromUtf8(k.item);
      if (!found) missing << item;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
  }

  // Alt pressed alone shows the bar, again hides it, and so on each time, from the editor.
  void altAloneTogglesTheBarEachTime() {
    QVERIFY(inEditor());
    MenuBar* bar = app().window()->menuBar();
    for (int i = 0; i < 4; ++i) {
      _x.key(QStringLiteral("alt"));
      QVERIFY2(TestWait::until([&] { return bar->isVisible() == (i % 2 == 0); }), qPrintable(QString::number(i)));
    }
  }

  // Alt then at once Ctrl+N from the editor: the page had that Alt already, and the keys
  // held for the new note hand it none of them again (an Alt tap given twice hid the bar
  // it had shown).
  void altThenNewNoteReachesThePageOnce() {
    QVERIFY(inEditor());
    auto* hold = app().editor()->findChild<EditorKeyHold*>();
    QWidget* page = app().editor()->webView()->focusProxy();
    QVERIFY(hold && page);
    KeyCounter alts(Qt::Key_Alt);
    page->installEventFilter(&alts);
    const int serial = app().workspace().composeSerial();
    _x.key(QStringLiteral("alt"), 0);
    _x.key(QStringLiteral("ctrl+n"));
    QVERIFY(TestWait::until(
        [&] {
          return app().workspace().composeSerial() == serial + 1 && !hold->holding() &&
                 app().workspace().editorFocused();
        },
        20000));
    QCOMPARE(alts.presses, 1);
    QCOMPARE(alts.releases, 1);
    QVERIFY(app().window()->menuBar()->isVisible());
  }

  // F10 opens the first menu and Alt with a menu's letter that menu, from the places the
  // keyboard is left in, with the bar hidden or shown; Escape closes it and a bar shown
  // for it goes again. The key reaches nothing else: the field keeps its text, the note
  // list its notes.
  void keysOpenAMenu_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("chord");
    QTest::addColumn<bool>("barShown");
    QTest::addColumn<QString>("menu");
    const QList<std::pair<const char*, Context>> places = {
        {"editor", Context::editor}, {"search field", Context::searchField}, {"list row", Context::listRow}};
    for (const auto& [name, context] : places) {
      QTest::addRow("%s: F10", name) << int(context) << "F10" << false << "File";
      QTest::addRow("%s: F10, bar shown", name) << int(context) << "F10" << true << "File";
      QTest::addRow("%s: alt+e", name) << int(context) << "alt+e" << false << "Edit";
      QTest::addRow("%s: alt+h", name) << int(context) << "alt+h" << false << "Help";
      QTest::addRow("%s: alt+v, bar shown", name) << int(context) << "alt+v" << true << "View";
    }
  }
  void keysOpenAMenu() {
    QFETCH(int, context);
    QFETCH(QString, chord);
    QFETCH(bool, barShown);
    QFETCH(QString, menu);
    QVERIFY(sharedFor(context));
    QVERIFY2(enter(Context(context)), "the keyboard could not be put there");
    MenuBar* bar = app().window()->menuBar();
    if (barShown) {
      _x.key(QStringLiteral("alt"));
      QVERIFY(TestWait::until([&] { return bar->isVisible(); }));
    }
    const Snapshot before = snapshot();
    QWidget* had = QApplication::focusWidget();
    _x.key(chord);
    QVERIFY(TestWait::until([&] {
      auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      return open && plain(open->title()) == menu;
    }, 10000));
    QVERIFY(bar->isVisible());
    _x.key(QStringLiteral("Escape"));
    // A bar that shows keeps the keyboard after its menu: a second Escape gives it back.
    if (barShown) _x.key(QStringLiteral("Escape"));
    QVERIFY(TestWait::until([&] { return !QApplication::activePopupWidget(); }));
    if (!barShown) QVERIFY(TestWait::until([&] { return !bar->isVisible(); }));
    QVERIFY2(TestWait::until([&] { return QApplication::focusWidget() == had; }), "the keyboard is not back");
    _x.settle(150);
    QVERIFY2(unchanged(before, snapshot()) && snapshot().fieldText == before.fieldText, "the key went elsewhere too");
    QVERIFY(app().window()->isVisible());
  }

  void everyShortcutInEveryPlace_data() {
    QTest::addColumn<int>("context");
    QTest::addColumn<QString>("item");
    for (const auto& [contextName, context] : kContexts)
      for (const MenuKey& k : menuKeys())
        QTest::addRow("%s: %s", contextName, k.item) << int(context) << QString::fromUtf8(k.item);
  }
  void everyShortcutInEveryPlace() {
    QFETCH(int, context);
    QFETCH(QString, item);
    QVERIFY(sharedFor(context));
    const QKeySequence keys = shortcutItems(app().window()).value(item);
    QVERIFY2(!keys.isEmpty(), "the menu has no such item with a key");
    QVERIFY2(enter(Context(context)), "the keyboard could not be put there");
    const bool hasField = _field != nullptr;
    const Snapshot before = snapshot();
    const MenuKey* row = rowOf(item);
    // Over a dialog only the field's own edit keys act: the window's shortcuts do nothing
    // under it, Quit and Close included, and the dialog stays.
    static const QStringList editItems = {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"};
    const bool blocked = Context(context) == Context::dialogField && !editItems.contains(item);
    _x.key(chordOf(keys));
    _x.settle(150);
    if (blocked) {
      QVERIFY2(_current->left.closes == 0 && _current->left.quits == 0 && unchanged(before, snapshot()),
               "a window shortcut acted under the dialog");
      QVERIFY(app().window()->findChild<ModalLayer*>());
    } else {
      QTRY_VERIFY2_WITH_TIMEOUT(row->outcome(before, snapshot(), _current->left, hasField), "not what the menu says",
                                10000);
    }
    // Whatever the key did, the window is still there and answers.
    QVERIFY(app().window()->isVisible());
  }
};

CORVEL_APP_TEST_MAIN(TestMenuKeys)
#include "tst_menu_keys.moc"
