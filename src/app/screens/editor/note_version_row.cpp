/*
 * Shows one version of a note as a header that opens to a coloured diff and a restore button. The
 * lower part is built at the first opening and after that only shown or hidden, so a row that
 * stays closed costs no diff. _build() starts the diff in the background with a spinner in its
 * place; the result is written into the text browser, and _fitDiff() sets the browser's height.
 * One event filter serves both the clicks on the header and the resizes of the browser.
 */
#include "app/screens/editor/note_version_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

#include "app/services/version_diff.h"
#include "app/util/futures.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
constexpr int kDiffMaxHeight = 340;
constexpr int kDiffPadding = 12;

QString rowCss(const QColor& c) { return c.name(QColor::HexArgb); }
}  // namespace

NoteVersionRow::NoteVersionRow(qint64 number, const QString& subtitle, QString versionBody, QString currentBody,
                               std::function<void(qint64)> onRestore, QWidget* parent)
    : QFrame(parent),
      _number(number),
      _versionBody(std::move(versionBody)),
      _currentBody(std::move(currentBody)),
      _onRestore(std::move(onRestore)) {
  setObjectName(QStringLiteral("noteVersionRow"));
  const ThemeColors& theme = ThemeColors::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  _header = new QWidget(this);
  _header->setCursor(Qt::PointingHandCursor);
  // The header is a plain QWidget without a clicked signal, so the row watches its mouse events
  // instead.
  _header->installEventFilter(this);
  auto* headerRow = new QHBoxLayout(_header);
  headerRow->setContentsMargins(16, 10, 16, 10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = plainLabel(QStringLiteral("Version ") + QString::number(number), _header);
  title->setObjectName(QStringLiteral("versionTitle"));
  title->setFont(uiFont(14, 700));
  title->setStyleSheet(QStringLiteral("color: %1;").arg(rowCss(theme.onSurface)));
  texts->addWidget(title);
  _subtitle = plainLabel(subtitle, _header);
  _subtitle->setObjectName(QStringLiteral("versionSubtitle"));
  _subtitle->setFont(uiFont(12));
  _subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(rowCss(theme.muted())));
  _subtitle->setVisible(!subtitle.isEmpty());
  texts->addWidget(_subtitle);
  headerRow->addLayout(texts, 1);
  _chevron = plainLabel(QStringLiteral("▾"), _header);
  _chevron->setStyleSheet(QStringLiteral("color: %1;").arg(rowCss(theme.muted())));
  headerRow->addWidget(_chevron);
  column->addWidget(_header);
  setAccessibleName(title->text());
}

QString NoteVersionRow::subtitle() const { return _subtitle->text(); }

bool NoteVersionRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _header && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    setExpanded(!_expanded);
    return true;
  }
  // A new width wraps the text differently and so changes the height it wants. The event still
  // goes on to the browser.
  if (watched == _diff && event->type() == QEvent::Resize) _fitDiff();
  return QFrame::eventFilter(watched, event);
}

// The box is as high as its text, up to its limit; beyond it the text scrolls.
void NoteVersionRow::_fitDiff() {
  QTextDocument* doc = _diff->document();
  // The width has to be set before the size is read, since the document's height depends on where
  // its lines wrap.
  doc->setTextWidth(_diff->viewport()->width());
  const int wanted = int(doc->size().height()) + 2 * _diff->frameWidth();
  // The padding counts towards the box's limit, so the text gets at most 340 - 2 * 12 = 316
  // pixels, and at least 20. A wanted height of 500 gives 316 and scrolls, 100 stays 100, and 8
  // becomes 20.
  const int height = std::min(kDiffMaxHeight - 2 * kDiffPadding, std::max(wanted, 20));
  // Setting a height can bring another Resize event back to this method, so an unchanged one is
  // not set again.
  if (_diff->height() != height) _diff->setFixedHeight(height);
}

void NoteVersionRow::setExpanded(bool expanded) {
  if (expanded == _expanded) return;
  _expanded = expanded;
  _chevron->setText(expanded ? QStringLiteral("▴") : QStringLiteral("▾"));
  if (expanded && !_details) _build();
  // The early return drops a close of a row that is already closed, so an opening has built
  // _details before this line is reached.
  _details->setVisible(expanded);
}

void NoteVersionRow::_build() {
  const ThemeColors& theme = ThemeColors::current();
  _details = new QWidget(this);
  auto* column = new QVBoxLayout(_details);
  column->setContentsMargins(16, 0, 16, 16);
  column->setSpacing(8);

  auto* box = new QFrame(_details);
  box->setObjectName(QStringLiteral("versionDiffBox"));
  // The selector names the box alone, which keeps its background and rounded corners off the
  // widgets inside it.
  box->setStyleSheet(QStringLiteral("#versionDiffBox { background: %1; border-radius: 8px; }")
                         .arg(rowCss(theme.surfaceContainerHighest)));
  box->setMaximumHeight(kDiffMaxHeight);
  auto* boxColumn = new QVBoxLayout(box);
  boxColumn->setContentsMargins(kDiffPadding, kDiffPadding, kDiffPadding, kDiffPadding);
  _diffSpinner = new BusySpinner(18, 2, box);
  boxColumn->addWidget(_diffSpinner, 0, Qt::AlignCenter);
  _diff = new QTextBrowser(box);
  _diff->setObjectName(QStringLiteral("versionDiff"));
  _diff->setFrameShape(QFrame::NoFrame);
  // A click on a link must not make the browser load its target in place of the diff.
  _diff->setOpenLinks(false);
  _diff->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; border: none; }"));
  _diff->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Stays hidden until the diff is written; diffPlainText() takes this as the sign that there is
  // no text yet.
  _diff->hide();
  _diff->installEventFilter(this);
  boxColumn->addWidget(_diff);
  column->addWidget(box);

  auto* foot = new QHBoxLayout;
  foot->setSpacing(12);
  auto* note = plainLabel(QStringLiteral("Changes since this version — green was added, struck-through was removed."),
                          _details);
  note->setObjectName(QStringLiteral("versionDiffNote"));
  note->setWordWrap(true);
  note->setFont(uiFont(11));
  note->setStyleSheet(QStringLiteral("color: %1;").arg(rowCss(theme.muted())));
  foot->addWidget(note, 1);
  _restore = new QPushButton(makeIcon(AppIcon::restore, theme.onPrimary, 16), QStringLiteral("Restore this version"),
                             _details);
  _restore->setObjectName(QStringLiteral("restoreVersion"));
  _restore->setCursor(Qt::PointingHandCursor);
  _restore->setFont(uiFont(13, 600));
  _restore->setMinimumHeight(36);
  // Each arg() call fills the lowest markers still open: the first pair takes %1 and %2, the
  // radius %3, and the last three colours %4 to %6. The order of the calls therefore has to match
  // the numbers.
  _restore->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                         " padding: 0 14px; } QPushButton:hover { background: %4; }"
                                         " QPushButton:disabled { background: %5; color: %6; }")
                              .arg(rowCss(theme.primary), rowCss(theme.onPrimary))
                              .arg(int(theme.radius))
                              .arg(rowCss(theme.primary.lighter(110)), rowCss(withAlpha(theme.onSurface, 0.12)),
                                   rowCss(withAlpha(theme.onSurface, 0.38))));
  // setRestoreEnabled() may have been called before the first opening, when there was no button;
  // the value it kept is applied here.
  _restore->setEnabled(_restoreEnabled);
  connect(_restore, &QPushButton::clicked, this, [this] {
    if (_onRestore) _onRestore(_number);
  });
  foot->addWidget(_restore, 0, Qt::AlignRight | Qt::AlignVCenter);
  column->addLayout(foot);
  // The cast holds because the constructor gave this row a QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->addWidget(_details);

  // A long note's diff may take its whole time limit: the window goes on meanwhile.
  QPointer<NoteVersionRow> self(this);
  Futures::then(
      diffSegmentsInBackground(_versionBody, _currentBody), this, [self](const QList<DiffSegment>& segments) {
        // The row may have been deleted while the diff was computed.
        if (!self) return;
        const ThemeColors& colors = ThemeColors::current();
        // A theme may leave onSurfaceVariant invalid; it is then passed on as no colour rather
        // than as an invalid one.
        DiffColors roles{
            colors.onSurface,
            colors.onSurfaceVariant.isValid() ? std::optional<QColor>(colors.onSurfaceVariant) : std::nullopt,
            colors.primary, colors.error};
        diffText(segments, roles).writeTo(self->_diff->document());
        self->_diffSpinner->hide();
        self->_diff->show();
        // Only now does the document hold its text, so a height measured earlier would not fit it.
        self->_fitDiff();
      });
}

// isHidden() asks about the browser's own flag, so a finished diff can still be read when the row
// is closed again; isVisible() would be false then, because the parent is hidden. Before the diff
// is ready the answer is an empty string.
QString NoteVersionRow::diffPlainText() const {
  return _diff && !_diff->isHidden() ? _diff->document()->toPlainText() : QString();
}

void NoteVersionRow::setRestoreEnabled(bool enabled) {
  _restoreEnabled = enabled;
  if (_restore) _restore->setEnabled(enabled);
}
