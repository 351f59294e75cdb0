/*
 * Shows a note's share links in a bottom sheet and lets the user create, copy and revoke them.
 * create() and revoke() set the busy flag, wait for the controller's answer and, on success, call
 * load(), which clears the flag; on failure they clear it themselves. A change of the busy flag
 * goes through _render(), which rebuilds the body from _busy, _loaded and _error. The refreshed
 * signal then makes the modal layer measure and place the sheet again. Controller callbacks test a
 * guarded pointer first, since the sheet may have been closed meanwhile.
 */
#include "app/screens/editor/share_links_sheet.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/state/share_links_controller.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {

// Keeps the alpha, as #AARRGGBB: black with alpha 90 becomes #5a000000.
QString sheetCss(const QColor& c) { return c.name(QColor::HexArgb); }

const int kSheetMaxWidth = 560;

QLabel* sheetLabel(const QString& text, double pixels, int weight, const QColor& color, QWidget* parent) {
  auto* out = plainLabel(text, parent);
  out->setWordWrap(true);
  out->setFont(uiFont(pixels, weight));
  out->setStyleSheet(QStringLiteral("color: %1;").arg(sheetCss(color)));
  return out;
}

// The arg() calls fill the lowest free markers in turn, so their order must match the numbers:
// background and text colour, radius, then hover and disabled colours.
QPushButton* sheetButton(const QString& text, const QColor& fg, const QColor& bg, QWidget* parent) {
  const ThemeColors& theme = ThemeColors::current();
  auto* out = new QPushButton(text, parent);
  out->setCursor(Qt::PointingHandCursor);
  out->setFont(uiFont(13, 600));
  out->setMinimumHeight(36);
  out->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                    " padding: 0 14px; } QPushButton:hover { background: %4; }"
                                    " QPushButton:disabled { color: %5; }")
                         .arg(sheetCss(bg), sheetCss(fg))
                         .arg(int(theme.radius))
                         .arg(sheetCss(bg.alpha() ? bg.darker(106) : withAlpha(fg, 0.1)), sheetCss(withAlpha(fg, 0.45))));
  // A transparent background has no alpha, and darkening it would stay invisible; such buttons get
  // a 10% tint of the text colour on hover instead.
  return out;
}

}  // namespace

ShareLinksSheet::ShareLinksSheet(CorvelClient* client, QString noteId, std::function<void()> changed,
                                 std::function<void(const QString&)> notify, QWidget* parent)
    : QFrame(parent),
      _links(new ShareLinksController(client, std::move(noteId), this)),
      _changed(std::move(changed)),
      _notifyText(std::move(notify)) {
  setObjectName(QStringLiteral("shareLinksSheet"));
  // Leaves the area outside the rounded top corners unpainted, so what lies behind the sheet shows
  // there.
  setAttribute(Qt::WA_TranslucentBackground);
  _layout = new QVBoxLayout(this);
  _layout->setContentsMargins(24, 18, 24, 24);
  _layout->setSpacing(12);
  QLabel* title = sheetLabel(QStringLiteral("Share links"), 16, 700, ThemeColors::current().onSurface, this);
  title->setAlignment(Qt::AlignHCenter);
  _layout->addWidget(title);
  // The sheet covers the pane's notices: its own show inside it, under the title.
  const ThemeColors& theme = ThemeColors::current();
  _notice = sheetLabel(QString(), 13, 600, theme.surface, this);
  _notice->setObjectName(QStringLiteral("shareLinksNotice"));
  _notice->setAlignment(Qt::AlignHCenter);
  // Replaces the style that sheetLabel() set, so the text colour has to be given again here. The
  // object name in the selector limits the box to this label.
  _notice->setStyleSheet(QStringLiteral("#shareLinksNotice { background: %1; color: %2; border-radius: 6px; padding: 8px 12px; }")
                             .arg(sheetCss(theme.onSurface), sheetCss(theme.surface)));
  _notice->hide();
  _layout->addWidget(_notice);
  _noticeTimer.setSingleShot(true);
  _noticeTimer.setInterval(kNoticeMs);
  connect(&_noticeTimer, &QTimer::timeout, this, [this] {
    _notice->hide();
    emit refreshed();
  });
  // The layout and the notice must exist by now, as rendering adds the body below them. load()
  // then renders again as busy, which puts the spinner in place until the first answer.
  _render();
  load();
}

ModalLayer* ShareLinksSheet::open(QWidget* context, CorvelClient* client, const QString& noteId,
                                  std::function<void()> changed, std::function<void(const QString&)> notify) {
  auto* sheet = new ShareLinksSheet(client, noteId, std::move(changed), std::move(notify));
  ModalLayer::Style style;
  style.barrier = QColor(0, 0, 0, 90);
  style.label = QStringLiteral("Share links");
  style.shadow = QColor(0, 0, 0, 60);
  style.shadowBlurRadius = 18;
  style.cornerRadius = 16;
  style.scaleCorner = Qt::BottomLeftCorner;
  style.startScale = 1.0;
  // The layer may ask for a size when the sheet is already gone; the guarded pointer then makes it
  // fall back to the plain hint.
  QPointer<ShareLinksSheet> sizer(sheet);
  ModalLayer* layer = ModalLayer::open(context, sheet, style, [sizer](const QSize& window, const QSize& hint) {
    // In a window of 1000 by 700, a wanted height of 300 gives a sheet 560 wide at x 220, y 400. A
    // wanted height of 900 is cut to 676, which leaves 24 px free at the top.
    const int width = qMin(kSheetMaxWidth, window.width());
    const int wanted = sizer && sizer->hasHeightForWidth() ? sizer->heightForWidth(width) : hint.height();
    // The height for the sheet's own width: the plain hint measures wrapped texts at another
    // width and would leave a gap once the content shrinks.
    const int height = qMin(wanted, window.height() - 24);
    return QRect((window.width() - width) / 2, window.height() - height, width, height);
  }, [](std::optional<int>) {});
  sheet->_layer = layer;
  // Connected after the layer exists, so the signals sent from the constructor reach no layout
  // code. With the layer as context, the connection ends when the layer is destroyed.
  connect(sheet, &ShareLinksSheet::refreshed, layer, [layer] { layer->relayout(); });
  return layer;
}

void ShareLinksSheet::paintEvent(QPaintEvent*) {
  const ThemeColors& theme = ThemeColors::current();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(theme.surface);
  // Rounded at the top only: the sheet stands on the window's bottom edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 16), 16, 16);
}

// Searches from the end, so with two "view" links the later one in the list wins. Before the first
// successful load there is no link for either permission.
std::optional<ShareLinkInfo> ShareLinksSheet::linkFor(const QString& permission) const {
  if (!_loaded) return std::nullopt;
  for (auto it = _loaded->items.crbegin(); it != _loaded->items.crend(); ++it)
    if (it->permission == permission) return *it;
  return std::nullopt;
}

void ShareLinksSheet::_notify(const QString& text) {
  _notice->setText(text);
  _notice->show();
  // Starting a running timer restarts it, so a second notice gets its full time and is not hidden
  // by the first one's timeout.
  _noticeTimer.start();
  // The visible notice makes the sheet taller, so the layer has to place it again.
  emit refreshed();
  // The pane's notice goes on once the sheet has closed.
  if (_notifyText) _notifyText(text);
}

// Tests isHidden() rather than isVisible(), so the text is also reported while the sheet itself is
// not on screen yet.
QString ShareLinksSheet::noticeText() const { return _notice->isHidden() ? QString() : _notice->text(); }

// Renders even when the flag keeps its value: load() called from create() or revoke() is already
// busy and still needs the redraw.
void ShareLinksSheet::_setBusy(bool on) {
  _busy = on;
  _render();
}

// Has no busy check, because create() and revoke() call it while they hold the flag. A failed load
// keeps the former _loaded value but shows the error in place of the rows.
void ShareLinksSheet::load(std::function<void()> then) {
  _error.reset();
  _setBusy(true);
  QPointer<ShareLinksSheet> self(this);
  _links->load([self, then](std::optional<ShareState> state) {
    if (!self) return;
    if (state)
      self->_loaded = std::move(state);
    else
      self->_error = QStringLiteral("Could not load share links.");
    self->_setBusy(false);
    // Runs after a failed load too, and after the busy state is cleared, so a notice shown by
    // `then` comes on top of the finished body.
    if (then) then();
  });
}

void ShareLinksSheet::create(const QString& permission) {
  // One operation at a time: a request made while another is running is dropped, not queued.
  if (!_links->hasClient() || _busy) return;
  _setBusy(true);
  QPointer<ShareLinksSheet> self(this);
  _links->create(
      permission, _loaded && _loaded->sharingEnabled, [self, permission](std::optional<ShareLinkInfo> link) {
        if (!self) return;
        if (!link) {
          self->_notify(QStringLiteral("Could not create link."));
          return self->_setBusy(false);
        }
        // The link goes to the clipboard before the reload, so a reload that fails does not take
        // it away. The notice waits for the reload to end.
        QGuiApplication::clipboard()->setText(link->openUrl());
        if (self->_changed) self->_changed();
        // The busy flag stays set from the request through this reload, which keeps the buttons
        // disabled until the new list is in.
        self->load([self, permission] {
          if (!self) return;
          self->_notify(
              (permission == QLatin1String("edit") ? QStringLiteral("Edit") : QStringLiteral("Read")) +
              QStringLiteral(" link copied"));
        });
      });
}

void ShareLinksSheet::revoke(const ShareLinkInfo& link) {
  if (!_links->hasClient() || _busy) return;
  _setBusy(true);
  QPointer<ShareLinksSheet> self(this);
  _links->revoke(link.id, [self](bool revoked) {
    if (!self) return;
    if (!revoked) {
      self->_notify(QStringLiteral("Could not revoke link."));
      return self->_setBusy(false);
    }
    if (self->_changed) self->_changed();
    // The list is fetched again rather than edited here, so the row shows what the server now
    // holds, which may be an earlier link with the same permission.
    self->load([self] {
      if (self) self->_notify(QStringLiteral("Link revoked"));
    });
  });
}

void ShareLinksSheet::copy(const ShareLinkInfo& link) {
  QGuiApplication::clipboard()->setText(link.openUrl());
  _notify(QStringLiteral("Link copied"));
}

void ShareLinksSheet::_render() {
  const ThemeColors& theme = ThemeColors::current();
  if (_body) {
    // Out of the sheet at once (its buttons may be mid-click): the sheet holds one body.
    _layout->removeWidget(_body);
    _body->hide();
    _body->setParent(nullptr);
    _body->deleteLater();
  }
  _body = new QWidget(this);
  auto* column = new QVBoxLayout(_body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // The spinner is for the first load. Later loads already have a list, so the rows stay in place
  // with their buttons disabled.
  if (_busy && !_loaded && !_error) {
    auto* spinner = new BusySpinner(28, 3, _body);
    spinner->setObjectName(QStringLiteral("shareLinksSpinner"));
    spinner->setColor(theme.primary);
    column->addWidget(spinner, 0, Qt::AlignHCenter);
  } else if (_error) {
    QLabel* failure = sheetLabel(*_error, 13, 400, theme.onSurface, _body);
    failure->setObjectName(QStringLiteral("shareLinksError"));
    failure->setAlignment(Qt::AlignHCenter);
    column->addWidget(failure);
  } else {
    // The hint needs a loaded state that says sharing is off; an unknown state shows none.
    if (_loaded && !_loaded->sharingEnabled) {
      QLabel* hint = sheetLabel(QStringLiteral("Edit links need Sharing turned on (Settings). Creating an edit link will "
                                          "enable it."),
                           12, 400, theme.muted(), _body);
      hint->setObjectName(QStringLiteral("shareLinksHint"));
      column->addWidget(hint);
    }
    column->addWidget(_row(QStringLiteral("view"), QStringLiteral("Read-only link"),
                           QStringLiteral("Anyone with the link can read this note."), _body));
    auto* divider = new QFrame(_body);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(sheetCss(withAlpha(theme.outline, 0.5))));
    column->addWidget(divider);
    column->addWidget(_row(QStringLiteral("edit"), QStringLiteral("Edit link"),
                           QStringLiteral("Anyone with the link can edit the body. They cannot delete, publish, or "
                                          "change tags."),
                           _body));
  }
  _layout->addWidget(_body);
  // Shown now, not on the next turn of the event loop: the sheet is on screen already.
  _body->show();
  // The layout is brought up to date before refreshed makes the layer ask for the sheet's height.
  _layout->activate();
  emit refreshed();
}

// Builds either a create button or the address with its copy and revoke buttons, depending on
// linkFor(). The permission ends the object names, as in "shareRow_edit", which keeps the two rows
// apart.
QWidget* ShareLinksSheet::_row(const QString& permission, const QString& title, const QString& description,
                               QWidget* parent) {
  const ThemeColors& theme = ThemeColors::current();
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("shareRow_") + permission);
  auto* column = new QVBoxLayout(row);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(sheetLabel(title, 14, 600, theme.onSurface, row));
  column->addWidget(sheetLabel(description, 12, 400, theme.muted(), row));
  const std::optional<ShareLinkInfo> link = linkFor(permission);
  QPointer<ShareLinksSheet> self(this);
  if (!link) {
    QPushButton* create =
        sheetButton(permission == QLatin1String("edit") ? QStringLiteral("Create edit link") : QStringLiteral("Create read-only link"),
               theme.onSurface, theme.secondaryContainer.isValid() ? theme.secondaryContainer : theme.surfaceContainerHighest,
               row);
    create->setObjectName(QStringLiteral("shareCreate_") + permission);
    create->setEnabled(!_busy);
    connect(create, &QPushButton::clicked, this, [self, permission] {
      if (self) self->create(permission);
    });
    column->addWidget(create, 0, Qt::AlignLeft);
    return row;
  }
  auto* address = plainLabel(link->openUrl(), row);
  address->setObjectName(QStringLiteral("shareUrl_") + permission);
  address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont mono(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(11);
  address->setFont(mono);
  address->setWordWrap(true);
  address->setStyleSheet(QStringLiteral("color: %1;").arg(sheetCss(theme.onSurface)));
  column->addWidget(address);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  QPushButton* copyButton = sheetButton(QStringLiteral("Copy"), theme.primary, Qt::transparent, row);
  copyButton->setObjectName(QStringLiteral("shareCopy_") + permission);
  QPushButton* revokeButton = sheetButton(QStringLiteral("Revoke"), theme.error, Qt::transparent, row);
  revokeButton->setObjectName(QStringLiteral("shareRevoke_") + permission);
  copyButton->setEnabled(!_busy);
  revokeButton->setEnabled(!_busy);
  // Held by value, since the local link ends with this call. The buttons thus act on the very link
  // whose address the row shows.
  const ShareLinkInfo shown = *link;
  connect(copyButton, &QPushButton::clicked, this, [self, shown] {
    if (self) self->copy(shown);
  });
  connect(revokeButton, &QPushButton::clicked, this, [self, shown] {
    if (self) self->revoke(shown);
  });
  buttons->addWidget(copyButton);
  buttons->addWidget(revokeButton);
  buttons->addStretch(1);
  column->addLayout(buttons);
  return row;
}
