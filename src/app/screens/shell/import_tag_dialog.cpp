/*
 * Asks for a tag for imported notes and answers through a future. The buttons and the field all go
 * through choose(), which stores the choice and closes the dialog; the finished handler set up in
 * ask() then passes that choice on. A result of nullopt means cancelled, while a string means the
 * dialog was accepted.
 */
#include "app/screens/shell/import_tag_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/widgets/plain_label.h"

ImportTagDialog::ImportTagDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Tag imported notes"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(plainLabel(QStringLiteral("Tag imported notes"), this));

  auto* row = new QHBoxLayout;
  row->addWidget(plainLabel(QStringLiteral("#"), this));
  _field = new QLineEdit(this);
  _field->setPlaceholderText(QStringLiteral("imported/2026"));
  _field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  row->addWidget(_field, 1);
  layout->addLayout(row);
  auto* hint = plainLabel(QStringLiteral("Optional. Files every imported note under this tag."), this);
  hint->setWordWrap(true);
  layout->addWidget(hint);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  _cancel = new QPushButton(QStringLiteral("Cancel"), this);
  _skip = new QPushButton(QStringLiteral("Skip"), this);
  _import = new QPushButton(QStringLiteral("Import"), this);
  // Push buttons in a dialog are auto-default, so a focused Cancel or Skip would take over Enter
  // from Import.
  for (QPushButton* b : {_cancel, _skip}) b->setAutoDefault(false);
  _import->setDefault(true);
  buttons->addWidget(_cancel);
  buttons->addWidget(_skip);
  buttons->addWidget(_import);
  layout->addLayout(buttons);

  connect(_cancel, &QPushButton::clicked, this, [this] { choose(std::nullopt); });
  // Skip passes a string and not nullopt, which keeps it apart from Cancel.
  connect(_skip, &QPushButton::clicked, this, [this] { choose(QString(QLatin1String(""))); });
  // Blanks around the tag are cut: " work/2026 " becomes "work/2026".
  connect(_import, &QPushButton::clicked, this, [this] { choose(_field->text().trimmed()); });
  connect(_field, &QLineEdit::returnPressed, this, [this] { choose(_field->text().trimmed()); });
  _field->setFocus();
}

void ImportTagDialog::choose(std::optional<QString> choice) {
  // Stored before closing, because accept() and reject() emit finished(), whose handler reads it.
  _choice = std::move(choice);
  if (_choice)
    accept();
  else
    reject();
}

QFuture<std::optional<QString>> ImportTagDialog::ask(QWidget* parent) {
  auto promise = std::make_shared<QPromise<std::optional<QString>>>();
  promise->start();
  auto* dialog = new ImportTagDialog(parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Escape and the window's close button end in finished() with no choice made.
  connect(dialog, &QDialog::finished, dialog, [promise, dialog](int) {
    // The choice is taken over here, while the dialog still exists; it deletes itself after
    // closing.
    promise->addResult(dialog->choice());
    promise->finish();
  });
  dialog->open();
  dialog->field()->setFocus();
  return promise->future();
}
