/*
 * Puts a DictationDialog on a modal layer and links the two: the dialog's closeRequested finishes
 * the layer, and the layer's result handler takes the note, ends the dialog's recording and calls
 * `done`.
 */
#include "app/screens/list/dictation_popup.h"

#include <QPointer>
#include <QTimer>

#include "app/screens/list/dictation_dialog.h"
#include "app/widgets/modal_layer.h"

ModalLayer* showDictationPopup(QWidget* context, CorvelClient* client, std::function<void(std::optional<Note>)> done) {
  auto* dialog = new DictationDialog(client);
  ModalLayer::Style style;
  style.barrier = QColor(0, 0, 0, 138);
  style.dismissible = false;
  style.label = QStringLiteral("Dictate a note");
  style.shadow = QColor(0, 0, 0, 70);
  style.shadowOffsetY = 6;
  style.shadowBlurRadius = 24;
  style.cornerRadius = 16;
  QPointer<QWidget> host(context);
  ModalLayer* layer = ModalLayer::open(
      context, dialog, style,
      [](const QSize& window, const QSize& content) {
        // Leaves at least 24 px free on each side: in a window 360 px wide the content gets at
        // most 312.
        QRect r(QPoint(0, 0), content.boundedTo(window - QSize(48, 48)));
        r.moveCenter(QRect(QPoint(0, 0), window).center());
        return r;
      },
      // Escape, Cancel and Close all come here without a value: the dialog ends its recording.
      [host, dialog = QPointer<DictationDialog>(dialog), done = std::move(done)](std::optional<int> result) {
        std::optional<Note> note;
        if (dialog) {
          // The result's number carries no meaning; having one at all says that the dialog holds a
          // note.
          if (result) note = dialog->note();
          dialog->cancel();
        }
        // `done` is skipped when the widget that opened the popup is gone.
        if (host && done) done(note);
      });
  QObject::connect(dialog, &DictationDialog::closeRequested, layer,
                   [layer](bool withNote) { layer->finish(withNote ? std::optional<int>(1) : std::nullopt); });
  QObject::connect(dialog, &DictationDialog::rebuilt, layer, &ModalLayer::relayout);
  // The microphone starts once the dialog shows "Starting microphone…".
  QTimer::singleShot(0, dialog, &DictationDialog::start);
  return layer;
}
