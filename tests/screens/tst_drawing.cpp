// test-options: WEBENGINE TIMEOUT 900 LIBS corvel_app_harness Qt6::WebEngineWidgets
// Drawings as the application assembles them: a sketch and a pixel drawing started from
// the editor, drawn through the drawing page, saved into the note as a drawing block and
// reopened in their painter; the drawing screen's bridge (the painter it asks for, the
// text it hands over, the back action, a late or empty save); and a drawing page that
// asks for nothing but its own files.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QPushButton>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/screens/editor/draw_screen.h"
#include "app/screens/editor/editor_pane.h"
#include "app/services/editor_page_bridge.h"
#include "app/state/editor_core.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/root_navigator.h"
#include "platform/stand_ins.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/configured_app.h"
#include "support/editor_page_harness.h"
#include "support/recording_share_sheet.h"
#include "support/test_wait.h"

namespace {

// Every URL the drawing page asks for.
class RequestRecorder : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    QMutexLocker lock(&_mutex);
    _urls.append(info.requestUrl());
  }
  QList<QUrl> urls() {
    QMutexLocker lock(&_mutex);
    return _urls;
  }

 private:
  QMutex _mutex;
  QList<QUrl> _urls;
};

// The value of a promise the script gives, as JSON text, or an empty text when it failed
// or took too long.
QString awaitOn(QWebEnginePage* page, const QString& promise) {
  evalIn(page, QStringLiteral("window.__out = undefined; Promise.resolve().then(() => %1)"
                              ".then(v => { window.__out = JSON.stringify(v === undefined ? null : v); },"
                              " e => { window.__out = 'error: ' + e; }); true")
                   .arg(promise));
  QString out;
  (void)TestWait::until(
      [&] {
        const QVariant value = evalIn(page, QStringLiteral("window.__out === undefined ? null : window.__out"));
        if (value.isNull() || !value.isValid()) return false;
        out = value.toString();
        return true;
      },
      30000);
  return out;
}

// A drawing screen over a window of its own, recording how it closed.
struct LoneScreen {
  QWidget window;
  DrawScreen* screen = nullptr;
  int closings = 0;
  std::optional<QString> saved;
  RequestRecorder recorder;

  LoneScreen(const QString& kind, const QString& svgB64) {
    window.resize(900, 700);
    screen = new DrawScreen(kind, svgB64, false, [this](const std::optional<QString>& result) {
      ++closings;
      saved = result;
    }, &window);
    screen->setGeometry(window.rect());
    QObject::connect(screen, &DrawScreen::viewCreated, screen, [this] {
      enginePage(screen->bridge()->page())->profile()->setUrlRequestInterceptor(&recorder);
    });
    window.show();
  }
  bool waitView() const { return TestWait::until([&] { return screen->bridge() != nullptr; }, 10000); }
  bool waitReady() const { return waitView() && TestWait::until([&] { return screen->bridge()->pageReady(); }, 30000); }
  QWebEnginePage* page() const { return enginePage(screen->bridge()->page()); }
  // The painter has opened what openDraw gave it.
  QJsonObject opened() const {
    const QString text = awaitOn(page(), QStringLiteral("CorvelDraw.painter().then(() => CorvelDraw.opened())"));
    return QJsonDocument::fromJson(text.toUtf8()).object();
  }
  // Calls a handler of the app as the page's own bridge would.
  void tell(const QString& name, const QString& argsJson) const {
    evalIn(page(), QStringLiteral("new QWebChannel(qt.webChannelTransport, (c) => c.objects.corvel.call(9000, %1, %2)); true")
                       .arg(EditorPageBridge::jsonLiteral(name), argsJson));
  }
};

struct DrawingApp : ConfiguredApp {
  EditorPane* pane() const { return app->editor(); }
  LocalStore& store() const { return *app->store(); }
  Note open(const QString& body) {
    Note note = store().upsertNoteLocal(body, {});
    if (!app->openNote(note.id)) qWarning("the note did not open");
    return note;
  }
  ModalLayer* layer() const { return ModalLayer::topmost(app->window()); }
  // Chooses a row of the editor's Attach menu as the user does.
  bool attach(const QString& label) const {
    pane()->openAttachMenu();
    if (!TestWait::until([&] { return layer() && layer()->isSettled(); }, 5000)) return false;
    auto* card = qobject_cast<ActionsCard*>(layer()->content());
    if (!card) return false;
    for (PopupRow* row : card->rows())
      if (row->action().label == label) {
        QTest::mouseClick(row, Qt::LeftButton);
        return true;
      }
    return false;
  }
  DrawScreen* screen() const {
    for (DrawScreen* s : app->window()->findChildren<DrawScreen*>())
      if (!s->finished()) return s;
    return nullptr;
  }
  // The drawing screen on top, its page ready and its painter open.
  DrawScreen* waitScreen() const {
    DrawScreen* found = nullptr;
    if (!TestWait::until([&] { return (found = screen()) && found->bridge() && found->bridge()->pageReady(); }, 30000))
      return nullptr;
    if (awaitOn(enginePage(found->bridge()->page()), QStringLiteral("CorvelDraw.painter().then(p => !!p)")) != QLatin1String("true"))
      return nullptr;
    return found;
  }
  bool back(DrawScreen* s) const {
    auto* button = s->findChild<QPushButton*>(QStringLiteral("drawBack"));
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return TestWait::until([&] { return !screen(); }, 20000);
  }
  QString body(const QString& id) const { return store().getNote(id)->body.value_or(QString()); }
  // Clicks the drawing block of the editor page as a mouse does.
  bool clickDrawing(int index) const {
    return app->eval(QStringLiteral(
                         "(() => { const f = document.querySelectorAll('figure.drawing')[%1]; if (!f) return false;"
                         " const r = f.getBoundingClientRect(); const o = {bubbles: true, cancelable: true, button: 0,"
                         " clientX: r.left + r.width / 2, clientY: r.top + r.height / 2, view: window};"
                         " f.querySelector('img').dispatchEvent(new MouseEvent('mousedown', o));"
                         " f.querySelector('img').dispatchEvent(new MouseEvent('mouseup', o)); return true; })()")
                         .arg(index))
        .toBool();
  }
};

}  // namespace

class TestDrawing : public QObject {
  Q_OBJECT

  std::unique_ptr<DrawingApp> _app;

  DrawingApp* app() {
    if (!_app) {
      _app = std::make_unique<DrawingApp>();
      if (!_app->startApp(QString())) _app.reset();
    }
    return _app.get();
  }

 private slots:
  void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("corvel")); }
  void cleanupTestCase() { _app.reset(); }

  // The painter the page opens for a kind, and the drawing text it gets, quotes and
  // backslashes included, exactly as given.
  void openDrawAsksForThePainter_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("svgB64");
    QTest::addColumn<QString>("painter");
    QTest::newRow("pixel") << "pixel" << "" << "pixel";
    QTest::newRow("empty kind") << "" << "" << "excalidraw";
    QTest::newRow("another kind") << "Pixel" << "" << "excalidraw";
    QTest::newRow("quotes and backslashes") << "pixel" << "a\"b'c\\d\\\\\"e</script>" << "pixel";
  }
  void openDrawAsksForThePainter() {
    QFETCH(QString, kind);
    QFETCH(QString, svgB64);
    QFETCH(QString, painter);
    QCOMPARE(DrawScreen::painterFor(kind), painter);
    LoneScreen lone(kind, svgB64);
    QVERIFY(lone.waitReady());
    const QJsonObject opened = lone.opened();
    QCOMPARE(opened.value("painter").toString(), painter);
    QCOMPARE(opened.value("svgB64").toString(), svgB64);
    QCOMPARE(opened.value("theme").toString(), QStringLiteral("light"));
  }

  // The back action: at once before the web view exists, through the page after; an
  // untouched drawing closes with nothing, and a second back changes nothing.
  void backClosesOnceThroughThePage_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("before the web view") << "no view";
    QTest::newRow("before the page is ready") << "loading";
    QTest::newRow("after the page is ready") << "ready";
  }
  void backClosesOnceThroughThePage() {
    QFETCH(QString, when);
    LoneScreen lone(QStringLiteral("excalidraw"), QString());
    if (when == "no view") {
      lone.screen->requestBack();
      QCOMPARE(lone.closings, 1);
      QVERIFY(!lone.screen->bridge());
    } else {
      if (when == "loading") QVERIFY(lone.waitView());
      else QVERIFY(lone.waitReady());
      lone.screen->requestBack();
      QVERIFY(TestWait::until([&] { return lone.closings == 1; }, 30000));
    }
    QVERIFY(!lone.saved);
    lone.screen->requestBack();
    TestWait::run(100);
    QCOMPARE(lone.closings, 1);
  }

  // What the page's saves close the screen with: the first save only; an empty one or
  // one without its text as nothing.
  void saveClosesWithTheFirstText_data() {
    QTest::addColumn<QStringList>("calls");  // JSON arguments of each "drawSave"
    QTest::addColumn<QString>("saved");      // empty: closed with nothing
    QTest::newRow("one save") << QStringList{"[\"drawing \\\"one\\\" \\\\ two\"]"} << "drawing \"one\" \\ two";
    QTest::newRow("a second save") << QStringList{"[\"first\"]", "[\"second\"]"} << "first";
    QTest::newRow("empty") << QStringList{"[\"\"]"} << "";
    QTest::newRow("without its text") << QStringList{"[]"} << "";
    QTest::newRow("cancel then save") << QStringList{"cancel", "[\"late\"]"} << "";
  }
  void saveClosesWithTheFirstText() {
    QFETCH(QStringList, calls);
    QFETCH(QString, saved);
    LoneScreen lone(QStringLiteral("pixel"), QString());
    QVERIFY(lone.waitReady());
    for (const QString& call : calls) {
      if (call == "cancel") lone.tell(QStringLiteral("drawCancel"), QStringLiteral("[]"));
      else lone.tell(QStringLiteral("drawSave"), call);
    }
    QVERIFY(TestWait::until([&] { return lone.closings >= 1; }, 10000));
    TestWait::run(200);
    QCOMPARE(lone.closings, 1);
    QCOMPARE(lone.saved.value_or(QString()), saved);
    QCOMPARE(lone.saved.has_value(), !saved.isEmpty());
  }

  // The sketching painter with text (which loads its fonts) asks for its own files only.
  void thePageLoadsNoRemoteUrl() {
    LoneScreen lone(QStringLiteral("excalidraw"), QString());
    QVERIFY(lone.waitReady());
    QVERIFY(!lone.opened().isEmpty());
    QCOMPARE(awaitOn(lone.page(),
                     QStringLiteral("CorvelDraw.painter().then(p => p.add([{type: 'text', x: 20, y: 20, text: 'Hello'},"
                                    " {type: 'rectangle', x: 10, y: 80, width: 120, height: 60}]).length)")),
             QStringLiteral("2"));
    lone.screen->requestBack();
    QVERIFY(TestWait::until([&] { return lone.closings == 1; }, 30000));
    QVERIFY(lone.saved);
    const QList<QUrl> urls = lone.recorder.urls();
    QVERIFY(!urls.isEmpty());
    bool fonts = false;
    for (const QUrl& url : urls) {
      QVERIFY2(QStringList({"file", "data", "blob"}).contains(url.scheme()), qPrintable(url.toString()));
      fonts = fonts || url.path().contains(QLatin1String("/assets/editor/fonts/"));
    }
    QVERIFY2(fonts, "the painter loaded none of its fonts from the bundle");
  }

  // A sketch and a pixel drawing started from the Attach menu, drawn, saved into the note
  // as a drawing block, and reopened in their painter on a click with the same content.
  void aDrawingIsSavedAndReopened_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("painter");
    QTest::addColumn<QString>("draw");     // a promise on the painter p: what it drew
    QTest::addColumn<QString>("content");  // a promise on the painter p: its content to compare
    QTest::newRow("sketch") << "Sketch" << "excalidraw"
                            << "p.add([{type: 'rectangle', x: 10, y: 10, width: 140, height: 90}, "
                               "{type: 'ellipse', x: 200, y: 30, width: 60, height: 60}])"
                            << "p.elements().map(e => [e.id, e.type, e.x, e.y, e.width, e.height])";
    QTest::newRow("pixel") << "Pixel Drawing" << "pixel"
                           << "(p.stroke([[1, 1], [2, 1], [3, 1]], 4), p.stroke([[5, 6]], 9), p.undo(),"
                              " p.stroke([[0, 31]], 0), p.content())"
                           << "p.content().rows";
  }
  void aDrawingIsSavedAndReopened() {
    QFETCH(QString, row);
    QFETCH(QString, painter);
    QFETCH(QString, draw);
    QFETCH(QString, content);
    DrawingApp* env = app();
    QVERIFY(env);
    const Note note = env->open(QStringLiteral("Drawn\n\nBefore the drawing."));
    QVERIFY(env->attach(row));
    DrawScreen* screen = env->waitScreen();
    QVERIFY(screen);
    QWebEnginePage* drawPage = enginePage(screen->bridge()->page());
    QCOMPARE(awaitOn(drawPage, QStringLiteral("CorvelDraw.opened().painter")), "\"" + painter + "\"");
    QVERIFY(!awaitOn(drawPage, QStringLiteral("CorvelDraw.painter().then(p => %1)").arg(draw)).startsWith("error"));
    const QString drawn = awaitOn(drawPage, QStringLiteral("CorvelDraw.painter().then(p => %1)").arg(content));
    QVERIFY(!drawn.isEmpty() && !drawn.startsWith(QLatin1String("error")));
    QVERIFY(env->back(screen));

    // The note holds one drawing block, the page shows its rendering.
    QVERIFY(TestWait::until([&] { return env->body(note.id).contains(QLatin1String("```drawing\n")); }, 10000));
    const QString body = env->body(note.id);
    // Below the title, where the cursor stood.
    QVERIFY2(body.startsWith(QLatin1String("Drawn\n\n```drawing\n{")), qPrintable(body.left(40)));
    QVERIFY(body.endsWith(QLatin1String("```\n\nBefore the drawing.")) || body.endsWith(QLatin1String("```\n\nBefore the drawing.\n")));
    QCOMPARE(body.count(QLatin1String("```drawing\n")), 1);
    QVERIFY(body.contains(QStringLiteral("\"painter\":\"%1\"").arg(painter)));
    QCOMPARE(env->app->eval(QStringLiteral("document.querySelectorAll('figure.drawing img').length")).toInt(), 1);
    QVERIFY(env->app->eval(QStringLiteral("document.querySelector('figure.drawing img').src"))
                .toString()
                .startsWith(QLatin1String("data:image/svg+xml;base64,")));
    QVERIFY(TestWait::until([&] { return env->app->eval(QStringLiteral("document.querySelector('figure.drawing img').naturalWidth")).toInt() > 0; }, 5000));

    // A click reopens it in its painter with the same content; leaving untouched keeps the note.
    QVERIFY(env->clickDrawing(0));
    screen = env->waitScreen();
    QVERIFY(screen);
    drawPage = enginePage(screen->bridge()->page());
    QCOMPARE(awaitOn(drawPage, QStringLiteral("CorvelDraw.opened().painter")), "\"" + painter + "\"");
    QCOMPARE(awaitOn(drawPage, QStringLiteral("CorvelDraw.painter().then(p => %1)").arg(content)), drawn);
    QVERIFY(env->back(screen));
    QVERIFY(env->app->waitSaved());
    QCOMPARE(env->body(note.id), body);
    QCOMPARE(env->app->eval(QStringLiteral("document.querySelectorAll('figure.drawing').length")).toInt(), 1);
  }

  // A drawing reopened and changed replaces its block; the note reopened shows it again.
  void anEditedDrawingReplacesItsBlock() {
    DrawingApp* env = app();
    QVERIFY(env);
    const Note note = env->open(QStringLiteral("Edited\n\nText"));
    QVERIFY(env->attach(QStringLiteral("Pixel Drawing")));
    DrawScreen* screen = env->waitScreen();
    QVERIFY(screen);
    awaitOn(enginePage(screen->bridge()->page()), QStringLiteral("CorvelDraw.painter().then(p => p.stroke([[0, 0]], 1))"));
    QVERIFY(env->back(screen));
    QVERIFY(TestWait::until([&] { return env->body(note.id).contains(QLatin1String("```drawing\n")); }, 10000));
    QVERIFY(env->clickDrawing(0));
    screen = env->waitScreen();
    QVERIFY(screen);
    awaitOn(enginePage(screen->bridge()->page()), QStringLiteral("CorvelDraw.painter().then(p => p.stroke([[1, 0]], 2))"));
    QVERIFY(env->back(screen));
    QVERIFY(TestWait::until([&] { return env->body(note.id).contains(QLatin1String("\"12")); }, 10000));
    QCOMPARE(env->body(note.id).count(QLatin1String("```drawing\n")), 1);

    // Another note and back: the stored block opens as a drawing again.
    const Note other = env->open(QStringLiteral("Other"));
    QVERIFY(env->app->openNote(note.id));
    QVERIFY(TestWait::until([&] { return env->app->eval(QStringLiteral("document.querySelectorAll('figure.drawing img').length")).toInt() == 1; }, 10000));
    Q_UNUSED(other);
  }

  // The context menu of a drawing (with a modifier, as for images) shares its rendering as PNG.
  void aDrawingSharesItsRendering() {
    DrawingApp* env = app();
    QVERIFY(env);
    env->open(QStringLiteral("Shared\n\nText"));
    QVERIFY(env->attach(QStringLiteral("Pixel Drawing")));
    DrawScreen* screen = env->waitScreen();
    QVERIFY(screen);
    awaitOn(enginePage(screen->bridge()->page()), QStringLiteral("CorvelDraw.painter().then(p => p.stroke([[0, 0], [1, 1]], 4))"));
    QVERIFY(env->back(screen));
    QVERIFY(TestWait::until([&] { return env->app->eval(QStringLiteral("document.querySelectorAll('figure.drawing').length")).toInt() == 1; }, 10000));
    RecordingShareSheet sheet;
    ShareSheet* previous = StandIns::shareSheet();
    StandIns::setShareSheet(&sheet);
    env->app->eval(QStringLiteral("document.querySelector('figure.drawing img').dispatchEvent(new MouseEvent('contextmenu',"
                                  " {bubbles: true, cancelable: true, ctrlKey: true})); true"));
    const bool shared = TestWait::until([&] { return !sheet.shared.isEmpty(); }, 10000);
    StandIns::setShareSheet(previous);
    QVERIFY(shared);
    QCOMPARE(sheet.shared.first().kind, RecordingShareSheet::Shared::Kind::file);
    QCOMPARE(sheet.shared.first().mimeType, QStringLiteral("image/png"));
    QVERIFY(sheet.shared.first().bytes.startsWith("\x89PNG"));
    QImage image;
    QVERIFY(image.loadFromData(sheet.shared.first().bytes, "PNG"));
    QCOMPARE(image.pixelColor(0, 0), QColor(0xe5, 0x39, 0x35));
  }

  // Leaving a new drawing with nothing drawn adds nothing and saves nothing.
  void anEmptyDrawingIsACancel() {
    DrawingApp* env = app();
    QVERIFY(env);
    const Note note = env->open(QStringLiteral("Untouched\n\nText"));
    QVERIFY(env->app->waitSaved());
    const QString before = env->body(note.id);
    QVERIFY(env->attach(QStringLiteral("Sketch")));
    DrawScreen* screen = env->waitScreen();
    QVERIFY(screen);
    QVERIFY(env->back(screen));
    TestWait::run(300);
    QVERIFY(env->app->waitSaved());
    QCOMPARE(env->body(note.id), before);
    QCOMPARE(env->app->eval(QStringLiteral("document.querySelectorAll('figure.drawing').length")).toInt(), 0);
  }
};

CORVEL_APP_TEST_MAIN(TestDrawing)
#include "tst_drawing.moc"
