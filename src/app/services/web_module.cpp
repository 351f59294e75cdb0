#include "app/services/web_module.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QThread>
#include <utility>

namespace {

// The engine draws with OpenGL contexts shared with the application's, which
// QGuiApplication makes only when asked before it is constructed; the module is loaded
// long after that, so every program that may load it asks as it starts (as linking the
// engine itself once did). A runner that loads App after making its application has
// asked already, and Qt warns at a late ask.
void shareOpenGLContexts() {
  if (QCoreApplication::instance() == nullptr) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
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

QString missingText() {
  return QStringLiteral("Corvel cannot show its pages: %1 is missing from %2 (and from %2/../lib/corvel).")
      .arg(QString::fromLatin1(WebModule::kFileName), QCoreApplication::applicationDirPath());
}

// The library's entry is resolved and called on the GUI thread: the module registers
// what the engine takes only from there.
Loaded enter(QLibrary* library) {
  if (!library->load()) {
    const QString error = QStringLiteral("Corvel cannot show its pages: %1").arg(library->errorString());
    delete library;
    return {nullptr, error};
  }
  using Entry = WebModule* (*)();
  auto entry = reinterpret_cast<Entry>(library->resolve(WebModule::kEntry));
  WebModule* module = entry ? entry() : nullptr;
  if (!module) return {nullptr, QStringLiteral("Corvel cannot show its pages: %1 has no entry %2.")
                                    .arg(library->fileName(), QString::fromLatin1(WebModule::kEntry))};
  return {module, {}};
}

// What the GUI thread knows of the load; only it touches this.
struct Loading {
  // Stays loaded for the life of the process, like libApp.so; held here and never
  // deleted, so that a load still under way as the process ends finds it whole.
  QLibrary* library = nullptr;
  // Maps the library and the engine's libraries (their relocations and constructors)
  // while the GUI thread goes on.
  QThread* worker = nullptr;
  bool done = false;
  Loaded result;
  QList<QPair<QPointer<QObject>, std::function<void()>>> waiting;
};

Loading& loading() {
  static Loading state;
  return state;
}

void finish() {
  Loading& state = loading();
  if (state.done) return;
  state.done = true;
  if (state.worker) {
    state.worker->wait();
    state.worker->deleteLater();
    state.worker = nullptr;
  }
  if (!state.library) {
    const QString path = modulePath();
    if (!path.isEmpty()) state.library = new QLibrary(path);
  }
  state.result = state.library ? enter(state.library) : Loaded{nullptr, missingText()};
  if (!state.result.module) state.library = nullptr;
  if (!state.result.module) qWarning().noquote() << state.result.error;
  for (auto& [context, ready] : std::exchange(state.waiting, {}))
    if (context) QMetaObject::invokeMethod(context, std::move(ready), Qt::QueuedConnection);
}

const Loaded& loaded() {
  finish();
  return loading().result;
}

}  // namespace

void WebModule::preload() {
  Loading& state = loading();
  if (state.done || state.worker) return;
  const QString path = modulePath();
  if (path.isEmpty()) return finish();
  state.library = new QLibrary(path);
  state.worker = QThread::create([library = state.library] { library->load(); });
  state.worker->setObjectName(QStringLiteral("web module load"));
  QObject::connect(state.worker, &QThread::finished, QCoreApplication::instance(), [] { finish(); });
  // A program that quits within the load lets it end before its own teardown.
  qAddPostRoutine([] {
    if (loading().worker) loading().worker->wait();
  });
  state.worker->start();
}

void WebModule::whenLoaded(QObject* context, std::function<void()> ready) {
  Loading& state = loading();
  if (state.done) {
    QMetaObject::invokeMethod(context, std::move(ready), Qt::QueuedConnection);
    return;
  }
  state.waiting.append({context, std::move(ready)});
  preload();
}

WebModule* WebModule::get() { return loaded().module; }

QString WebModule::loadError() { return loaded().error; }
