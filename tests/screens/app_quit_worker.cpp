// The application as `corvel` assembles it, ended right after a note was typed: by a
// signal from outside (the parent sends it once "typed" is printed), Ctrl+Q or the
// window's close button; or by Ctrl+Q while a first sync from a server in this process
// merges its pages ("ctrl+q-syncing"). A "+link" after the way of ending first opens the
// link button's address dialog over the note. "burst" types `text` a key every 100 ms
// with the app's own autosave, printing "k <count>" after each, for the parent to kill
// it mid-burst. "full-disk" types `text`, prints "saved" once it is stored, waits for the
// file `marker` (the parent has filled the disk then), types " and the last line" and
// prints "typed" once its save is refused, for the parent's signal. "start" only starts
// the app. Arguments: how, text[, marker].
#include <QApplication>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QCloseEvent>
#include <QToolButton>
#include <QWebEngineView>
#include <QWindow>
#include <cstdio>

#include "app/api/corvel_client.h"
#include "app/api/sync_engine.h"
#include "app/data/local_store.h"
#include "app/screens/shell/home.h"
#include "app/state/editor_core.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/editor/editor_toolbar.h"
#include "app/widgets/modal_layer.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/feed_server.h"
#include "support/test_http_server.h"
#include "support/test_wait.h"

constexpr int kSyncedNotes = 6000;

int main(int argc, char** argv) {
  AppHarness::prepareProcess();
  QApplication qapp(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  if (argc < 3) return 2;
  QString how = QString::fromUtf8(argv[1]);
  const bool linkDialog = how.endsWith(QLatin1String("+link"));
  if (linkDialog) how.chop(5);
  const QString text = QString::fromUtf8(argv[2]);
  // A quit path that does not work must fail the test, not hang it.
  QTimer::singleShot(60000, [] { std::_Exit(5); });

  const bool syncing = how == QLatin1String("ctrl+q-syncing");
  TestHttpServer server;
  FeedServer feed(&server);
  if (syncing) {
    server.listen();
    feed.pageSize = 200;
    const QByteArray body = QByteArray("Pulled ").append(QByteArray(2000, 'x'));
    for (int i = 0; i < kSyncedNotes; ++i) {
      const QByteArray id = "n" + QByteArray::number(i);
      feed.putNote(QString::fromLatin1(id), R"({"id":")" + id + R"(","body":")" + body +
                                                R"(","tags":[],"created_at":"2024-01-01T00:00:00.000Z","updated_at":"2024-01-01T00:00:00.000Z"})");
    }
  }

  AppHarness app;
  if (!app.startToEditor()) return 3;
  if (how == QLatin1String("start")) return 0;
  if (!app.composeNew()) return 4;
  if (how == QLatin1String("full-disk")) {
    if (argc < 4) return 2;
    const QString marker = QString::fromUtf8(argv[3]);
    app.type(text);
    if (!TestWait::until([&] { return app.noteContaining(text).has_value(); }, 30000)) return 11;
    std::printf("saved\n");
    std::fflush(stdout);
    if (!TestWait::until([&] { return QFile::exists(marker); }, 30000)) return 12;
    app.type(QStringLiteral(" and the last line"));
    if (!TestWait::until([&] { return app.core()->saveFailing(); }, 30000)) return 13;
    std::printf("typed\n");
    std::fflush(stdout);
    return qapp.exec();
  }
  if (how == QLatin1String("burst")) {
    for (qsizetype i = 0; i < text.size(); ++i) {
      app.type(text.mid(i, 1));
      std::printf("k %lld\n", static_cast<long long>(i + 1));
      std::fflush(stdout);
      TestWait::run(100);
    }
    return 10;
  }
  // No autosave comes first: what is stored is the quit's own doing.
  app.core()->setDelays(600000, 600000);
  app.type(text);
  // The page holds the text (the app may not have been told yet) when the end comes.
  const bool shown = TestWait::until(
      [&] { return app.eval(QStringLiteral("document.querySelector('.ProseMirror').textContent")).toString().contains(text); },
      20000);
  if (!shown) return 6;
  if (linkDialog) {
    app.editor()->toolbar()->button(QStringLiteral("Link"))->click();
    if (!TestWait::until([&] { ModalLayer* layer = ModalLayer::topmost(app.window()); return layer && layer->isSettled(); }, 20000))
      return 9;
  }
  if (how == QLatin1String("signal")) {
    std::printf("typed\n");
    std::fflush(stdout);
  } else if (syncing) {
    auto* client = qApp->findChild<CorvelClient*>();
    if (!client) return 7;
    QFuture<void> saved = client->saveConfig(server.baseUrl(), QStringLiteral("device-token"));
    if (!TestWait::until([&] { return saved.isFinished(); }, 10000)) return 7;
    app.home()->onConfigChanged();
    // The first page stored, the rest on its way.
    const bool merging = TestWait::until([&] { return app.store()->getCursor(server.baseUrl()) > 0; }, 30000);
    if (!merging || !app.home()->engine()->syncing.value()) return 8;
    QTimer::singleShot(0, [&app] { QTest::keyClick(app.editor()->webView()->focusProxy(), Qt::Key_Q, Qt::ControlModifier); });
  } else if (how == QLatin1String("ctrl+q")) {
    QTimer::singleShot(0, [&app] { QTest::keyClick(app.editor()->webView()->focusProxy(), Qt::Key_Q, Qt::ControlModifier); });
  } else if (how == QLatin1String("close")) {
    // As the desktop's close button: the window system's close, delivered to the window.
    QTimer::singleShot(0, [&app] {
      QCloseEvent close;
      QCoreApplication::sendEvent(app.window()->windowHandle(), &close);
    });
  } else if (how == QLatin1String("window-close")) {
    // As the window manager closes it: the window's own buttons may lie under a dialog.
    QTimer::singleShot(0, [&app] { app.window()->close(); });
  } else {
    return 2;
  }
  return qapp.exec();
}
