#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Outside input as the parsers receive it, and a finding as libFuzzer wants it: an abort.

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

inline QString textOf(const uint8_t* data, size_t size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Qt's own warnings about odd input are expected here and would only slow the run down.
inline void quietQt() {
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
      std::fprintf(stderr, "%s\n", qPrintable(message));
      std::abort();
    }
  });
}

// The start of most targets: nothing to set up but Qt's silence.
#define FUZZ_INIT_QUIET                                      \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {       \
    quietQt();                                               \
    return 0;                                                \
  }

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)
