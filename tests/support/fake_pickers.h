#pragma once

#include <QList>

#include "platform/pickers.h"
#include "platform/ready_futures.h"

// Choosers that answer from a queue (none when it is empty) and record their titles.
class FakePickers : public Pickers {
  Q_OBJECT
 public:
  using Pickers::Pickers;

  QFuture<std::optional<QString>> pickDirectory(const QString& title) override {
    titles << title;
    return ReadyFutures::value(directories.isEmpty() ? std::optional<QString>() : directories.takeFirst());
  }
  QFuture<std::optional<QStringList>> pickFiles(const QString& title, const QStringList&, bool) override {
    titles << title;
    return ReadyFutures::value(files.isEmpty() ? std::optional<QStringList>() : files.takeFirst());
  }

  QList<std::optional<QString>> directories;
  QList<std::optional<QStringList>> files;
  QStringList titles;
};
