#pragma once

#include <QWebEnginePage>

// The engine page of every page of ours: writes the page's console messages and failed
// loads to the debug output, as "editor[console] " and "editor[error] " lines, and tells
// while one of its dialogs (an alert, a confirmation, a prompt) waits for the user, its
// script held meanwhile.
class EditorWebPage : public QWebEnginePage {
  Q_OBJECT
 public:
  explicit EditorWebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

 bool dialogOpen() const { return _dialogs > 0; }

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
  void javaScriptAlert(const QUrl& origin, const QString& message) override;
  bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
  bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& value, QString* result) override;

 private:
  int _dialogs = 0;
};
