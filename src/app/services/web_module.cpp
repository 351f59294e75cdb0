#include "app/services/web_module.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

// The engine draws with OpenGL contexts shared with the application's, which
// QGuiApplication makes only when asked before it is constructed; the module is loaded
// long after that, so every program that may load it asks as it starts (as linking the
// engine itself once did).
void shareOpenGLContexts() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }
Q_CONSTRUCTOR_FUNCTION(shareOpenGLContexts)

struct Loaded {
  WebModule* module = nullptr;
  QString error;
};

// Beside the program in the build tree, in the private folder of libApp.so once installed.
QString modulePath() {
  const QDir dir(QCoreApplication::applicationDirPath());
  for (const QString& candidate : {dir.filePath(QString::fromLatin1(WebModule::kFileName)),
                                   dir.filePath(QStringLiteral("../lib/corvel/") + QString::fromLatin1(WebModule::kFileName))}) {
    if (QFileInfo(candidate).isFile()) return QDir::cleanPath(candidate);
  }
  return {};
}

Loaded load() {
  const QString path = modulePath();
  if (path.isEmpty()) {
    return {nullptr, QStringLiteral("Corvel cannot show its pages: %1 is missing from %2 (and from %2/../lib/corvel).")
                         .arg(QString::fromLatin1(WebModule::kFileName), QCoreApplication::applicationDirPath())};
  }
  // Stays loaded for the life of the process, like libApp.so.
  auto* library = new QLibrary(path, QCoreApplication::instance());
  if (!library->load()) {
    const QString error = QStringLiteral("Corvel cannot show its pages: %1").arg(library->errorString());
    delete library;
    return {nullptr, error};
  }
  using Entry = WebModule* (*)();
  auto entry = reinterpret_cast<Entry>(library->resolve(WebModule::kEntry));
  WebModule* module = entry ? entry() : nullptr;
  if (!module) return {nullptr, QStringLiteral("Corvel cannot show its pages: %1 has no entry %2.")
                                    .arg(path, QString::fromLatin1(WebModule::kEntry))};
  return {module, {}};
}

const Loaded& loaded() {
  static const Loaded once = [] {
    Loaded result = load();
    if (!result.module) qWarning().noquote() << result.error;
    return result;
  }();
  return once;
}

}  // namespace

WebModule* WebModule::get() { return loaded().module; }

QString WebModule::loadError() { return loaded().error; }
