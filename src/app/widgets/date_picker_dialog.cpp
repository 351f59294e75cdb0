/*
 * Shows a calendar in a DialogCard and reports the picked day through `done`. The day travels in a
 * shared optional: accepting fills it before the layer finishes, and the closing callback hands it
 * on. Cancelling leaves it empty.
 */
#include "app/widgets/date_picker_dialog.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"

ModalLayer* showDatePickerDialog(QWidget* context, const QString& helpText, const QDate& first, const QDate& last,
                                 const QDate& initial, std::function<void(std::optional<QDate>)> done) {
  auto* card = new DialogCard(helpText);
  auto* calendar = new QCalendarWidget(card);
  calendar->setObjectName(QStringLiteral("datePicker"));
  calendar->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  calendar->setDateRange(first, last);
  // An initial day outside the range is moved to the nearer end, so `first` must not lie after
  // `last`.
  calendar->setSelectedDate(qBound(first, initial, last));
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setMinimumSize(300, 220);
  card->content()->addWidget(calendar);
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  QPushButton* ok = card->addButton(QStringLiteral("OK"), true);
  QPointer<QWidget> host(context);
  auto chosen = std::make_shared<std::optional<QDate>>();
  // The callback ignores the layer's own result; `chosen` alone tells accepted from cancelled.
  ModalLayer* layer = DialogCard::open(context, card, [host, chosen, done = std::move(done)](std::optional<int>) {
    if (host && done) done(*chosen);
  });
  auto accept = [layer, calendar, chosen] {
    *chosen = calendar->selectedDate();
    // Finish only after `chosen` is set, as the closing callback reads it.
    layer->finish(1);
  };
  QObject::connect(ok, &QPushButton::clicked, layer, accept);
  // Double-clicking a day or pressing Enter on it accepts without the OK button.
  QObject::connect(calendar, &QCalendarWidget::activated, layer, accept);
  QObject::connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(std::nullopt); });
  calendar->setFocus(Qt::PopupFocusReason);
  return layer;
}
