#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// A labelled, outlined text field of the site and profile forms: the label small above,
// a one-line field (with an optional suffix text after it) or a field of up to
// `lines` lines that scrolls beyond them.
class SiteFormField : public QWidget {
  Q_OBJECT
 public:
  SiteFormField(const QString& label, const QString& hint, int lines = 1, QWidget* parent = nullptr);

  QString label() const { return _label; }
  QString text() const;
  void setText(const QString& text);
  void setSuffix(const QString& suffix);
  QString suffix() const;

  // The one-line field, or null for a multi-line one; and the other way round.
  QLineEdit* line() const { return _line; }
  QPlainTextEdit* area() const { return _area; }
  QWidget* editor() const;

 signals:
  void textEdited();
  void submitted();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();

  QString _label;
  QLabel* _caption = nullptr;
  QWidget* _frame = nullptr;
  QLineEdit* _line = nullptr;
  QPlainTextEdit* _area = nullptr;
  QLabel* _suffix = nullptr;
};
