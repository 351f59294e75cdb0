/*
 * Asks the user to confirm a deed in a dialog and passes the answer to `done` as true or false.
 */
#include "app/screens/settings/deed_confirm.h"

#include <QPointer>
#include <QPushButton>

#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"

ModalLayer* confirmDeed(QWidget* context, const QString& title, const QString& text, const QString& deed,
                        std::function<void(bool)> done) {
  auto* card = new DialogCard(title);
  card->addText(text);
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  QPushButton* go = card->addButton(deed, true);
  go->setObjectName(QStringLiteral("confirmButton"));
  QPointer<QWidget> host(context);
  // An empty result counts as 0, so closing without an answer is a "no". If `context` has gone,
  // `done` is not called, as it may refer to it.
  ModalLayer* layer = DialogCard::open(context, card, [host, done = std::move(done)](std::optional<int> result) {
    if (host && done) done(result.value_or(0) == 1);
  });
  QObject::connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(0); });
  QObject::connect(go, &QPushButton::clicked, layer, [layer] { layer->finish(1); });
  // With the focus here, the keyboard acts on the confirming button first.
  go->setFocus();
  return layer;
}
