#pragma once

#include <QWidget>

// One tag as a small outlined label, shown as given ("#" and the tag on peek cards).
class TagChip : public QWidget {
  Q_OBJECT
 public:
  explicit TagChip(const QString& label, QWidget* parent = nullptr);

  const QString& label() const { return _label; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString _label;
};
