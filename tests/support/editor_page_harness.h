#pragma once

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QTest>
#include <QWebEngineUrlScheme>
#include <QWebEngineView>
#include <memory>

#include "app/services/editor_page_bridge.h"

// The media scheme must be known before the application object exists, with the runner's flags.
inline void registerMediaSchemeForTests() {
  QWebEngineUrlScheme media("corvelmedia");
  media.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  media.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme |
                 QWebEngineUrlScheme::LocalAccessAllowed | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(media);
}

#define CORVEL_WEBENGINE_TEST_MAIN(TestClass)                 \
  int main(int argc, char** argv) {                           \
    registerMediaSchemeForTests();                            \
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); \
    QApplication app(argc, argv);                             \
    TestClass test;                                           \
    return QTest::qExec(&test, argc, argv);                   \
  }

// Runs a script in the page and waits for its value.
inline QVariant evalIn(QWebEnginePage* page, const QString& script, int timeoutMs = 10000) {
  bool done = false;
  QVariant result;
  page->runJavaScript(script, [&](const QVariant& value) {
    result = value;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, timeoutMs)) qWarning("script did not answer: %s", qPrintable(script.left(80)));
  return result;
}

inline QJsonObject jsonObjectOf(const QVariant& text) {
  return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}
