#pragma once

#include <QAbstractButton>

// One row of the "Note info" card: the label at the left, the value right-aligned in the
// remaining width, and a hairline under it unless it is the last row. Rows with an action
// are clickable.
class NoteInfoRow : public QAbstractButton {
  Q_OBJECT
 public:
  NoteInfoRow(const QString& label, const QString& value, bool tappable, bool last, QWidget* parent = nullptr);

  const QString& label() const { return _label; }
  const QString& value() const { return _value; }
  void setValue(const QString& value);
  bool isLast() const { return _last; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect valueRect(int width) const;

  QString _label;
  QString _value;
  bool _last;
};
