/*
 * Passes the console messages and failed loads of a web page on to the debug output, one line for
 * each, so that errors inside the page show up in the app's own log.
 */
#include "app/services/editor_web_page.h"

#include <QDebug>
#include <QWebEngineLoadingInfo>

namespace {

const char* levelText(QWebEnginePage::JavaScriptConsoleMessageLevel level) {
  switch (level) {
    case QWebEnginePage::InfoMessageLevel: return "info";
    case QWebEnginePage::WarningMessageLevel: return "warning";
    case QWebEnginePage::ErrorMessageLevel: return "error";
  }
  // Reached only by a level outside the three cases, which is then logged as "info".
  return "info";
}

}  // namespace

EditorWebPage::EditorWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::loadingChanged, this, [](const QWebEngineLoadingInfo& info) {
    // Loads that start, succeed or are stopped log nothing here.
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
      qDebug().noquote() << "editor[error] " + info.url().toString() + ": " + info.errorString();
    }
  });
}

void EditorWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                             const QString&) {
  qDebug().noquote() << QStringLiteral("editor[console] %1: %2").arg(QLatin1String(levelText(level)), message);
}
