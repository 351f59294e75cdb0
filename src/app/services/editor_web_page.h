#pragma once

#include <QWebEnginePage>

// The editor's web page: writes the page's console messages and failed loads to the debug
// output, as "editor[console] " and "editor[error] " lines.
class EditorWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  explicit EditorWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
};
