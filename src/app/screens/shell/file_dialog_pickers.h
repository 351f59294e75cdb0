#pragma once

#include "platform/pickers.h"

class QWidget;

// QFileDialog, opened without a nested event loop; the still camera through Qt Multimedia.
class FileDialogPickers : public Pickers {
  Q_OBJECT
 public:
  // Dialogs open over `window`, or over the active window when none is given.
  explicit FileDialogPickers(QWidget* window = nullptr, QObject* parent = nullptr);

  QFuture<std::optional<QString>> pickDirectory(const QString& title) override;
  QFuture<std::optional<QStringList>> pickFiles(const QString& title, const QStringList& nameFilters,
                                                bool multiple) override;
  bool hasCamera() const override;
  QFuture<std::optional<QByteArray>> takePhoto() override;

 private:
  QWidget* window() const;
  QWidget* _window;
};
