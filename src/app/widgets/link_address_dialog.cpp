/*
 * Builds a dialog card with one line edit and two buttons, and reports the outcome through a
 * callback instead of blocking. The button handlers and the layer's close callback share a
 * heap-held optional: accepting fills it before closing the layer, cancelling leaves it empty.
 */
#include "app/widgets/link_address_dialog.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"

ModalLayer* askLinkAddress(QWidget* context, std::function<void(std::optional<QString>)> done) {
  const QString title = QStringLiteral("Link address");
  auto* card = new DialogCard(title);
  auto* field = new QLineEdit(QStringLiteral("https://"), card);
  field->setObjectName(QStringLiteral("linkAddress"));
  field->setAccessibleName(title);
  field->setMinimumWidth(320);
  // An address is typed as meant: no capitals or corrections.
  field->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  card->content()->addWidget(field);
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  QPushButton* ok = card->addButton(QStringLiteral("OK"), true);
  ok->setObjectName(QStringLiteral("confirmButton"));
  QPointer<QWidget> host(context);
  // The field is the card's child: it goes with the layer once the dialog has closed.
  auto answer = std::make_shared<std::optional<QString>>();
  // The layer's own result number is ignored; only `answer` tells an accepted text from none, so
  // an accepted empty field still arrives as an empty string.
  ModalLayer* layer = DialogCard::open(context, card, [host, answer, done = std::move(done)](std::optional<int>) {
    if (host && done) done(*answer);
  }, /*outsideCancels=*/false, /*overContext=*/true);
  // The text must be stored before finish(), which runs the close callback at once.
  auto accept = [layer, field, answer] {
    *answer = field->text().trimmed();
    layer->finish(1);
  };
  QObject::connect(ok, &QPushButton::clicked, layer, accept);
  QObject::connect(field, &QLineEdit::returnPressed, layer, accept);
  QObject::connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(std::nullopt); });
  field->setFocus(Qt::PopupFocusReason);
  // Moves the caret to the end without selecting, so typing adds to the prefix instead of
  // replacing it.
  field->end(false);
  return layer;
}
