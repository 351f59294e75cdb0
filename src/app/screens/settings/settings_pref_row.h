#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;

// A dense preference row: a title over a subtitle, with its control at the end (or
// first, for a check box). A click on the row's texts works the control when it is a
// button (a switch or check box), as a click on the control itself does.
class SettingsPrefRow : public QWidget {
  Q_OBJECT
 public:
  SettingsPrefRow(const QString& title, const QString& subtitle, QWidget* control, bool controlFirst = false,
                  QWidget* parent = nullptr);

  QWidget* control() const { return _control; }
  QString subtitle() const;
  void setSubtitle(const QString& text);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QWidget* _control;
  QLabel* _subtitle = nullptr;
};
