/*
 * Fetches a note's version list once when the page is built, shows it as rows, and carries a
 * chosen restore through to the callback that takes the restored text. _load and _rebuild switch
 * the body between a spinner, a message and the list. A restore runs from the confirming dialog
 * through an optional save of the current text to the controller's request, and _restoring keeps a
 * second one from starting meanwhile. Leaving only schedules deletion, so the destructor gives the
 * empty answer, and _answered keeps that from following a restored body.
 */
#include "app/screens/editor/note_versions_screen.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/screens/editor/note_version_row.h"
#include "app/state/note_versions_controller.h"
#include "app/util/time_utils.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {

// Keeps the alpha: the veil's QColor(0, 0, 0, 66) becomes #42000000, which style sheets read with
// the alpha first, where plain name() would give an opaque #000000.
QString versionsCss(const QColor& c) { return c.name(QColor::HexArgb); }

// When the version was made, as a relative time, and where it came from: those present.
QString versionSubtitle(const NoteVersion& version) {
  // Either part may be absent: a time that does not parse is left out, as is an empty source. The
  // separator appears only between two parts, and with neither the subtitle is empty.
  QStringList parts;
  if (const std::optional<QDateTime> at = parseInstant(version.createdAt))
    parts << relativeDate(at->toLocalTime());
  if (!version.source.isEmpty()) parts << version.source;
  return parts.join(QStringLiteral("  ·  "));
}

}  // namespace

NoteVersionsScreen::NoteVersionsScreen(NoteVersionsController* versions, QString currentBody, QWidget* parent)
    : QWidget(parent), _history(versions), _currentBody(std::move(currentBody)) {
  // The page takes ownership: the controller is deleted with it, so the caller must not delete it
  // or use it after the page has gone.
  _history->setParent(this);
  setObjectName(QStringLiteral("noteVersionsScreen"));
  const ThemeColors& theme = ThemeColors::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("versionsTitleBar"));
  bar->setFixedHeight(48);
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(QStringLiteral("#versionsTitleBar { border-bottom: 1px solid %1; }").arg(versionsCss(theme.outline)));
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 0, 16, 0);
  auto* back = new QPushButton(QStringLiteral("‹ Back"), bar);
  back->setObjectName(QStringLiteral("versionsBack"));
  back->setCursor(Qt::PointingHandCursor);
  back->setFont(uiFont(13, 600));
  back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 6px 8px; }")
                          .arg(versionsCss(theme.primary)));
  connect(back, &QPushButton::clicked, this, &NoteVersionsScreen::_leave);
  barRow->addWidget(back);
  auto* title = plainLabel(QStringLiteral("Version history"), bar);
  title->setObjectName(QStringLiteral("versionsTitle"));
  title->setFont(uiFont(16, 700, -0.2));
  title->setStyleSheet(QStringLiteral("color: %1;").arg(versionsCss(theme.onSurface)));
  barRow->addWidget(title, 1);
  column->addWidget(bar);

  _body = new QWidget(this);
  auto* bodyColumn = new QVBoxLayout(_body);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  _loadingRing = new BusySpinner(28, 3, _body);
  bodyColumn->addWidget(_loadingRing, 0, Qt::AlignCenter);
  _message = plainLabel(_body);
  _message->setObjectName(QStringLiteral("versionsMessage"));
  _message->setAlignment(Qt::AlignCenter);
  _message->setWordWrap(true);
  _message->setContentsMargins(24, 24, 24, 24);
  _message->setFont(uiFont(14));
  bodyColumn->addWidget(_message);
  _scroll = new QScrollArea(_body);
  _scroll->setFrameShape(QFrame::NoFrame);
  _scroll->setWidgetResizable(true);
  _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* listHost = new QWidget(_scroll);
  listHost->setObjectName(QStringLiteral("versionsList"));
  _list = new QVBoxLayout(listHost);
  _list->setContentsMargins(0, 0, 0, 0);
  _list->setSpacing(0);
  // The stretch must stay the last item: it pushes the rows to the top, and _rebuild inserts in
  // front of it.
  _list->addStretch(1);
  _scroll->setWidget(listHost);
  bodyColumn->addWidget(_scroll);
  column->addWidget(_body, 1);

  // The veil is in no layout, so that it can lie over the list; _layoutVeil places it by hand.
  _veil = new QWidget(_body);
  _veil->setObjectName(QStringLiteral("versionsVeil"));
  _veil->setAttribute(Qt::WA_StyledBackground);
  _veil->setStyleSheet(QStringLiteral("#versionsVeil { background: %1; }").arg(versionsCss(QColor(0, 0, 0, 66))));
  auto* veilColumn = new QVBoxLayout(_veil);
  veilColumn->addWidget(new BusySpinner(28, 3, _veil), 0, Qt::AlignCenter);
  // Hidden explicitly, since a child widget otherwise appears together with its parent.
  _veil->hide();

  _rebuild();
  _load();
}

NoteVersionsScreen::~NoteVersionsScreen() {
  // Runs however the page ends, by Back, Escape or its parent's deletion, so the opener gets an
  // answer in those cases too.
  if (!_answered && _closed) _closed(std::nullopt);
}

void NoteVersionsScreen::_load() {
  _loading = true;
  _error.reset();
  _rebuild();
  // The reply may come after the page has gone; the pointer is null then and the answer is
  // dropped.
  QPointer<NoteVersionsScreen> self(this);
  _history->load([self](QList<NoteVersion> versions, std::optional<QString> failure) {
    if (!self) return;
    self->_loading = false;
    self->_versions = std::move(versions);
    self->_error = std::move(failure);
    self->_rebuild();
  });
}

void NoteVersionsScreen::_rebuild() {
  // One of three states shows at a time: loading, the list or the message. A failure wins over
  // versions that came with it, and an empty list without a failure gets the default text.
  const bool listed = !_loading && !_error && !_versions.empty();
  _loadingRing->setVisible(_loading);
  _scroll->setVisible(listed);
  const ThemeColors& theme = ThemeColors::current();
  if (_loading || listed) {
    _message->hide();
  } else {
    _message->setText(_error.value_or(QStringLiteral("No earlier versions yet.")));
    _message->setStyleSheet(QStringLiteral("color: %1;").arg(versionsCss(_error ? theme.onSurface : theme.muted())));
    _message->show();
  }
  // Rows are built once; without this check a later call would add the same versions again.
  if (!listed || !_rows.isEmpty()) return;
  for (const NoteVersion& version : _versions) {
    // With the stretch at the end, count() - 1 is the index just before it: the first row goes to
    // 0, the next divider to 1 and its row to 2, which keeps the order of _versions.
    if (!_rows.isEmpty()) {
      auto* divider = new QFrame(_scroll->widget());
      divider->setFixedHeight(1);
      divider->setStyleSheet(QStringLiteral("background: %1;").arg(versionsCss(theme.outline)));
      _list->insertWidget(_list->count() - 1, divider);
    }
    auto* row = new NoteVersionRow(
        version.number, versionSubtitle(version), version.body, _currentBody,
        [this](qint64 number) { _restore(number); }, _scroll->widget());
    _list->insertWidget(_list->count() - 1, row);
    _rows.append(row);
  }
}

// isHidden() looks at the label's own state; isVisible() would also be false while the page itself
// is not on screen. The same holds for dimmed().
QString NoteVersionsScreen::messageText() const { return _message->isHidden() ? QString() : _message->text(); }

bool NoteVersionsScreen::dimmed() const { return !_veil->isHidden(); }

void NoteVersionsScreen::restore(qint64 number) { _restore(number); }

void NoteVersionsScreen::_restore(qint64 number) {
  if (_restoring) return;
  auto* card = new DialogCard(QStringLiteral("Restore version %1?").arg(number));
  card->addText(
      QStringLiteral("The note is rolled back to this version. Your current text is kept in history, so you can undo this."));
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  QPushButton* confirm = card->addButton(QStringLiteral("Restore"), true);
  confirm->setObjectName(QStringLiteral("restoreButton"));
  confirm->setDefault(true);
  QPointer<NoteVersionsScreen> self(this);
  // Only 1, the value of the confirm button, goes on to the restore. Cancel gives 0, and a dialog
  // closed without a value counts as 0 too.
  ModalLayer* layer = DialogCard::open(this, card, [self, number](std::optional<int> result) {
    if (self && result.value_or(0) == 1) self->_requestRestore(number);
  }, /*outsideCancels=*/true);
  connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(0); });
  connect(confirm, &QPushButton::clicked, layer, [layer] { layer->finish(1); });
  confirm->setFocus();
}

void NoteVersionsScreen::_requestRestore(qint64 number) {
  // Checked again after the check in _restore, because a restore may have started while the dialog
  // was open.
  if (_restoring) return;
  _setRestoring(true);
  QPointer<NoteVersionsScreen> self(this);
  // Kept as a function because it runs either at once or from the answer of _saveFirst, by which
  // time the page may have gone.
  auto request = [self, number] {
    if (!self) return;
    self->_history->restore(number, [self](std::optional<QString> restored) {
      if (!self) return;
      if (!restored) return self->_restoreFailed();
      const QString body = *restored;
      // Set before the deletion, so that the destructor does not answer as well. The connection
      // below holds copies of the callback and the body and has the application as its context,
      // because the page's own members no longer exist when destroyed is emitted.
      self->_answered = true;
      // The body goes to the editor once this page has left the window (the navigator lets
      // it go on the same signal, connected first): a save that answers at once then finds
      // the editor shown, and its notice is not lost.
      if (self->_closed)
        connect(self, &QObject::destroyed, QCoreApplication::instance(),
                [closed = self->_closed, body] { closed(body); });
      self->deleteLater();
    });
  };
  // The text the restore replaces reaches the server's history first.
  if (!_saveFirst) return request();
  _saveFirst([self, request](bool saved) {
    if (!self) return;
    // A failed save ends the restore before the request is sent, so the current text is not
    // replaced without having reached the history.
    if (!saved) return self->_restoreFailed();
    request();
  });
}

// Shared end of a failed save and a failed request: the page stays open with its buttons enabled
// again, so the user can retry.
void NoteVersionsScreen::_restoreFailed() {
  _setRestoring(false);
  if (NoticeArea* area = NoticeArea::of(this))
    area->showNotice(Notice::plain(QStringLiteral("Could not restore that version."), 4000));
}

void NoteVersionsScreen::_setRestoring(bool restoring) {
  _restoring = restoring;
  for (NoteVersionRow* row : std::as_const(_rows)) row->setRestoreEnabled(!restoring);
  _veil->setVisible(restoring);
  _layoutVeil();
}

void NoteVersionsScreen::_layoutVeil() {
  // Both widgets are children of _body, so the geometry of one fits the other without mapping.
  _veil->setGeometry(_scroll->geometry());
  _veil->raise();
}

// Deferred, so that the click or key handler that led here returns before the page is destroyed.
void NoteVersionsScreen::_leave() { deleteLater(); }

void NoteVersionsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _layoutVeil();
}

void NoteVersionsScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ThemeColors::current().surface);
}

void NoteVersionsScreen::keyPressEvent(QKeyEvent* event) {
  // Not passed to the base class, which would ignore the key and let it travel on to the parent
  // widget.
  if (event->key() == Qt::Key_Escape) return _leave();
  QWidget::keyPressEvent(event);
}
