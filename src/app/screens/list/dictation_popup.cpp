#include "app/screens/list/dictation_popup.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"

// The list records nothing itself: the dialog says so and closes with none.
ModalLayer* showDictationPopup(QWidget* context, CorvelClient*, std::function<void(std::optional<Note>)> done) {
  auto* card = new DialogCard(QStringLiteral("Dictate a note"));
  card->addText(QStringLiteral("Dictation is not available yet."));
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  ModalLayer::Style style;
  style.barrier = QColor(0, 0, 0, 138);
  style.dismissible = false;
  style.label = card->accessibleName();
  QPointer<QWidget> host(context);
  ModalLayer* layer = ModalLayer::open(
      context, card, style,
      [](const QSize& window, const QSize& content) {
        QRect r(QPoint(0, 0), content.boundedTo(window - QSize(48, 48)));
        r.moveCenter(QRect(QPoint(0, 0), window).center());
        return r;
      },
      [host, done = std::move(done)](std::optional<int>) {
        if (host && done) done(std::nullopt);
      });
  QObject::connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(0); });
  return layer;
}
