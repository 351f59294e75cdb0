// test-options: WEBENGINE TIMEOUT 900 LIBS corvel_runner corvel_app_harness
// Every screen, page, menu and dialog the user reaches from the window, the note actions
// and the settings, as the assembled app draws them at the smallest window and the
// largest text scale, in a dark, a light and a custom appearance: no text is cut off, no
// control lies outside the window, no "&" turns into an underlined letter, and no text of
// the server or of a note is read as markup. The pictures stay in the build folder
// ("<build>/artefacts/sweep/<appearance>/").
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QToolButton>
#include <QWebEngineView>
#include <QtTest>

#include "app/api/cloud_settings.h"
#include "app/models/builtin_appearances.h"
#include "app/screens/covers/notes_graph_pane.h"
#include "app/screens/covers/notes_map_pane.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/editor_toolbar.h"
#include "app/screens/onboarding/welcome_screen.h"
#include "app/widgets/pressable_tile.h"
#include "app/screens/shell/wide_shell.h"
#include "app/state/app_appearance.h"
#include "app/util/text_scale.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/elided_label.h"
#include "settings_env.h"
#include "support/test_wait.h"

namespace {

// Text the server and the notes hand over: shown as written, never as markup.
const QString kMarkup = QStringLiteral("<i>Marked</i>");

QString describe(const QWidget* w) {
  QStringList chain;
  for (const QWidget* p = w; p && chain.size() < 3; p = p->parentWidget())
    chain << QStringLiteral("%1#%2").arg(QString::fromLatin1(p->metaObject()->className()), p->objectName());
  return chain.join(QStringLiteral(" < "));
}

// A single "&" (not "&&") that a widget taking mnemonics would draw as an underline.
bool hasMnemonic(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    if (i + 1 < text.size() && !text[i + 1].isSpace()) return true;
    if (i + 1 < text.size()) return true;  // "& " draws the space underlined and loses the "&"
  }
  return false;
}

// The text as drawn, without mnemonic marks.
QString shown(const QString& text) {
  QString out = text;
  return out.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

bool rich(const QLabel* l) {
  return l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
}

// Inside a scrolling view: its place is the view's business, not the window's.
bool scrolled(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QWebEngineView*>(p)) return true;
  return false;
}

// Drawn by the web engine: none of this applies.
bool inWebView(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (qobject_cast<const QWebEngineView*>(p)) return true;
  return false;
}

// The part of `w` that shows: its rect cut by every ancestor up to the window.
QRect shownRect(const QWidget* w, const QWidget* window) {
  QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    r &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
  return r & window->rect();
}

int textWidth(const QFontMetrics& fm, const QString& text) {
  int widest = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) widest = qMax(widest, fm.horizontalAdvance(line));
  return widest;
}

// The faults of one widget, each as a line.
QStringList faultsOf(QWidget* w, QWidget* window) {
  QStringList out;
  const QString who = describe(w);
  const auto outside = [window](const QWidget* x) {
    return x != window && !window->rect().adjusted(-1, -1, 1, 1).contains(QRect(x->mapTo(window, QPoint(0, 0)), x->size()));
  };
  // Only the outermost widget that reaches out is told.
  if (!scrolled(w, window) && outside(w) && !outside(w->parentWidget())) {
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    out << QStringLiteral("outside the window %1: %2,%3 %4x%5").arg(who).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
  }
  if (auto* label = qobject_cast<QLabel*>(w)) {
    const QString text = label->text();
    if (text.isEmpty() || !label->pixmap().isNull()) return out;
    if (rich(label) && text.contains(kMarkup)) out << QStringLiteral("markup read as markup %1: %2").arg(who, text);
    if (label->buddy() && hasMnemonic(text)) out << QStringLiteral("mnemonic %1: %2").arg(who, text);
    if (!rich(label) && !label->wordWrap()) {
      const int need = textWidth(label->fontMetrics(), label->buddy() ? shown(text) : text);
      const int room = label->contentsRect().width() - 2 * label->margin() - (label->indent() > 0 ? label->indent() : 0);
      if (need > room + 1) out << QStringLiteral("cut %1 (%2 > %3): %4").arg(who).arg(need).arg(room).arg(text);
    } else if (label->wordWrap() && label->hasHeightForWidth()) {
      const int need = label->heightForWidth(label->width());
      if (need > label->height() + 2)
        out << QStringLiteral("cut below %1 (%2 > %3): %4").arg(who).arg(need).arg(label->height()).arg(text);
    }
    return out;
  }
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    const QString text = button->text();
    if (text.isEmpty()) return out;
    if (hasMnemonic(text)) out << QStringLiteral("mnemonic %1: %2").arg(who, text);
    int room = button->contentsRect().width();
    if (auto* push = qobject_cast<QPushButton*>(button)) {
      // Centred text may run into the padding; it is cut only at the button's edge.
      room = push->width() - 2;
      if (!push->icon().isNull()) room -= push->iconSize().width() + 4;
    } else if (auto* tool = qobject_cast<QToolButton*>(button)) {
      if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) return out;
      if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull())
        room -= tool->iconSize().width() + 4;
    } else if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
      room -= 20;
    }
    const int need = textWidth(button->fontMetrics(), shown(text));
    if (need > room + 1) out << QStringLiteral("cut %1 (%2 > %3): %4").arg(who).arg(need).arg(room).arg(shown(text));
  }
  return out;
}

}  // namespace

class TestScreenSweep : public QObject {
  Q_OBJECT
  MemorySecretStore _secrets;
  QStringList _faults;
  QString _look;  // the appearance of the pass, for the pictures' folder
  QStringList _places;

  // One place: its picture kept and its widgets checked.
  void check(AppEnv& env, const QString& place) {
    TestWait::run(150);
    QWidget* window = env.window;
    // The cross-fade of an appearance change covers the window for a moment.
    (void)TestWait::until(
        [&] {
          auto* fade = window->findChild<QWidget*>(QStringLiteral("themeFade"));
          return !fade || !fade->isVisible();
        },
        3000);
    const QString dir = qEnvironmentVariable("CORVEL_BIN_DIR") + QStringLiteral("/../artefacts/sweep/") + _look;
    QDir().mkpath(dir);
    QString file = place;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    window->grab().save(dir + QLatin1Char('/') + file + QStringLiteral(".png"));
    _places << place;
    QSet<QString> seen;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(window) || inWebView(w) || qobject_cast<ElidedLabel*>(w)) continue;
      if (shownRect(w, window).isEmpty()) continue;
      for (const QString& fault : faultsOf(w, window)) {
        if (seen.contains(fault)) continue;
        seen.insert(fault);
        _faults << place + QStringLiteral(": ") + fault;
      }
    }
  }

  void report() {
    const QStringList found = std::exchange(_faults, {});
    for (const QString& fault : found) qWarning().noquote() << fault;
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n  ") + found.join(QStringLiteral("\n  "))));
  }

  static AppearanceSpec appearance(const QString& look) {
    if (look == QLatin1String("light")) return *builtinById(QStringLiteral("paper"));
    if (look == QLatin1String("custom")) {
      const AppearanceSpec base = *builtinById(QStringLiteral("snow"));
      AppearanceSpec::Changes changes;
      changes.colors = base.colors().copyWith({.primary = QColor(0xf3, 0xe6, 0xff)});
      changes.scale = 1.3;
      return base.copyWith(changes).asCustom();
    }
    return defaultAppearance();
  }

  // A server whose names, devices and site carry markup.
  static void serve(SettingsServer& server) {
    server.tokens = QJsonArray{QJsonObject{{"id", "t1"}, {"name", kMarkup}, {"kind", "device"}, {"current", true}},
                               QJsonObject{{"id", "t2"}, {"name", kMarkup + " agent"}, {"kind", "agent"}}};
    auto& http = server.http;
    http.routeJson("GET", QStringLiteral("/api/site"),
                   QJsonDocument(QJsonObject{{"name", kMarkup}, {"tagline", kMarkup}, {"avatar_url", ""}, {"socials", QJsonArray{}}})
                       .toJson(QJsonDocument::Compact));
    http.routeJson("GET", QStringLiteral("/api/profile"), R"({"role":"","focus":"","projects":"","preferences":""})");
    http.routeJson("GET", QStringLiteral("/api/vhost"), R"({"name":"ada","host":"ada.corvel.site","fallback_host":"k7x2q.corvel.site"})");
    http.routeJson("GET", QStringLiteral("/api/domains"),
                   R"({"domains":[{"domain":"blog.example.com","status":"pending","txt_name":"_corvel.blog.example.com","txt_value":"v1"}]})");
    http.routeJson("GET", QStringLiteral("/api/packs"), R"({"packs":[]})");
    http.routeJson("GET", QStringLiteral("/api/backup/config"), "{}");
  }

  // What on the shown page opens a page of its own: its tiles (not the agent tiles, which
  // open a browser) and the buttons that push a page.
  static QList<QWidget*> openers(QWidget* in) {
    static const QStringList buttons{"connectAgentButton", "showPairingCodeButton", "themeCustomize",
                                     "pairAnotherButton",  "claimCodeButton",       "setUpServerButton",
                                     "pairWithLinkButton"};
    QList<QWidget*> out;
    for (QWidget* w : in->findChildren<QWidget*>()) {
      if (!w->isVisible() || !w->isEnabled()) continue;
      const bool tile = qobject_cast<PressableTile*>(w) && !w->objectName().startsWith(QLatin1String("agentTile_"));
      if (tile || (qobject_cast<QAbstractButton*>(w) && buttons.contains(w->objectName()))) out << w;
    }
    return out;
  }

  // Opens each opener of the shown page in turn, checks what it opens and goes back.
  void everyOpener(AppEnv& env, QWidget* in, const QString& place) {
    const int count = int(openers(in).size());
    for (int i = 0; i < count; ++i) {
      const QList<QWidget*> now = openers(in);
      if (i >= now.size()) break;
      QWidget* opener = now[i];
      const QString name = opener->accessibleName().isEmpty() ? opener->objectName() : opener->accessibleName();
      const int depth = env.nav()->depth();
      QTest::mouseClick(opener, Qt::LeftButton);
      if (!TestWait::until([&] { return env.nav()->depth() > depth && env.nav()->top()->isVisible(); }, 3000)) {
        if (env.dialog()) {
          check(env, place + QStringLiteral(" › ") + name);
          SettingsUi::answer(env, false);
        }
        continue;
      }
      TestWait::run(300);
      check(env, place + QStringLiteral(" › ") + name);
      QPointer<QWidget> page(env.nav()->top());
      env.nav()->maybePop();
      QVERIFY(TestWait::until([&] { return !page; }, 5000));
    }
  }

 private slots:
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    TextScale::setSystemForTesting(TextScale::kMax);
  }
  void cleanup() { LocalStore::deleteDatabaseFile(QStringLiteral("corvel.db")); }

  void everyPlace_data() {
    QTest::addColumn<QString>("look");
    for (const char* look : {"dark", "light", "custom"}) QTest::newRow(look) << QString::fromLatin1(look);
  }
  void everyPlace() {
    QFETCH(QString, look);
    _look = look;
    _places.clear();

    // The welcome and the onboarding pages, on a new home.
    {
      SettingsServer cloud;
      cloud.http.routeJson("POST", "/register", R"({"account":"acc-1","host":"acc-1.corvel.test","token":"srv-tok"})");
      AppEnv env(&_secrets);
      env.prefs.setString(CloudSettings::baseUrlKey(), cloud.http.baseUrl());
      env.start();
      AppAppearance::instance().set(appearance(look));
      env.window->resize(MainWindow::kMinWidth, MainWindow::kMinHeight);
      QTRY_VERIFY(env.home()->welcome() && env.home()->welcome()->isVisible());
      check(env, QStringLiteral("welcome"));
      for (const char* name : {"welcomeCloud", "welcomeClaim", "welcomePair", "welcomeSelfHost"}) {
        auto* choice = env.home()->welcome()->findChild<QAbstractButton*>(QString::fromLatin1(name));
        QVERIFY(choice);
        QTRY_VERIFY(choice->isVisible() && choice->isEnabled());
        choice->click();
        QVERIFY2(TestWait::until([&] { return env.nav()->depth() > 1; }, 5000), name);
        TestWait::run(300);
        check(env, QStringLiteral("welcome › ") + QString::fromLatin1(name));
        QPointer<QWidget> page(env.nav()->top());
        env.nav()->maybePop();
        QTRY_VERIFY(!page);
      }
    }

    SettingsServer server;
    serve(server);
    AppEnv env(&_secrets);
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.configure(server.http.baseUrl(), QStringLiteral("device-token"));
    env.start();
    AppAppearance::instance().set(appearance(look));
    env.window->resize(MainWindow::kMinWidth, MainWindow::kMinHeight);
    QVERIFY(env.harness->waitEditorLoaded());
    const Note note = env.harness->store()->upsertNoteLocal(QStringLiteral("# ") + kMarkup + QStringLiteral("\n\nA note."), {});
    env.harness->store()->setNoteTaskLocal(note.id, QStringLiteral("todo"));
    env.ws().bumpRevision();
    QVERIFY(env.harness->openNote(note.id));
    check(env, QStringLiteral("main window"));

    // The note actions and the menus and pages their rows open.
    QToolButton* actions = nullptr;
    for (QToolButton* b : env.harness->editor()->findChildren<QToolButton*>())
      if (b->toolTip() == QLatin1String("Note actions") && b->isVisible()) actions = b;
    QVERIFY(actions);
    const auto openActions = [&]() -> ActionsCard* {
      QTest::mouseClick(actions, Qt::LeftButton);
      ModalLayer* layer = SettingsUi::dialog(env);
      return layer ? qobject_cast<ActionsCard*>(layer->content()) : nullptr;
    };
    ActionsCard* menu = openActions();
    QVERIFY(menu);
    check(env, QStringLiteral("note actions"));
    QStringList rows;
    for (PopupRow* row : menu->rows()) rows << row->action().label;
    QTest::keyClick(env.dialog(), Qt::Key_Escape);
    QTRY_VERIFY(!env.dialog());
    for (const QString& label :
         {QStringLiteral("Task…"), QStringLiteral("Share / Export…"), QStringLiteral("Note info"),
          QStringLiteral("Save as template… (Reuse this body for new notes)"), QStringLiteral("Save as template…"),
          QStringLiteral("Version history"), QStringLiteral("Linked from…"), QStringLiteral("Link to a note…")}) {
      if (!rows.contains(label)) continue;
      menu = openActions();
      QVERIFY(menu);
      for (PopupRow* row : menu->rows())
        if (row->action().label == label) QTest::mouseClick(row, Qt::LeftButton);
      TestWait::run(500);
      check(env, QStringLiteral("note actions › ") + label);
      if (env.nav()->depth() > 1) env.nav()->maybePop();
      while (ModalLayer* layer = env.dialog()) {
        QTest::keyClick(layer, Qt::Key_Escape);
        if (!TestWait::until([&] { return env.dialog() != layer; }, 3000)) break;
      }
      QTRY_COMPARE(env.nav()->depth(), 1);
    }

    // The attach menu of the toolbar.
    env.harness->editor()->openAttachMenu();
    if (ModalLayer* layer = SettingsUi::dialog(env)) {
      check(env, QStringLiteral("attach"));
      QTest::keyClick(layer, Qt::Key_Escape);
      QTRY_VERIFY(!env.dialog());
    }

    // The address the toolbar's link button asks for.
    QTest::mouseClick(env.harness->editor()->toolbar()->button(QStringLiteral("Link")), Qt::LeftButton);
    {
      ModalLayer* layer = SettingsUi::dialog(env);
      QVERIFY(layer);
      check(env, QStringLiteral("link address"));
      QTest::keyClick(layer, Qt::Key_Escape);
      QTRY_VERIFY(!env.dialog());
    }

    // The covers.
    env.ws().setGraphView(true);
    QTRY_VERIFY_WITH_TIMEOUT(env.home()->shell()->graphPane() && env.home()->shell()->graphPane()->isVisible(), 30000);
    check(env, QStringLiteral("graph"));
    env.ws().setGraphView(false);
    env.ws().setMapView(true);
    QTRY_VERIFY_WITH_TIMEOUT(env.home()->shell()->mapPane() && env.home()->shell()->mapPane()->isVisible(), 30000);
    check(env, QStringLiteral("map"));
    env.ws().setMapView(false);

    // The settings: every section and every page its tiles open.
    SettingsScreen* settings = SettingsUi::open(env);
    QVERIFY(settings);
    QTRY_VERIFY(settings->visibleSections().size() > 2);
    TestWait::run(300);
    for (const SettingsScreen::Section& section : settings->visibleSections()) {
      QVERIFY2(SettingsUi::openSection(settings, section.id), qPrintable(section.id));
      TestWait::run(400);
      check(env, QStringLiteral("settings › ") + section.id);
      everyOpener(env, settings->sectionBody(section.id), QStringLiteral("settings › ") + section.id);
    }
    QVERIFY2(_places.size() > 20, qPrintable(_places.join(QStringLiteral(", "))));
    report();
  }
};

CORVEL_APP_TEST_MAIN(TestScreenSweep)
#include "tst_screen_sweep.moc"
