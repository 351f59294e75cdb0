#pragma once

#include <QDialog>
#include <QFuture>
#include <optional>

class QLineEdit;
class QPushButton;

// "Tag imported notes": an optional tag for every note of a folder import. The choice is
// the trimmed text ("Import" or Enter), "" ("Skip"), or none (cancelled or closed).
class ImportTagDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ImportTagDialog(QWidget* parent = nullptr);

  // Opens a dialog over `parent` without a nested event loop; gives its choice.
  static QFuture<std::optional<QString>> ask(QWidget* parent);

  std::optional<QString> choice() const { return _choice; }
  QLineEdit* field() const { return _field; }
  QPushButton* cancelButton() const { return _cancel; }
  QPushButton* skipButton() const { return _skip; }
  QPushButton* importButton() const { return _import; }

 private:
  void choose(std::optional<QString> choice);

  QLineEdit* _field;
  QPushButton* _cancel;
  QPushButton* _skip;
  QPushButton* _import;
  std::optional<QString> _choice;
};
