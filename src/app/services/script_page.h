#pragma once

#include <QString>
#include <QVariant>
#include <functional>

// A web page that evaluates script (QWebEnginePage::runJavaScript in the app).
class ScriptPage {
 public:
  // The script's value; an invalid QVariant when it threw (a Promise also comes back empty).
  using Result = std::function<void(const QVariant& value)>;

  virtual ~ScriptPage() = default;
  virtual void runScript(const QString& script, Result done = {}) = 0;
};
