/*
 * Builds a modal card that shows a server address and reports whether the user confirmed it. The
 * address goes in at the top, with an ASCII form below it when the prompt has one, then the detail
 * text and, for an insecure link, a warning. Both buttons end the layer with a number, and the
 * layer's result callback turns that number into the bool passed to `done`.
 */
#include "app/widgets/server_link_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "app/widgets/widgets_layout.h"

namespace {
constexpr int kHoverChars = 2000;

// Keeps the first and last `chars / 2` characters around one ellipsis. With the limit of 2000, a
// text of 5000 becomes 1000 + 1 + 1000 = 2001 characters, while one of exactly 2000 is returned
// whole.
QString middleElided(const QString& text, int chars) {
  if (text.size() <= chars) return text;
  const int half = chars / 2;
  return text.left(half) + QChar(0x2026) + text.right(half);
}

// One line, cut in the middle when long (both ends of an address matter), the whole
// text on hover, selectable.
QLabel* addressLine(QWidget* parent, const QString& text, const QString& name, int size, int weight) {
  auto* label = plainLabel(parent);
  label->setObjectName(name);
  label->setFont(uiFont(size, weight));
  label->setWordWrap(false);
  // Measured with the label's own metrics, so the font has to be set before this line; the same
  // width then caps the label.
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, WidgetsLayout::kServerAddressWidth));
  label->setToolTip(plainToolTip(middleElided(text, kHoverChars)));
  label->setMaximumWidth(WidgetsLayout::kServerAddressWidth);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}
}  // namespace

ModalLayer* confirmServerLink(QWidget* context, const ServerLinkPrompt& prompt, std::function<void(bool)> done) {
  auto* card = new DialogCard(prompt.title);
  card->setAccessibleName(prompt.title);
  QLabel* address = addressLine(card, prompt.address, QStringLiteral("serverAddress"), 14, 600);
  address->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().onSurface.name()));
  card->content()->addWidget(address);
  // An empty ASCII form means there is nothing further to show, and the second line is left out.
  if (!prompt.asciiAddress.isEmpty()) {
    QLabel* ascii = addressLine(card, prompt.asciiAddress, QStringLiteral("serverAddressAscii"), 12, 400);
    ascii->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().muted().name()));
    card->content()->addWidget(ascii);
  }
  card->content()->addSpacing(10);
  card->addText(prompt.detail);
  if (prompt.insecure) {
    card->content()->addSpacing(10);
    QLabel* warning = card->addText(
        QStringLiteral("This address does not use https. The connection and this device's token can be read "
                       "by anyone on the way to the server."));
    warning->setObjectName(QStringLiteral("insecureWarning"));
    warning->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().error.name()));
  }
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  QPushButton* confirm = card->addButton(prompt.confirmLabel, true, prompt.insecure);
  confirm->setObjectName(QStringLiteral("confirmButton"));
  // Tracked weakly, because the context widget may be deleted while the dialog is still open.
  QPointer<QWidget> host(context);
  // Only the value 1 counts as consent: a layer that ends with 0 or with no result at all gives
  // false.
  ModalLayer* layer = DialogCard::open(context, card, [host, done = std::move(done)](std::optional<int> result) {
    if (host && done) done(result.value_or(0) == 1);
  }, /*outsideCancels=*/true);
  // Wired after opening, since a click needs the layer to finish; with the layer as receiver, the
  // connection ends when it is deleted.
  QObject::connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(0); });
  QObject::connect(confirm, &QPushButton::clicked, layer, [layer] { layer->finish(1); });
  return layer;
}
