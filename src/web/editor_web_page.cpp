/*
 * Writes the page's console messages and failed loads to the debug output and keeps count of its
 * open dialogs. Each dialog override raises _dialogs, runs the base class's dialog and puts the
 * count back when that returns, so dialogOpen() is true just while one is waiting.
 */
#include "web/editor_web_page.h"

#include <QDebug>
#include <QScopedValueRollback>
#include <QWebEngineLoadingInfo>

namespace {

const char* levelText(QWebEnginePage::JavaScriptConsoleMessageLevel level) {
  switch (level) {
    case QWebEnginePage::InfoMessageLevel: return "info";
    case QWebEnginePage::WarningMessageLevel: return "warning";
    case QWebEnginePage::ErrorMessageLevel: return "error";
  }
  // The switch has no default, so a compiler can point out an enumerator added later; a value
  // outside the three ends here.
  return "info";
}

}  // namespace

EditorWebPage::EditorWebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::loadingChanged, this, [](const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
      qDebug().noquote() << "editor[error] " + info.url().toString() + ": " + info.errorString();
    }
  });
}

void EditorWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int,
                                             const QString&) {
  qDebug().noquote() << QStringLiteral("editor[console] %1: %2").arg(QLatin1String(levelText(level)), message);
}

void EditorWebPage::javaScriptAlert(const QUrl& origin, const QString& message) {
  // The earlier value comes back on every way out, so a dialog opened during another leaves the
  // count above zero until the outer one ends.
  const QScopedValueRollback<int> open(_dialogs, _dialogs + 1);
  QWebEnginePage::javaScriptAlert(origin, message);
}

bool EditorWebPage::javaScriptConfirm(const QUrl& origin, const QString& message) {
  const QScopedValueRollback<int> open(_dialogs, _dialogs + 1);
  return QWebEnginePage::javaScriptConfirm(origin, message);
}

bool EditorWebPage::javaScriptPrompt(const QUrl& origin, const QString& message, const QString& value,
                                     QString* result) {
  const QScopedValueRollback<int> open(_dialogs, _dialogs + 1);
  return QWebEnginePage::javaScriptPrompt(origin, message, value, result);
}
