#pragma once

#include <QList>

#include "platform/pickers.h"
#include "platform/ready_futures.h"

// Choosers that answer from a queue (none when it is empty) and record their titles and
// filters; a camera only when `camera` is set, whose stills come from `photos`.
class FakePickers : public Pickers {
  Q_OBJECT
 public:
  using Pickers::Pickers;

  QFuture<std::optional<QString>> pickDirectory(const QString& title) override {
    titles << title;
    return ReadyFutures::value(directories.isEmpty() ? std::optional<QString>() : directories.takeFirst());
  }
  QFuture<std::optional<QStringList>> pickFiles(const QString& title, const QStringList& nameFilters, bool) override {
    titles << title;
    filters << nameFilters;
    return ReadyFutures::value(files.isEmpty() ? std::optional<QStringList>() : files.takeFirst());
  }

  bool hasCamera() const override { return camera; }
  QFuture<std::optional<QByteArray>> takePhoto() override {
    return ReadyFutures::value(photos.isEmpty() ? std::optional<QByteArray>() : photos.takeFirst());
  }

  bool camera = false;
  QList<std::optional<QByteArray>> photos;
  QList<QStringList> filters;
  QList<std::optional<QString>> directories;
  QList<std::optional<QStringList>> files;
  QStringList titles;
};
