// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
// The editor pane as the assembled app shows it against a test server: the chrome around
// the page for each kind of selection, and the open note read again when a sync brings a
// newer copy from the server.
#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGlyphRun>
#include <QLabel>
#include <QTextLayout>
#include <QToolButton>
#include <QtTest>

#include "app/api/sync_engine.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/editor_layout.h"
#include "app/screens/editor/editor_toolbar.h"
#include "app/screens/editor/task_strip.h"
#include "app/state/editor_core.h"
#include "app/widgets/theme_colors.h"
#include "app_env.h"

namespace {

bool shown(const QWidget* w) { return w && w->isVisibleTo(w->window()); }

QToolButton* actionsButton(EditorPane* pane) {
  for (QToolButton* b : pane->findChildren<QToolButton*>())
    if (b->toolTip() == QLatin1String("Note actions") && shown(b)) return b;
  return nullptr;
}

// A widget's rectangle in the coordinates of `in`.
QRect rectIn(const QWidget* w, const QWidget* in) { return QRect(w->mapTo(in, QPoint(0, 0)), w->size()); }

// The shown buttons of `in` that `rect` (in its coordinates) covers, by their names.
QStringList buttonsUnder(const QRect& rect, const QWidget* in) {
  QStringList out;
  for (const QAbstractButton* b : in->findChildren<QAbstractButton*>())
    if (shown(b) && rect.intersects(rectIn(b, in))) out << b->toolTip() + b->text() + b->metaObject()->className();
  return out;
}

// Whether every character of `text` finds a glyph in `font` or a font the system falls
// back to (a missing one is drawn as an empty box).
bool drawsEveryCharacter(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  for (const QGlyphRun& run : layout.glyphRuns())
    for (quint32 glyph : run.glyphIndexes())
      if (glyph == 0) return false;
  return true;
}

}  // namespace

class TestAppEditorPane : public QObject {
  Q_OBJECT
  MemorySecretStore _secrets;

 private slots:
  void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("corvel")); }
  void cleanup() { LocalStore::deleteDatabaseFile(QStringLiteral("corvel.db")); }

  // Nothing selected: the placeholder alone. A note: its page with the formatting toolbar,
  // the tag pill and the note actions. A new note: no note actions until it is saved.
  void theChromeFollowsTheSelection() {
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    QVERIFY(env.harness->waitEditorLoaded());
    EditorPane* pane = env.harness->editor();
    env.ws().clearSelection();
    QTRY_VERIFY(pane->placeholderShown());
    QLabel* placeholder = nullptr;
    for (QLabel* l : pane->findChildren<QLabel*>())
      if (shown(l) && l->text() == QStringLiteral("Select a note, or ＋ to write one")) placeholder = l;
    QVERIFY(placeholder);
    QVERIFY2(drawsEveryCharacter(placeholder->text(), placeholder->font()), "a sign of the text has no glyph");
    QVERIFY(!actionsButton(pane));

    const Note note = env.harness->store()->upsertNoteLocal(QStringLiteral("# Chrome\n\nbody"), {"one", "two"});
    env.ws().bumpRevision();
    QVERIFY(env.harness->openNote(note.id));
    QTRY_VERIFY(!pane->placeholderShown());
    QVERIFY(!shown(placeholder));
    QTRY_VERIFY(actionsButton(pane));
    QTRY_COMPARE(pane->tagPillCount(), 2);
    QVERIFY(shown(pane->toolbar()));

    QVERIFY(env.harness->composeNew());
    QTRY_VERIFY(!actionsButton(pane));
    QVERIFY(shown(pane->toolbar()));
    env.harness->type(QStringLiteral("Fresh"));
    QVERIFY(env.harness->waitSaved());
    QTRY_VERIFY(actionsButton(pane));
  }

  // A notice is as wide as its text, on one line when that fits and wrapped only at the
  // pane's width less its margins, and it sits above the formatting toolbar, the tag pill
  // and the task strip: it covers no control.
  void noticesCoverNoControl() {
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    QVERIFY(env.harness->waitEditorLoaded());
    const Note note = env.harness->store()->upsertNoteLocal(QStringLiteral("# Notices\n\nbody"), {"one"});
    env.harness->store()->setNoteTaskLocal(note.id, QStringLiteral("todo"));
    env.ws().bumpRevision();
    QVERIFY(env.harness->openNote(note.id));
    EditorPane* pane = env.harness->editor();
    QTRY_VERIFY(shown(pane->taskStrip()));
    QTRY_COMPARE(pane->tagPillCount(), 1);
    QVERIFY(shown(pane->toolbar()));
    auto* bar = pane->findChild<QLabel*>(QStringLiteral("editorMessageBar"));
    QVERIFY(bar);
    QWidget* area = bar->parentWidget();
    pane->snack(QStringLiteral("Saved"));
    const int oneLine = bar->height();
    const struct {
      QString text;
      bool wraps;
    } cases[] = {{QStringLiteral("Link copied"), false},
                 {QStringLiteral("Turn on Sharing in Settings to create edit links."), false},
                 {QStringLiteral("Could not save your note, nor keep a copy of it. ").repeated(4), true}};
    for (const auto& c : cases) {
      pane->snack(c.text);
      QCOMPARE(pane->messageText(), c.text);
      QVERIFY(shown(bar));
      QCOMPARE(bar->height() > oneLine, c.wraps);
      QVERIFY(bar->width() <= area->width() - 32);
      const QRect notice = rectIn(bar, area);
      QVERIFY(area->rect().contains(notice));
      QVERIFY(!notice.intersects(rectIn(pane->toolbar(), area)));
      QCOMPARE(buttonsUnder(notice, area), QStringList());
    }
  }

  // Scrolled past its title, the note shows the sticky title bar across the top: opaque,
  // so that nothing of the page shows through it, with a long title cut short of the
  // buttons beside it, all of which stay inside the bar.
  void theStickyTitleCoversNothingElse() {
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.start();
    QVERIFY(env.harness->waitEditorLoaded());
    const QString title = QStringLiteral("A title far longer than the bar has room for ").repeated(6).trimmed();
    const Note note = env.harness->store()->upsertNoteLocal(
        QStringLiteral("# %1\n\n%2").arg(title, QStringLiteral("A line of the note.\n\n").repeated(120)), {});
    env.ws().bumpRevision();
    QVERIFY(env.harness->openNote(note.id));
    EditorPane* pane = env.harness->editor();
    QVERIFY(env.harness->waitEditorLoaded());
    env.harness->eval(QStringLiteral("window.scrollTo(0, document.body.scrollHeight); true"));
    QTRY_VERIFY(env.harness->core()->titleHidden());
    auto* bar = pane->findChild<QWidget*>(QStringLiteral("editorStickyBar"));
    QVERIFY(bar);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(bar->graphicsEffect());
    QTRY_COMPARE(fade ? fade->opacity() : -1.0, 1.0);
    QCOMPARE(pane->titleBarText(), title);
    QCOMPARE(bar->geometry(), QRect(0, 0, bar->parentWidget()->width(), EditorLayout::kBarHeight));
    QLabel* shownTitle = nullptr;
    for (QLabel* l : bar->findChildren<QLabel*>())
      if (shown(l)) shownTitle = l;
    QVERIFY(shownTitle);
    QVERIFY2(shownTitle->text().endsWith(QStringLiteral("…")), qPrintable(shownTitle->text()));
    QVERIFY(bar->rect().contains(shownTitle->geometry()));
    QCOMPARE(buttonsUnder(rectIn(shownTitle, bar), bar), QStringList());
    int buttons = 0;
    for (QAbstractButton* b : bar->findChildren<QAbstractButton*>())
      if (shown(b)) {
        ++buttons;
        QVERIFY2(bar->rect().contains(rectIn(b, bar)), qPrintable(b->toolTip()));
      }
    QVERIFY(buttons > 0);
    // Above the title's line, away from every button: the bar's own surface, even over a
    // page painted in another colour.
    env.harness->eval(QStringLiteral("document.body.style.background = 'rgb(255, 0, 0)'; true"));
    QWidget* window = bar->window();
    const QPoint blank = bar->mapTo(window, QPoint(shownTitle->geometry().center().x(), 1));
    QTRY_COMPARE(window->grab(QRect(blank, QSize(1, 1))).toImage().pixelColor(0, 0).rgb(),
                 ThemeColors::current().surface.rgb());

    // A caret on a line under the bar is scrolled below it as the user types there.
    QVERIFY(env.harness->eval(QStringLiteral(
        "(() => { const line = [...document.querySelectorAll('.ProseMirror p')].find((p) => {"
        " const r = p.getBoundingClientRect(); return r.top >= 0 && r.top < 30; });"
        " if (!line) return false; document.querySelector('.ProseMirror').focus({preventScroll: true});"
        " const range = document.createRange(); range.setStart(line.firstChild, 1); range.collapse(true);"
        " const s = window.getSelection(); s.removeAllRanges(); s.addRange(range); return true; })()")).toBool());
    const QString caretTop = QStringLiteral("window.getSelection().getRangeAt(0).getBoundingClientRect().top");
    QTRY_VERIFY(env.harness->eval(caretTop).toDouble() < EditorLayout::kBarHeight);
    env.harness->type(QStringLiteral("x"));
    QTRY_VERIFY(env.harness->eval(caretTop).toDouble() >= EditorLayout::kBarHeight);
  }

  // A newer copy from the server replaces the open note's text and tags once the sync has
  // stored it, while nothing is being typed.
  void aSyncReloadsTheOpenNote() {
    Server server;
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.configure(server.http.baseUrl(), QStringLiteral("device-token"));
    env.start();
    QVERIFY(env.harness->waitEditorLoaded());
    SyncEngine* engine = env.home()->engine();
    QVERIFY(engine);
    const Note note = env.harness->store()->upsertNoteLocal(QStringLiteral("# Trip"), {});
    env.ws().bumpRevision();
    QVERIFY(env.harness->openNote(note.id));
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isBusy(), 15000);
    engine->syncNow();
    QTRY_VERIFY_WITH_TIMEOUT(env.harness->store()->dirtyNotePayloads().empty(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isBusy(), 15000);

    server.feed.putNote(
        note.id,
        QStringLiteral(R"({"id":"%1","title":"Trip","body":"# Trip\n\nbook the train","tags":["travel"],)"
                       R"("created_at":"2030-01-01T00:00:00.000Z","updated_at":"2030-01-02T00:00:00.000Z"})")
            .arg(note.id)
            .toUtf8());
    engine->syncNow();
    const auto markdown = [&] {
      return QJsonDocument::fromJson(env.harness->eval(QStringLiteral("getDocPair()")).toString().toUtf8())
          .object()
          .value(QStringLiteral("md"))
          .toString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(markdown(), QStringLiteral("# Trip\n\nbook the train"), 15000);
    QCOMPARE(env.harness->core()->tags(), QStringList{QStringLiteral("travel")});
    QTRY_COMPARE(env.harness->editor()->tagPillCount(), 1);
    // Nothing to save: what the page shows is what the store holds.
    QVERIFY(env.harness->waitSaved());
    QCOMPARE(env.harness->store()->getNote(note.id)->body, QStringLiteral("# Trip\n\nbook the train"));
  }
};

CORVEL_APP_TEST_MAIN(TestAppEditorPane)
#include "tst_app_editor_pane.moc"
