#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Every message the process logs while it lives, passed on to the handler before it.
// One at a time.
class LogCapture {
 public:
  LogCapture() {
    current() = this;
    _previous = qInstallMessageHandler(&LogCapture::record);
  }
  ~LogCapture() {
    qInstallMessageHandler(_previous);
    current() = nullptr;
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const QStringList& lines() const { return _lines; }
  // The first line that contains `text`, or empty.
  QString find(const QString& text) const {
    for (const QString& line : _lines)
      if (line.contains(text)) return line;
    return {};
  }

 private:
  static LogCapture*& current() {
    static LogCapture* capture = nullptr;
    return capture;
  }
  static void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogCapture* capture = current();
    if (!capture) return;
    capture->_lines << message;
    if (capture->_previous) capture->_previous(type, context, message);
  }

  QtMessageHandler _previous = nullptr;
  QStringList _lines;
};
