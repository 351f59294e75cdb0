#pragma once

#include <QString>
#include <QTextCharFormat>

// A piece of text with its character format.
struct StyledRun {
  QString text;
  QTextCharFormat format;
};
