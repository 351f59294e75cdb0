/*
 * Offers two ways to bring a library archive in, a replace and a merge, each as a card whose
 * action area changes with the state of the work. One controller does the work for both and holds
 * the progress, the merge result and the error. The buttons lead through a file picker, and for a
 * replace through a confirmation first, to the controller's start calls. Its changed signal then
 * brings refresh, which sets visibility, texts and enabled states anew from that state, so the
 * page keeps no state of its own.
 */
#include "app/screens/settings/restore_import_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/screens/settings/data_parts.h"
#include "app/state/library_restore_controller.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"

using DataParts::Tone;

namespace {
// A banner: a filled box with an icon and its text.
QWidget* banner(AppIcon icon, Tone fill, Tone ink, QLabel** text, QWidget* parent) {
  // The label starts empty and is handed back through text, so the caller can fill it once, as for
  // the upload notice, or keep it and rewrite it on each refresh.
  auto* box = new DataParts::Frame(parent, 12);
  box->setFill(fill);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(DataParts::iconLabel(icon, ink, 20, box), 0, Qt::AlignTop);
  *text = DataParts::line(QString(), 13, 400, ink, box);
  row->addWidget(*text, 1);
  return box;
}

// A card of one way in: tag, icon, title, text, then its action part.
DataParts::Frame* actionCard(const QString& tag, Tone accent, AppIcon icon, const QString& title, const QString& text,
                             bool emphasised, QVBoxLayout** actions, QWidget* parent) {
  auto* card = new DataParts::Frame(parent, 14);
  // Only an emphasised card gets the accent as its border and the wider 1.5 line. The optional is
  // spelled out because Tone and nullopt have no common type for the conditional operator.
  card->setBorder(emphasised ? std::optional<Tone>(accent) : std::nullopt, emphasised ? 1.5 : 1);
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  head->addWidget(DataParts::iconLabel(icon, accent, 20, card));
  auto* chip = DataParts::line(tag, 10, 700, accent, card);
  chip->setWordWrap(false);
  // The chip's tint is the accent itself at alpha 0.15, worked out inside the callback so that
  // text and background change together with the theme.
  followTheme(chip, [chip, accent] {
    chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 3px 8px;")
                            .arg(DataParts::colour(accent).name(QColor::HexArgb),
                                 withAlpha(DataParts::colour(accent), 0.15).name(QColor::HexArgb)));
  });
  head->addWidget(chip);
  head->addStretch(1);
  col->addLayout(head);
  col->addSpacing(10);
  col->addWidget(DataParts::line(title, 14.5, 700, Tone::onSurface, card));
  col->addSpacing(6);
  col->addWidget(DataParts::line(text, 12.5, 400, Tone::muted, card));
  col->addSpacing(12);
  *actions = new QVBoxLayout;
  (*actions)->setSpacing(8);
  // The layout joins the card while still empty; the caller fills it after the return, and its
  // widgets land at the bottom of the card.
  col->addLayout(*actions);
  return card;
}
}  // namespace

RestoreImportScreen::RestoreImportScreen(CorvelClient* client, bool emphasis, QWidget* parent)
    : SettingsPage(QStringLiteral("Restore or import"), parent), _restore(new LibraryRestoreController(client, this)) {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(SettingsParts::bodyText(
      QStringLiteral("Two ways to bring data in. Replacing overwrites your current library from a full backup; merging "
                     "keeps what you have and adds notes from an export."),
      body));
  col->addSpacing(16);

  QVBoxLayout* replaceActions = nullptr;
  _replaceCard = actionCard(
      QStringLiteral("REPLACE"), Tone::error, AppIcon::restore, QStringLiteral("Replace everything from a full backup"),
      QStringLiteral("Pick a full-backup .zip (database + attachments). Your entire current library is overwritten, then "
                     "your Corvel restarts and swaps the backup in. This is how you restore a downloaded backup after "
                     "setting up a new self-host or cloud home — no data is lost in the move."),
      emphasis, &replaceActions, body);
  _replaceCard->setObjectName(QStringLiteral("replaceCard"));
  // The notice has a fixed text, so its label needs no member; the merge banner keeps its label in
  // _mergeText because refresh writes the result there.
  QLabel* doneText = nullptr;
  _replaceDone = banner(AppIcon::checkCircleOutlined, Tone::onSecondaryContainer, Tone::onSecondaryContainer, &doneText,
                        _replaceCard);
  doneText->setText(QStringLiteral("Backup uploaded. Your Corvel is restarting to swap your library in — give it a "
                                   "moment, then reconnect."));
  replaceActions->addWidget(_replaceDone);
  // This row, the notice above and the button below share the card's action area; refresh shows
  // one of the three at a time.
  _uploadRow = new QWidget(_replaceCard);
  auto* urow = new QVBoxLayout(_uploadRow);
  urow->setContentsMargins(0, 0, 0, 0);
  urow->setSpacing(8);
  auto* uhead = new QHBoxLayout;
  _uploadText = DataParts::line(QString(), 13, 400, Tone::muted, _uploadRow);
  _uploadText->setObjectName(QStringLiteral("uploadProgress"));
  uhead->addWidget(_uploadText, 1);
  auto* cancel = DataParts::button(QStringLiteral("Cancel"), DataParts::Look::text, std::nullopt, _uploadRow);
  cancel->setObjectName(QStringLiteral("cancelUpload"));
  // Cancelling goes straight to the controller; the row disappears once its changed signal makes
  // refresh run and uploading is false.
  connect(cancel, &QPushButton::clicked, _restore, &LibraryRestoreController::cancelReplace);
  uhead->addWidget(cancel);
  urow->addLayout(uhead);
  _uploadBar = new QProgressBar(_uploadRow);
  // Steps of a tenth of a percent move the bar more finely than the whole percents in the text;
  // refresh scales the progress by the same 1000.
  _uploadBar->setRange(0, 1000);
  _uploadBar->setTextVisible(false);
  _uploadBar->setFixedHeight(8);
  followTheme(_uploadBar, [bar = _uploadBar] {
    const ThemeColors& t = ThemeColors::current();
    bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                      "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                           .arg(withAlpha(t.primary, 0.2).name(QColor::HexArgb), t.primary.name(QColor::HexArgb)));
  });
  urow->addWidget(_uploadBar);
  replaceActions->addWidget(_uploadRow);
  _replaceButton =
      DataParts::button(QStringLiteral("Choose a full backup…"), DataParts::Look::danger, AppIcon::restore, _replaceCard);
  _replaceButton->setObjectName(QStringLiteral("replaceButton"));
  connect(_replaceButton, &QPushButton::clicked, this, &RestoreImportScreen::replaceFromBackup);
  replaceActions->addWidget(_replaceButton, 0, Qt::AlignLeft);
  col->addWidget(_replaceCard);
  col->addSpacing(12);

  QVBoxLayout* mergeActions = nullptr;
  auto* mergeCard = actionCard(
      QStringLiteral("MERGE"), Tone::primary, AppIcon::importExport, QStringLiteral("Merge notes from an export"),
      QStringLiteral("Pick a Markdown export .zip. Its notes are added to your current library (matching notes are "
                     "updated in place); nothing you already have is removed."),
      false, &mergeActions, body);
  mergeCard->setObjectName(QStringLiteral("mergeCard"));
  _mergeDone = banner(AppIcon::checkCircleOutlined, Tone::onSecondaryContainer, Tone::onSecondaryContainer, &_mergeText,
                      mergeCard);
  _mergeText->setObjectName(QStringLiteral("mergeResult"));
  mergeActions->addWidget(_mergeDone);
  _mergeBusy = new QWidget(mergeCard);
  auto* mrow = new QHBoxLayout(_mergeBusy);
  mrow->setContentsMargins(0, 0, 0, 0);
  mrow->setSpacing(12);
  mrow->addWidget(new BusySpinner(18, 2, _mergeBusy));
  mrow->addWidget(DataParts::line(QStringLiteral("Merging…"), 13, 400, Tone::muted, _mergeBusy), 1);
  mergeActions->addWidget(_mergeBusy);
  _mergeButton =
      DataParts::button(QStringLiteral("Choose an export…"), DataParts::Look::tonal, AppIcon::importExport, mergeCard);
  _mergeButton->setObjectName(QStringLiteral("mergeButton"));
  connect(_mergeButton, &QPushButton::clicked, this, &RestoreImportScreen::mergeFromExport);
  mergeActions->addWidget(_mergeButton, 0, Qt::AlignLeft);
  col->addWidget(mergeCard);

  col->addSpacing(16);
  // One box below both cards serves replace and merge alike, since the single controller holds a
  // single error.
  _errorBox = banner(AppIcon::infoOutlined, Tone::onErrorContainer, Tone::onErrorContainer, &_errorText, body);
  _errorText->setObjectName(QStringLiteral("restoreError"));
  col->addWidget(_errorBox);
  col->addStretch(1);
  setBody(body);

  connect(_restore, &LibraryRestoreController::changed, this, &RestoreImportScreen::refresh);
  // A signal joined to a signal: the controller's outcome is passed on as it is, so whoever opened
  // the page can react without knowing the controller.
  connect(_restore, &LibraryRestoreController::replaceCommitted, this, &RestoreImportScreen::replaced);
  connect(_restore, &LibraryRestoreController::replaceFailed, this, &RestoreImportScreen::replaceFailed);
  // Until now no widget has been shown or hidden to fit the state; this first call does it without
  // waiting for the controller to signal a change.
  refresh();
}

void RestoreImportScreen::refresh() {
  const LibraryRestoreController& r = *_restore;
  // Both buttons take this one flag, so the two ways in are opened and closed together.
  const bool idle = r.configured() && r.idle();
  const bool replaced = r.replaced();
  // A committed replace wins over an upload, and an upload over the button, so exactly one of the
  // three is shown. The button stays hidden for as long as replaced holds.
  _replaceDone->setVisible(replaced);
  _uploadRow->setVisible(!replaced && r.uploading());
  _replaceButton->setVisible(!replaced && !r.uploading());
  _replaceButton->setEnabled(idle);
  // The progress is a fraction: 0.3456 gives 34.56, shown as 35%, and 345.6 for the bar, which is
  // set to 346.
  _uploadText->setText(QStringLiteral("Uploading backup… %1%").arg(qint64(std::llround(r.progress() * 100))));
  _uploadBar->setValue(int(std::llround(r.progress() * 1000)));
  // The same order as above: a result first, then the running merge, then the button. Presence is
  // tested and not the text, so a result with an empty string still shows the banner.
  _mergeDone->setVisible(r.mergeResult().has_value());
  _mergeText->setText(r.mergeResult().value_or(QString()));
  _mergeBusy->setVisible(!r.mergeResult() && r.merging());
  _mergeButton->setVisible(!r.mergeResult() && !r.merging());
  _mergeButton->setEnabled(idle);
  _errorBox->setVisible(r.error().has_value());
  _errorText->setText(r.error().value_or(QString()));
}

void RestoreImportScreen::replaceFromBackup() {
  // The button is disabled under the same condition, but the method is public and can be called
  // without it.
  if (!_restore->configured() || !_restore->idle()) return;
  SettingsParts::confirm(this, QStringLiteral("Replace everything?"),
                         QStringLiteral("This replaces your entire current library with this backup — notes, tags, "
                                        "history, and attachments. This cannot be undone. Continue?"),
                         QStringLiteral("Choose backup…"), [this](bool yes) {
                           // Each step starts in the callback of the one before: a yes opens the
                           // file picker, and a picked path starts the upload. A no ends here with
                           // nothing changed.
                           if (!yes) return;
                           DataParts::pickFile(this, QStringLiteral("Choose a full backup"),
                                               {QStringLiteral("Full backups (*.zip)")},
                                               [this](const QString& path) { _restore->startReplace(path); });
                         });
}

void RestoreImportScreen::mergeFromExport() {
  // No question is asked before the picker, because a merge adds or updates notes and removes
  // none, as the card tells the user.
  if (!_restore->configured() || !_restore->idle()) return;
  DataParts::pickFile(this, QStringLiteral("Choose an export"), {QStringLiteral("Exports (*.zip)")},
                      [this](const QString& path) { _restore->startMerge(path); });
}
