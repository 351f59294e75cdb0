#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

// A read-only value with a copy button: the label small and bold above, the value as
// selectable text (at most two lines) beside the button. Copying puts the value on the
// clipboard and says "<label> copied".
class CopyField : public QWidget {
  Q_OBJECT
 public:
  CopyField(const QString& label, const QString& value, bool monospace, QWidget* parent = nullptr);

  QString label() const { return _label; }
  QString value() const { return _value; }
  void setValue(const QString& value);
  // What copying says instead of "<label> copied".
  void setCopiedMessage(const QString& message) { _copied = message; }
  // How many lines of the value show (2 by default); 0 shows them all.
  void setMaxLines(int lines);
  // The value shows whole on one line (a URL, a token): the field is at least that wide.
  void keepWhole();
  QToolButton* copyButton() const { return _copy; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void copy();

  QString _label;
  QString _value;
  QString _copied;
  QLabel* _valueLabel = nullptr;
  QToolButton* _copy = nullptr;
};
