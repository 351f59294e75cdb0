// test-options: WEBENGINE TIMEOUT 180 LIBS Qt6::WebEngineWidgets
// The web module loaded ahead of need: the answer on the GUI thread in a turn of its own,
// the engine started before the first page, which then loads. (That the real program maps
// none of the engine before its first rows, tst_start_web checks.)
#include <QApplication>
#include <QThread>
#include <QtTest>
#include <memory>

#include "app/services/web_module.h"
#include "app/services/web_page.h"
#include "support/test_wait.h"

class TestWebModule : public QObject {
  Q_OBJECT

 private slots:
  // Asked for before it is loaded and once it is: each answer comes in a later turn of the
  // loop, on the GUI thread, with the module loaded by then.
  void whenLoadedAnswersOnTheGuiThreadInATurnOfItsOwn() {
    QObject context;
    for (int round = 0; round < 2; ++round) {
      QThread* ranOn = nullptr;
      bool loadedThen = false;
      WebModule::whenLoaded(&context, [&] {
        ranOn = QThread::currentThread();
        loadedThen = WebModule::get() != nullptr;
      });
      QVERIFY(!ranOn);
      QVERIFY(TestWait::until([&] { return ranOn != nullptr; }, 60000));
      QCOMPARE(ranOn, QCoreApplication::instance()->thread());
      QVERIFY(loadedThen);
    }
    QVERIFY(WebModule::loadError().isEmpty());
  }

  // A receiver gone before its turn is not called.
  void aReceiverGoneFirstIsNotCalled() {
    bool called = false;
    auto context = std::make_unique<QObject>();
    WebModule::whenLoaded(context.get(), [&] { called = true; });
    context.reset();
    QObject later;
    bool laterCalled = false;
    WebModule::whenLoaded(&later, [&] { laterCalled = true; });
    QVERIFY(TestWait::until([&] { return laterCalled; }, 60000));
    QVERIFY(!called);
  }

  // The engine started on its own first; the page made next loads, and so does a further
  // page, with a profile of its own.
  void aPageMadeAfterTheEngineStartedLoads() {
    WebModule* module = WebModule::get();
    QVERIFY(module);
    module->startEngine();
    module->startEngine();
    for (const char* html : {"<p>first</p>", "<p>further</p>"}) {
      std::unique_ptr<WebPage> page = module->makePage({});
      std::optional<bool> loaded;
      page->setEvents({{}, [&](bool ok) { loaded = ok; }, {}});
      page->load(QUrl(QStringLiteral("data:text/html,") + QString::fromLatin1(html)));
      QVERIFY(TestWait::until([&] { return loaded.has_value(); }, 60000));
      QVERIFY2(*loaded, html);
    }
  }
};

QTEST_MAIN(TestWebModule)
#include "tst_web_module.moc"
