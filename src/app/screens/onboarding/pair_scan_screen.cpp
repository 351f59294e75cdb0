/*
 * Takes a pairing link by typing, pasting, or reading it out of a picture, and hands the parsed
 * values to whoever listens to accepted. Pictures come in through dropEvent or the paste branch of
 * eventFilter, pass through imageOf and takeImage, and end as text in the field; they are not
 * submitted by themselves. Connect or Return then runs submitLink, which parses the field, asks
 * first if the host calls for a warning, and ends in accept. _asking blocks a second submit while
 * the question is open, and _done makes the outcome final.
 */
#include "app/screens/onboarding/pair_scan_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/screens/onboarding/onboarding_layout.h"
#include "app/screens/onboarding/onboarding_parts.h"
#include "app/util/qr_code.h"
#include "app/util/server_address.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/server_link_dialog.h"
#include "app/widgets/settings_page.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

using namespace OnboardingParts;

namespace {
const QString kNotALink = QStringLiteral("That does not look like a corvel://pair link.");

// Puts the number in a fixed column of 30 pixels with no spacing after it, and indents extra by
// the same 30, so extra lines up under the body text. A null extra adds no second row.
QWidget* step(int number, const QString& body, QWidget* extra, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* row = new QHBoxLayout;
  row->setSpacing(0);
  QLabel* n = text(QString::number(number) + QLatin1Char('.'), 14, 700, Tone::primary, box);
  n->setFixedWidth(OnboardingLayout::kStepNumberWidth);
  n->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  row->addWidget(n, 0, Qt::AlignTop);
  row->addWidget(text(body, 14, 400, Tone::normal, box), 1);
  column->addLayout(row);
  if (extra) {
    auto* indent = new QHBoxLayout;
    indent->setContentsMargins(OnboardingLayout::kStepNumberWidth, 0, 0, 0);
    // extra may arrive without a parent, as commandChip's label does; from here on box owns it.
    extra->setParent(box);
    indent->addWidget(extra, 0, Qt::AlignLeft);
    column->addLayout(indent);
  }
  return box;
}

// The label is made without a parent, so the caller has to give it one; step does.
QLabel* commandChip(const QString& command) {
  auto* chip = plainLabel(command);
  chip->setObjectName(QStringLiteral("commandChip"));
  chip->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont mono = uiFont(13);
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  chip->setFont(mono);
  followTheme(chip, [chip] {
    const ThemeColors& t = ThemeColors::current();
    const QColor fill = t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface;
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 4px 8px; }")
                            .arg(t.onSurface.name(), fill.name()));
  });
  return chip;
}

// Tries image data first, then the URLs in order, and returns the first picture that decodes.
// Image data that converts to a null image does not end the search. The result is empty when mime
// is null or nothing decodes.
std::optional<QImage> imageOf(const QMimeData* mime) {
  if (!mime) return std::nullopt;
  if (mime->hasImage()) {
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (!image.isNull()) return image;
  }
  for (const QUrl& url : mime->urls()) {
    // Only files on this machine are read; a web address in the drop is not fetched.
    if (!url.isLocalFile()) continue;
    // The size is asked for before decoding. The product is taken in 64 bits because 50000 x 50000
    // is 2,500,000,000, more than a 32-bit int holds. At 8000 x 5000 a picture is exactly at the
    // limit and still read; one row more and it is skipped. A format that cannot tell its size
    // goes on to read().
    QImageReader reader(url.toLocalFile());
    // A picture of a code, not whatever a big file would decode to.
    if (reader.size().isValid() && qint64(reader.size().width()) * reader.size().height() > 40'000'000) continue;
    const QImage image = reader.read();
    if (!image.isNull()) return image;
  }
  return std::nullopt;
}
}  // namespace

// The instructions become the body of the settings page, while the link bar goes under that page
// in the screen's own layout, so the field is not part of the body.
PairScanScreen::PairScanScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pairScanScreen"));
  setAcceptDrops(true);
  SettingsPage* page = pageChrome(this, QStringLiteral("Pair this device"));
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(4, 12, 4, 8);
  column->setSpacing(0);
  column->addWidget(icon(AppIcon::link, 40, Tone::primary, holder));
  column->addSpacing(14);
  column->addWidget(text(QStringLiteral("Pair with a link"), 22, 500, Tone::normal, holder));
  column->addSpacing(8);
  column->addWidget(text(QStringLiteral("This computer has no camera Corvel can scan with, so pair it with the pairing "
                                        "link instead of the QR code. A picture of the code works too: drop it here "
                                        "or paste it into the field."),
                         14, 400, Tone::muted, holder));
  column->addSpacing(18);
  column->addWidget(step(1, QStringLiteral("On the machine running your daemon, run:"),
                         commandChip(QStringLiteral("corvel pair")), holder));
  column->addSpacing(10);
  column->addWidget(step(2, QStringLiteral("Copy the corvel://pair link it prints under the QR code."), nullptr, holder));
  column->addSpacing(10);
  column->addWidget(step(3, QStringLiteral("Paste it below and choose Connect."), nullptr, holder));
  column->addSpacing(18);
  column->addWidget(text(QStringLiteral("Already have a phone or tablet connected? Open Settings there, choose \"Show "
                                        "pairing code\", then \"Copy pairing link\" and send it to this computer."),
                         12.5, 400, Tone::muted, holder));
  page->setBody(holder);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("pairLinkBar"));
  auto* barColumn = new QVBoxLayout(bar);
  barColumn->setContentsMargins(16, 12, 16, 12);
  barColumn->setSpacing(8);
  barColumn->addWidget(text(QStringLiteral("Pairing link"), 13, 600, Tone::muted, bar));
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  _field = field(QStringLiteral("corvel://pair?host=…&token=…"), bar);
  _field->setObjectName(QStringLiteral("pairLinkField"));
  // Key presses for the field reach eventFilter first, which is how a pasted picture is caught
  // before QLineEdit handles the paste.
  _field->installEventFilter(this);
  row->addWidget(_field, 1);
  QPushButton* connectButton = filledButton(QStringLiteral("Connect"), 40, bar);
  connectButton->setObjectName(QStringLiteral("pairConnect"));
  row->addWidget(connectButton);
  barColumn->addLayout(row);
  _error = text(QString(), 12.5, 400, Tone::error, bar);
  _error->setObjectName(QStringLiteral("pairLinkError"));
  _error->hide();
  barColumn->addWidget(_error);
  // The cast relies on pageChrome having installed a QVBoxLayout on this screen; a change of
  // layout type there must be matched here.
  static_cast<QVBoxLayout*>(layout())->addWidget(bar);
  bar->setAttribute(Qt::WA_StyledBackground);
  followTheme(bar, [bar] {
    bar->setStyleSheet(QStringLiteral("#pairLinkBar { background: %1; }").arg(ThemeColors::current().surface.name()));
  });

  connect(connectButton, &QPushButton::clicked, this, &PairScanScreen::submitLink);
  connect(_field, &QLineEdit::returnPressed, this, &PairScanScreen::submitLink);
  // Runs once control is back in the event loop, after the constructor has returned and the opener
  // has had its chance to show the page.
  QTimer::singleShot(0, _field, [f = QPointer<QLineEdit>(_field)] {
    if (f) f->setFocus(Qt::OtherFocusReason);
  });
}

// Within this class the name hides OnboardingParts::setError, which takes the box as well. An
// empty message hides the line.
void PairScanScreen::setError(const QString& message) {
  _error->setText(message);
  _error->setVisible(!message.isEmpty());
}

// Return and the button both end here, so the guard covers both. A link that does not parse leaves
// the page open with a message; a good one clears the old message before going on.
void PairScanScreen::submitLink() {
  if (_done || _asking) return;
  const std::optional<PairResult> result = parsePairLink(_field->text().trimmed());
  if (!result) {
    setError(kNotALink);
    return;
  }
  setError(QString());
  if (!ServerAddress::unencryptedOffThisMachine(result->host)) {
    accept(*result);
    return;
  }
  ServerLinkPrompt prompt;
  prompt.title = QStringLiteral("Connect without encryption?");
  prompt.address = ServerAddress::displayOrigin(result->host);
  prompt.asciiAddress = ServerAddress::asciiOrigin(result->host);
  prompt.detail = QStringLiteral("This device will connect to this server with the link's token.");
  prompt.confirmLabel = QStringLiteral("Connect");
  prompt.insecure = true;
  // Raised before the prompt opens, so an answer given during the call still finds it set and
  // leaves it cleared. The callback holds its own copy of the result: later edits to the field do
  // not change what is accepted, and declining leaves the page ready for another try.
  _asking = true;
  confirmServerLink(this, prompt, [this, r = *result](bool confirmed) {
    _asking = false;
    if (confirmed) accept(r);
  });
}

// Lets the first call through and ignores later ones, so accepted is emitted at most once. The
// signal goes out before close() because closing schedules the page's deletion.
void PairScanScreen::accept(const PairResult& result) {
  if (std::exchange(_done, true)) return;
  emit accepted(result);
  close();
}

// A code that decodes but holds something other than a pairing link counts as no code. On failure
// the field keeps its text; on success the link replaces it and the user still has to choose
// Connect.
bool PairScanScreen::takeImage(const QImage& image) {
  const std::optional<QString> decoded = QrCode::decodeQrImage(image);
  if (!decoded || !parsePairLink(*decoded)) {
    setError(QStringLiteral("No pairing code was found in that picture."));
    return false;
  }
  _field->setText(decoded->trimmed());
  setError(QString());
  return true;
}

// Judges only by the kind of data, without opening files. A dragged text file is therefore let in
// here and turned down with a message in dropEvent.
void PairScanScreen::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasImage() || event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void PairScanScreen::dropEvent(QDropEvent* event) {
  const std::optional<QImage> image = imageOf(event->mimeData());
  if (!image) {
    setError(QStringLiteral("No pairing code was found in that picture."));
    return;
  }
  event->acceptProposedAction();
  takeImage(*image);
}

bool PairScanScreen::eventFilter(QObject* watched, QEvent* event) {
  // Pasting a picture of the code into the field reads it; pasted text pastes as usual.
  if (watched == _field && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // Clipboard data that offers text is left to the normal paste, even if it holds a picture too.
    // Once an image is found the key press is consumed, whether or not a code was read from it.
    if (mime && !mime->hasText()) {
      if (const std::optional<QImage> image = imageOf(mime)) {
        takeImage(*image);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}
