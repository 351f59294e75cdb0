#pragma once

#include <QWidget>

// Its children laid out left to right, wrapping into lines, `gap` apart both ways; as high
// as the lines need at its width.
class ChipFlow : public QWidget {
  Q_OBJECT
 public:
  ChipFlow(int gap, int preferredWidth, QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return const_cast<ChipFlow*>(this)->place(width, false); }
  QSize sizeHint() const override { return QSize(_preferredWidth, heightForWidth(_preferredWidth)); }

 protected:
  void resizeEvent(QResizeEvent*) override { place(width(), true); }

 private:
  int place(int width, bool apply);

  int _gap;
  int _preferredWidth;
};
