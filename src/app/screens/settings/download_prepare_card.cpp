/*
 * Shows one of four faces for a file that the server builds, then downloads that file. The
 * PreparedDownload object holds the state: its changed signal leads to refresh(), which picks the
 * face from the phase. A click on Download asks for a path and then calls fetch(), whose progress,
 * success and failure come back as signals. The progress row inside the ready face is opened in
 * startDownload() and closed in endDownload(), so success, failure and cancel must each reach
 * endDownload() or the button stays disabled.
 */
#include "app/screens/settings/download_prepare_card.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/screens/settings/data_parts.h"
#include "app/screens/settings/settings_layout.h"
#include "app/state/dialog_folders.h"
#include "app/util/human_bytes.h"
#include "app/util/time_utils.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"

using DataParts::Tone;

namespace {
// Both the dialog's title and the key for the remembered folder: remember() and startFolder() must
// be given the same string to find each other's entry.
const QString kSaveTitle = QStringLiteral("Save download");

// One chooser for all cards, created on first use. While it is empty, the real file dialog is
// used.
DownloadPrepareCard::SaveChooser& saveChooser() {
  static DownloadPrepareCard::SaveChooser chooser;
  return chooser;
}

// Returns before the user has answered when the dialog is used; the answer arrives later through
// `done`, as a path or as none.
void askWhereToSave(QWidget* anchor, const QString& suggested, std::function<void(std::optional<QString>)> done) {
  if (saveChooser()) return saveChooser()(anchor, suggested, std::move(done));
  auto* dialog = new QFileDialog(anchor ? anchor->window() : nullptr, kSaveTitle, suggested);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setFileMode(QFileDialog::AnyFile);
  // Nobody keeps a pointer to the dialog, so it has to delete itself once closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Each lambda holds its own copy of the captures, so the flag is shared through a pointer. It
  // keeps a rejection that follows a selection from calling `done` a second time.
  auto answered = std::make_shared<bool>(false);
  QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [done, answered](const QString& path) {
    *answered = true;
    DialogFolders::remember(kSaveTitle, path);
    // An empty path counts as no choice, so the caller has just one case to test.
    done(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
  });
  QObject::connect(dialog, &QFileDialog::rejected, dialog, [done, answered] {
    if (!*answered) done(std::nullopt);
  });
  // Modal to the window but not blocking: the event loop goes on, and the card may be destroyed
  // before the answer comes.
  dialog->open();
}

QProgressBar* bar(int height, QWidget* parent) {
  auto* b = new QProgressBar(parent);
  b->setTextVisible(false);
  b->setFixedHeight(height);
  // The style is built inside the callback so that each run reads the current colours. The radius
  // is half the height, at most 4: a bar of 5 px gets 2 by integer division, one of 8 px gets 4.
  followTheme(b, [b, height] {
    const ThemeColors& t = ThemeColors::current();
    b->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; }"
                                    "QProgressBar::chunk { background: %2; border-radius: %3px; }")
                         .arg(withAlpha(t.primary, 0.2).name(QColor::HexArgb), t.primary.name(QColor::HexArgb))
                         .arg(qMin(4, height / 2)));
  });
  return b;
}

// The text takes the spare width. The row has no parent yet, so the caller must add it to a layout
// that has one.
QHBoxLayout* headRow(QWidget* lead, QLabel* text) {
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  row->addWidget(lead, 0, Qt::AlignVCenter);
  row->addWidget(text, 1);
  return row;
}
}  // namespace

// Hidden widgets take no room in a box layout, so the card shrinks to the face that stays visible.
// The pointers start out null, hence the test in the loop.
void DownloadPrepareCard::showFace(QWidget* face) {
  for (QWidget* w : {_idle, _building, _ready, _error})
    if (w) w->setVisible(w == face);
}

// Applies to the whole process, so it stays set for later cards; an empty function brings the real
// dialog back.
void DownloadPrepareCard::setSaveChooserForTesting(SaveChooser chooser) { saveChooser() = std::move(chooser); }

DownloadPrepareCard::DownloadPrepareCard(CorvelClient* client, PrepareKind kind, const QString& title,
                                         const QString& subtitle, AppIcon icon, QWidget* parent)
    : QWidget(parent), _build(new PreparedDownload(client, kind, this)) {
  // One face shown at a time, in a box layout rather than a stack: a stack is as tall as
  // its tallest face, which left the plain tile with the ready face's height.
  _faces = new QVBoxLayout(this);
  _faces->setContentsMargins(0, 0, 0, 0);

  _idle = SettingsParts::dataTile(icon, title, subtitle, [this] { _build->start(); }, this);
  _faces->addWidget(_idle);

  // Building.
  auto* building = new DataParts::Frame(this);
  _building = building;
  auto* bcol = new QVBoxLayout(building);
  bcol->setContentsMargins(0, 0, 0, 0);
  bcol->setSpacing(0);
  auto* spinner = new BusySpinner(18, 2, building);
  bcol->addLayout(headRow(spinner, DataParts::line(kind == PrepareKind::backup ? QStringLiteral("Preparing your backup…")
                                                                               : QStringLiteral("Preparing your export…"),
                                                   14.5, 700, Tone::onSurface, building)));
  bcol->addSpacing(12);
  auto* running = bar(5, building);
  // Equal limits put a QProgressBar in its busy mode. The final size is not known during the
  // build, only the bytes written so far.
  running->setRange(0, 0);
  bcol->addWidget(running);
  bcol->addSpacing(10);
  _buildingStatus = DataParts::line(QString(), 12.5, 400, Tone::muted, building);
  _buildingStatus->setObjectName(QStringLiteral("buildingStatus"));
  bcol->addWidget(_buildingStatus);
  _faces->addWidget(_building);

  // Ready.
  auto* ready = new DataParts::Frame(this);
  ready->setBorder(Tone::primary);
  _ready = ready;
  auto* rcol = new QVBoxLayout(ready);
  rcol->setContentsMargins(0, 0, 0, 0);
  rcol->setSpacing(0);
  rcol->addLayout(headRow(DataParts::iconLabel(AppIcon::checkCircleOutlined, Tone::primary, 20, ready),
                          DataParts::line(QStringLiteral("Ready to download"), 14.5, 700, Tone::primary, ready)));
  rcol->addSpacing(12);
  auto* fileRow = new QHBoxLayout;
  fileRow->setSpacing(10);
  fileRow->addWidget(DataParts::iconLabel(AppIcon::document, Tone::muted, 20, ready), 0, Qt::AlignTop);
  auto* fileCol = new QVBoxLayout;
  fileCol->setSpacing(2);
  _fileName = DataParts::line(QString(), 13.5, 600, Tone::onSurface, ready);
  _fileName->setObjectName(QStringLiteral("readyFileName"));
  _details = DataParts::line(QString(), 12.5, 400, Tone::muted, ready);
  _details->setObjectName(QStringLiteral("readyDetails"));
  fileCol->addWidget(_fileName);
  fileCol->addWidget(_details);
  fileRow->addLayout(fileCol, 1);
  rcol->addLayout(fileRow);
  rcol->addSpacing(14);
  _downloadButton = DataParts::button(QStringLiteral("Download"), DataParts::Look::filled, AppIcon::arrowDown, ready);
  _downloadButton->setMinimumHeight(SettingsLayout::kTallButtonHeight);
  connect(_downloadButton, &QPushButton::clicked, this, &DownloadPrepareCard::startDownload);
  rcol->addWidget(_downloadButton);
  // The bar, its text and Cancel are children of this one widget, so a single hide() or show()
  // switches them together.
  _progressRow = new QWidget(ready);
  auto* pcol = new QVBoxLayout(_progressRow);
  pcol->setContentsMargins(0, 0, 0, 0);
  pcol->setSpacing(8);
  _progress = bar(8, _progressRow);
  // Thousandths instead of bytes: the bar works with int, which large byte counts would overflow.
  _progress->setRange(0, 1000);
  pcol->addWidget(_progress);
  auto* prow = new QHBoxLayout;
  _progressText = DataParts::line(QString(), 12.5, 400, Tone::muted, _progressRow);
  _progressText->setObjectName(QStringLiteral("downloadProgress"));
  prow->addWidget(_progressText, 1);
  auto* cancel = DataParts::button(QStringLiteral("Cancel"), DataParts::Look::text, std::nullopt, _progressRow);
  cancel->setObjectName(QStringLiteral("cancelDownload"));
  // Stops the transfer first, then closes the row here without waiting for a signal. The build
  // itself is kept, so Download can be used again.
  connect(cancel, &QPushButton::clicked, this, [this] {
    _build->cancelFetch();
    endDownload();
    notify(QStringLiteral("Download cancelled."));
  });
  prow->addWidget(cancel);
  pcol->addLayout(prow);
  _progressRow->hide();
  rcol->addWidget(_progressRow);
  rcol->addSpacing(8);
  rcol->addWidget(DataParts::line(
      QStringLiteral("This link stays ready for about an hour — download it again if you need to."), 12.5, 400,
      Tone::muted, ready));
  _faces->addWidget(_ready);

  // Error.
  auto* error = new DataParts::Frame(this);
  error->setBorder(Tone::error);
  _error = error;
  auto* ecol = new QVBoxLayout(error);
  ecol->setContentsMargins(0, 0, 0, 0);
  ecol->setSpacing(0);
  _errorText = DataParts::line(QString(), 13.5, 400, Tone::error, error);
  _errorText->setObjectName(QStringLiteral("prepareError"));
  ecol->addLayout(headRow(DataParts::iconLabel(AppIcon::infoOutlined, Tone::error, 20, error), _errorText));
  ecol->addSpacing(12);
  auto* retry = DataParts::button(QStringLiteral("Retry"), DataParts::Look::outlined, AppIcon::renew, error);
  // The same start() as a tap on the idle tile, so a retry is a new build and not a resumed one.
  connect(retry, &QPushButton::clicked, _build, &PreparedDownload::start);
  ecol->addWidget(retry, 0, Qt::AlignLeft);
  _faces->addWidget(_error);

  connect(_build, &PreparedDownload::changed, this, &DownloadPrepareCard::refresh);
  connect(_build, &PreparedDownload::fetchProgress, this, &DownloadPrepareCard::onDownloadProgress);
  connect(_build, &PreparedDownload::fetched, this, [this](const QString& path) {
    endDownload();
    notify(QStringLiteral("Saved %1.").arg(QFileInfo(path).fileName()));
  });
  connect(_build, &PreparedDownload::fetchFailed, this, [this](const QString& message) {
    endDownload();
    notify(QStringLiteral("Could not download: ") + message);
  });
  // Must come last: it writes to labels and shows faces that are created above.
  refresh();
}

// Each case fills its labels before its face is shown, so old text from an earlier phase does not
// appear.
void DownloadPrepareCard::refresh() {
  switch (_build->phase()) {
    case PreparedDownload::Phase::idle:
      showFace(_idle);
      break;
    case PreparedDownload::Phase::building:
      _buildingStatus->setText(_build->written() < 1 ? QStringLiteral("starting…")
                                                     : humanBytes(_build->written()) + QStringLiteral(" so far"));
      showFace(_building);
      break;
    case PreparedDownload::Phase::ready: {
      _fileName->setText(_build->fileName().isEmpty() ? QStringLiteral("Your file") : _build->fileName());
      // Size and date are each added only when known, and join() puts the dot just between two
      // parts. With a total of 0 and a readable date the line is the date alone; with neither, the
      // label is hidden and leaves no gap.
      QStringList details;
      if (_build->total() > 0) details << humanBytes(_build->total());
      if (const auto at = parseInstant(_build->createdAt())) details << absoluteDate(at->toLocalTime());
      _details->setText(details.join(QStringLiteral(" · ")));
      _details->setVisible(!details.isEmpty());
      showFace(_ready);
      break;
    }
    case PreparedDownload::Phase::error:
      _errorText->setText(_build->errorMessage().isEmpty() ? QStringLiteral("Something went wrong.")
                                                           : _build->errorMessage());
      showFace(_error);
      break;
  }
}

void DownloadPrepareCard::startDownload() {
  // Without an id there is nothing to fetch, and a card runs one fetch at a time.
  if (_build->downloadId().isEmpty() || _build->fetching()) return;
  QString name = QFileInfo(_build->fileName()).fileName();  // never a path the server chose
  // Also reached when the name ends in a slash: "a/b/" has no file name part, while "../x/b.zip"
  // is cut to "b.zip".
  if (name.isEmpty())
    name = _build->kind() == PrepareKind::backup ? QStringLiteral("corvel-backup.zip") : QStringLiteral("corvel-export.zip");
  const QString folder =
      DialogFolders::startFolder(kSaveTitle, QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
  // The dialog belongs to the window and not to the card, so it can outlive the card; a plain
  // `this` could dangle in the answer.
  QPointer<DownloadPrepareCard> self(this);
  askWhereToSave(this, QDir(folder).filePath(name), [self](std::optional<QString> path) {
    // Checked again because time has passed since the click: the card may be gone, the user may
    // have cancelled, or another fetch may have begun.
    if (!self || !path || self->_build->fetching()) return;
    // The row is set up before fetch() so that a failure reported right away is undone by
    // endDownload() and not overwritten by these lines.
    self->_downloadButton->setEnabled(false);
    self->_progressRow->show();
    // Clears what the previous download left in the bar and its text.
    self->onDownloadProgress(0, self->_build->total());
    self->_build->fetch(*path);
  });
}

// Multiplies before dividing, since integer division would otherwise give 0 until the end:
// 1,500,000 of 6,000,000 bytes gives 250, a quarter of the bar. The cap keeps the bar at full if
// more arrives than announced. With an unknown total the bar stays at 0 and the text shows just
// the bytes received.
void DownloadPrepareCard::onDownloadProgress(qint64 received, qint64 total) {
  _progress->setValue(total > 0 ? int(qMin<qint64>(1000, received * 1000 / total)) : 0);
  _progressText->setText(total > 0 ? QStringLiteral("%1 of %2").arg(humanBytes(received), humanBytes(total))
                                   : humanBytes(received));
}

void DownloadPrepareCard::endDownload() {
  _progressRow->hide();
  _downloadButton->setEnabled(true);
}

void DownloadPrepareCard::notify(const QString& text) { DataParts::notify(this, text); }
