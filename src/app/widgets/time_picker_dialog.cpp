/*
 * Builds the time dialog from a card, a time field and two buttons, and reports the outcome
 * through one callback. OK and Return share the accept step, which stores the time and then
 * finishes the layer; Cancel finishes it with nothing stored. The closing callback ignores the
 * finish code and passes on whatever was stored.
 */
#include "app/widgets/time_picker_dialog.h"

#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <memory>

#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"

namespace {
// Return in the field chooses the time, as OK does.
class ReturnAccepts : public QObject {
 public:
  ReturnAccepts(QObject* parent, std::function<void()> accept) : QObject(parent), _accept(std::move(accept)) {}

 protected:
  // The filter sees the key before the field does, and returning true keeps it from going any
  // further.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        _accept();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> _accept;
};
}  // namespace

ModalLayer* showTimePickerDialog(QWidget* context, const QString& helpText, const QTime& initial,
                                 std::function<void(std::optional<QTime>)> done) {
  auto* card = new DialogCard(helpText);
  auto* edit = new QTimeEdit(card);
  edit->setObjectName(QStringLiteral("timePicker"));
  edit->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
  edit->setDisplayFormat(QStringLiteral("h:mm AP"));
  // Seconds are dropped here and again on accept: 14:05:30 shows as 2:05 PM and, left unchanged,
  // comes back as 14:05:00.
  edit->setTime(QTime(initial.hour(), initial.minute()));
  edit->setMinimumSize(160, 36);
  card->content()->addWidget(edit);
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  QPushButton* ok = card->addButton(QStringLiteral("OK"), true);
  QPointer<QWidget> host(context);
  // Shared by the accept step and the closing callback, both of which outlive this function; it
  // stays empty unless a time is accepted.
  auto chosen = std::make_shared<std::optional<QTime>>();
  ModalLayer* layer = DialogCard::open(context, card, [host, chosen, done = std::move(done)](std::optional<int>) {
    if (host && done) done(*chosen);
  });
  // The time has to be stored before finish, because the closing callback reads it from there.
  auto accept = [layer, edit, chosen] {
    const QTime t = edit->time();
    *chosen = QTime(t.hour(), t.minute());
    layer->finish(1);
  };
  QObject::connect(ok, &QPushButton::clicked, layer, accept);
  QObject::connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(std::nullopt); });
  // The field owns the filter, so the two are destroyed together.
  edit->installEventFilter(new ReturnAccepts(edit, accept));
  edit->setFocus(Qt::PopupFocusReason);
  return layer;
}
