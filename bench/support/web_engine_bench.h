#pragma once

#include <QCoreApplication>

#include "support/editor_page_harness.h"

// Before the application object exists: a headless web engine, and the media scheme
// registered as the runner registers it.
inline void prepareWebEngineBench() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  registerMediaSchemeForTests();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
