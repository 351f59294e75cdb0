#pragma once

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "app/services/editor_page_bridge.h"

// The GL contexts are shared without asking: the engine, which these tests link, asks for
// it before the application object exists (as the web module's own code does). The web
// module registers its media scheme itself when it is loaded, after the application object.
#define CORVEL_WEBENGINE_TEST_MAIN(TestClass)                 \
  int main(int argc, char** argv) {                           \
    QApplication app(argc, argv);                             \
    TestClass test;                                           \
    return QTest::qExec(&test, argc, argv);                   \
  }

// Runs a script in the page and waits for its value. The answer is kept where a late one,
// after the wait gave up, still finds it: on the caller's stack it wrote into a frame long
// gone and crashed the test at its clean-up.
inline QVariant evalIn(QWebEnginePage* page, const QString& script, int timeoutMs = 10000) {
  struct Answer {
    bool done = false;
    QVariant value;
  };
  const auto answer = std::make_shared<Answer>();
  page->runJavaScript(script, [answer](const QVariant& value) {
    answer->value = value;
    answer->done = true;
  });
  if (!QTest::qWaitFor([&] { return answer->done; }, timeoutMs))
    qWarning("script did not answer: %s", qPrintable(script.left(80)));
  return answer->value;
}

// The engine's page behind one of ours (the web module makes it).
inline QWebEnginePage* enginePage(WebPage* page) {
  return page ? qobject_cast<QWebEnginePage*>(page->engineObject()) : nullptr;
}

inline QVariant evalIn(WebPage* page, const QString& script, int timeoutMs = 10000) {
  return evalIn(enginePage(page), script, timeoutMs);
}

inline QJsonObject jsonObjectOf(const QVariant& text) {
  return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}
