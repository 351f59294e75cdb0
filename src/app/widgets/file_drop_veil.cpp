/*
 * Lays a tinted overlay with a centred message card over a pane. The veil is the pane's child, and
 * as Qt does not resize children with their parent, it watches the pane's resize events and copies
 * the new rectangle.
 */
#include "app/widgets/file_drop_veil.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

FileDropVeil::FileDropVeil(const QString& message, QWidget* pane) : QWidget(pane), _message(message) {
  setObjectName(QStringLiteral("fileDropVeil"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(message);
  if (pane) {
    setGeometry(pane->rect());
    pane->installEventFilter(this);
  }
  raise();
}

bool FileDropVeil::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // The event is passed on, so the pane still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

void FileDropVeil::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), withAlpha(theme.primary, 0.12));
  const QFont font = uiFont(15, 600);
  const QFontMetrics fm(font);
  const QSize text = fm.size(Qt::TextSingleLine, _message);
  // Leaves 24 pixels left and right and 16 above and below: a text of 200 by 20 gives a card of
  // 248 by 52.
  QRectF card(0, 0, text.width() + 48, text.height() + 32);
  card.moveCenter(QRectF(rect()).center());
  p.setPen(QPen(withAlpha(theme.primary, 0.5), 1));
  p.setBrush(theme.surface);
  // The half-pixel inset centres the 1-pixel outline on whole pixels, which keeps it sharp.
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p.setFont(font);
  p.setPen(theme.primary);
  p.drawText(card, Qt::AlignCenter, _message);
}
