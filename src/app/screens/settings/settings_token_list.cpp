/*
 * Shows one kind of access token as a list whose rows are painted by a delegate, not built from
 * widgets. When the controller signals a change, refresh copies its tokens into TokenListModel as
 * ready-made texts, and TokenRowDelegate and TokenListView read them back through the model's
 * roles. A click on a bin and the Delete key meet in one callback that looks up the row and calls
 * revoke. Revoking changes nothing in the model directly; new rows come in through refresh when
 * the controller has a list with a new serial.
 */
#include "app/screens/settings/settings_token_list.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/screens/settings/settings_context.h"
#include "app/util/time_utils.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

using namespace SettingsParts;

namespace {

// A list row is 58 + 8 = 66 high: the box is painted in the upper 58 and the gap lies below it.
// The delegate's sizeHint and the view's sizeHint both use these two values and must agree, or
// rows would be cut off.
constexpr int kRowHeight = 58;
constexpr int kRowGap = 8;
constexpr int kBinSize = 36;

// Where a row's bin (or, for this device's token, its lock) sits in the row's rectangle.
QRect binRect(const QRect& row) {
  // The gap comes off first, so the bin is centred on the box and not on the row. For a 400 by 66
  // row at 0,0 the box ends at x 399 and its centre y is 28, which puts the bin at x 399 - 8 - 36
  // = 355, y 28 - 18 = 10. Painting and hit testing both call this, so the click area stays where
  // the icon is.
  const QRect box = row.adjusted(0, 0, 0, -kRowGap);
  return QRect(box.right() - 8 - kBinSize, box.center().y() - kBinSize / 2, kBinSize, kBinSize);
}

}  // namespace

// The rows of one kind; texts are data, painted as they are.
class TokenListModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;

  // The reset makes the view drop its old indexes, the current row included, so keyboard focus
  // inside the list does not survive a new set of rows.
  void setRows(QList<TokenRow> rows) {
    beginResetModel();
    _rows = std::move(rows);
    endResetModel();
  }
  // The pointer leads into _rows and holds only until the next setRows. An invalid index or a row
  // past the end gives null, which callers have to test.
  const TokenRow* row(const QModelIndex& index) const {
    return index.isValid() && index.row() < _rows.size() ? &_rows[index.row()] : nullptr;
  }
  // A flat list: a valid parent is a row, and rows have no children.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_rows.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    const TokenRow* r = row(index);
    if (!r) return {};
    switch (role) {
      case Qt::DisplayRole: return r->label;
      // The painted badge and subtitle are invisible to a screen reader, so the whole row is put
      // into words here, such as "Laptop, write · never used, this device".
      case Qt::AccessibleTextRole:
        return r->label + QStringLiteral(", ") + r->subtitle + (r->current ? QStringLiteral(", this device") : QString());
      case Qt::ToolTipRole: return r->current ? QStringLiteral("You're signed in with this token") : QVariant();
      case SettingsTokenList::SubtitleRole: return r->subtitle;
      case SettingsTokenList::CurrentRole: return r->current;
      case SettingsTokenList::IdRole: return r->id;
      default: return {};
    }
  }

 private:
  QList<TokenRow> _rows;
};

namespace {

// One token's bordered box: label and subtitle, the badge and lock of this device's own
// token (in the primary colour), the bin of every other.
class TokenRowDelegate : public QStyledItemDelegate {
 public:
  TokenRowDelegate(std::function<void(const QModelIndex&)> onBin, QObject* parent)
      : QStyledItemDelegate(parent), _onBin(std::move(onBin)) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), kRowHeight + kRowGap);
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ThemeColors& t = ThemeColors::current();
    const bool current = index.data(SettingsTokenList::CurrentRole).toBool();
    const QRect box = option.rect.adjusted(0, 0, -1, -kRowGap);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool focused = (option.state & QStyle::State_HasFocus) != 0;
    // Focus is shown by width as well as colour, since this device's row has the primary colour
    // already: 2 wide when focused, 1 otherwise.
    p->setPen(QPen(current || focused ? t.primary : t.outline, focused ? 2 : 1));
    p->setBrush(Qt::NoBrush);
    // The half pixel inset puts a 1 wide line on pixel centres, which keeps it sharp under
    // antialiasing.
    p->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const QRect bin = binRect(option.rect);
    const int left = box.left() + 14;
    int right = bin.left() - 8;
    const QFont labelFont = uiFont(14, 700);
    const QFont subFont = uiFont(12.5);
    const QFontMetrics lm(labelFont), sm(subFont);
    // Centres the two text lines as one block, with 2 pixels between label and subtitle.
    const int top = box.top() + (box.height() - lm.height() - 2 - sm.height()) / 2;
    // The badge sits right after the label; a long label gives way to it.
    const QString badgeText = QStringLiteral("This device");
    const QFont badgeFont = uiFont(11, 700);
    const QFontMetrics bm(badgeFont);
    const int badgeWidth = current ? bm.horizontalAdvance(badgeText) + 14 : 0;
    // The badge's width and its 8 pixel gap are taken from the label's room before the label is
    // cut, so the pill still fits before the lock however long the label is.
    if (current) right -= badgeWidth + 8;
    p->setFont(labelFont);
    p->setPen(t.onSurface);
    const QString label = lm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, qMax(0, right - left));
    p->drawText(QRect(left, top, qMax(0, right - left), lm.height()), Qt::AlignLeft | Qt::AlignVCenter, label);
    if (current) {
      // Placed from the width of the cut label, not the full one, so the pill follows the text
      // that is really drawn.
      const QRect pill(left + lm.horizontalAdvance(label) + 8, top + (lm.height() - bm.height() - 4) / 2, badgeWidth,
                       bm.height() + 4);
      p->setPen(Qt::NoPen);
      p->setBrush(withAlpha(t.primary, 0.15));
      p->drawRoundedRect(pill, 9, 9);
      p->setFont(badgeFont);
      p->setPen(t.primary);
      p->drawText(pill, Qt::AlignCenter, badgeText);
    }
    p->setFont(subFont);
    p->setPen(t.muted());
    // The badge takes room on the label's line only, so the subtitle runs up to the bin again.
    const int subRight = bin.left() - 8;
    p->drawText(QRect(left, top + lm.height() + 2, qMax(0, subRight - left), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                sm.elidedText(index.data(SettingsTokenList::SubtitleRole).toString(), Qt::ElideRight, qMax(0, subRight - left)));
    const int iconSize = current ? 18 : 20;
    const QPixmap icon = iconPixmap(current ? AppIcon::key : AppIcon::deleteOutlined, t.muted(), iconSize, p->device()->devicePixelRatioF());
    // The + 1 makes up for QRect::center rounding down on an even width. A bin from x 355 to 390
    // has its centre at 372, so a 20 pixel icon starts at 372 - 10 + 1 = 363 and leaves 8 pixels
    // on both sides.
    p->drawPixmap(QRect(bin.center().x() - iconSize / 2 + 1, bin.center().y() - iconSize / 2 + 1, iconSize, iconSize), icon);
    p->restore();
  }

  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Returning false leaves clicks outside the bin, and other buttons, to the view's normal
    // handling.
    if (mouse->button() != Qt::LeftButton || !binRect(option.rect).contains(mouse->position().toPoint())) return false;
    // This device's row has a lock in the bin's place: a click there is used up but revokes
    // nothing.
    if (!index.data(SettingsTokenList::CurrentRole).toBool()) _onBin(index);
    return true;
  }

 private:
  std::function<void(const QModelIndex&)> _onBin;
};

// The rows at their full height inside the scrolling settings page: the view scrolls
// nothing itself. Delete on a row revokes it.
class TokenListView : public QListView {
 public:
  TokenListView(std::function<void(const QModelIndex&)> onDelete, QWidget* parent)
      : QListView(parent), _onDelete(std::move(onDelete)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // With a fixed vertical policy the layout gives the view exactly its size hint, which is the
    // height of all rows, so there is nothing left for it to scroll.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override {
    // The last row's gap is left out: 3 rows need 3 * 66 - 8 = 190. Without rows the sum would be
    // -8, so it is held at 0.
    const int rows = model() ? model()->rowCount() : 0;
    return QSize(QListView::sizeHint().width(), qMax(0, rows * (kRowHeight + kRowGap) - kRowGap));
  }
  // The width may shrink to nothing, but the height may not, because squeezed rows could not be
  // scrolled to with the scroll bars off.
  QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && currentIndex().isValid()) {
      // The key is accepted on this device's row too, where it does nothing, so that it does not
      // travel on to a parent widget.
      if (!currentIndex().data(SettingsTokenList::CurrentRole).toBool()) _onDelete(currentIndex());
      event->accept();
      return;
    }
    QListView::keyPressEvent(event);
  }
  void wheelEvent(QWheelEvent* event) override { event->ignore(); }  // the page scrolls

 private:
  std::function<void(const QModelIndex&)> _onDelete;
};

}  // namespace

QString SettingsTokenList::labelOf(const Token& token) {
  return token.label.isEmpty() ? QStringLiteral("token") : token.label;
}

// A time that parseInstant cannot give a value for reads as "never used", the same as a token that
// has none.
QString SettingsTokenList::subtitleOf(const Token& token) {
  const auto used = parseInstant(token.lastUsedAt);
  return token.scope + QStringLiteral(" · ") +
         (used ? QStringLiteral("used ") + relativeDate(used->toLocalTime()) : QStringLiteral("never used"));
}

QString SettingsTokenList::moreText(qsizetype hidden) {
  return QStringLiteral("%1 more not shown.").arg(QLocale().toString(qint64(hidden)));
}

SettingsTokenList::SettingsTokenList(SettingsContext* ctx, Kind kind, QWidget* parent)
    : QWidget(parent), _ctx(ctx), _kind(kind) {
  setObjectName(kind == Kind::devices ? QStringLiteral("deviceTokens") : QStringLiteral("agentTokens"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* ring = new BusySpinner(18, 2, this);
  ring->setObjectName(QStringLiteral("tokensLoading"));
  followTheme(ring, [ring] { ring->setColor(ThemeColors::current().primary); });
  auto* ringRow = new QWidget(this);
  auto* ringLayout = new QVBoxLayout(ringRow);
  ringLayout->setContentsMargins(12, 12, 12, 12);
  ringLayout->addWidget(ring, 0, Qt::AlignHCenter);
  _loading = ringRow;
  column->addWidget(_loading);

  _model = new TokenListModel(this);
  // Shared by the bin and the Delete key. An index that no longer names a row is ignored.
  auto revokeAt = [this](const QModelIndex& index) {
    if (const TokenRow* row = _model->row(index)) revoke(*row);
  };
  _view = new TokenListView(revokeAt, this);
  _view->setObjectName(QStringLiteral("tokenRows"));
  _view->setAccessibleName(kind == Kind::devices ? QStringLiteral("Paired devices") : QStringLiteral("Agent tokens"));
  _view->setModel(_model);
  _view->setItemDelegate(new TokenRowDelegate(revokeAt, _view));
  column->addWidget(_view);

  _more = plainLabel(this);
  _more->setObjectName(QStringLiteral("tokensMore"));
  _more->setFont(uiFont(12.5));
  followTheme(_more, [this] { _more->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().muted().name())); });
  column->addWidget(_more);

  _empty = emptyHint(kind == Kind::devices ? QStringLiteral("No paired devices.") : QStringLiteral("No agent tokens yet."),
                     this);
  column->addWidget(_empty);

  connect(ctx->tokens(), &AccessTokensController::changed, this, [this] { refresh(); });
  refresh();
}

// Safe to call repeatedly: visibility is worked out afresh each time, while the rows are replaced
// only if the controller's serial differs from the one shown. During a load the old rows stay in
// the model, merely hidden.
void SettingsTokenList::refresh() {
  const AccessTokensController* tokens = _ctx->tokens();
  const bool loading = tokens->loading();
  _loading->setVisible(loading);
  // The rows are set again only for a new list.
  if (!loading && _shownSerial != tokens->serial()) {
    _shownSerial = tokens->serial();
    const bool devices = _kind == Kind::devices;
    const QList<Token>& shown = devices ? tokens->lists().devices : tokens->lists().agents;
    QList<TokenRow> rows;
    rows.reserve(shown.size());
    for (const Token& token : shown) rows.append(TokenRow{token.id, labelOf(token), subtitleOf(token), token.current});
    _model->setRows(std::move(rows));
    // The view's size hint depends on the row count, so the layout has to be told to ask for it
    // again.
    _view->updateGeometry();
    // The controller's count covers tokens beyond those listed: a count of 230 with 200 listed
    // leaves 30 hidden. The text is emptied when none are, and the visibility test below reads
    // that empty text as "no line".
    const qsizetype hidden = (devices ? tokens->lists().deviceCount : tokens->lists().agentCount) - shown.size();
    _more->setText(hidden > 0 ? moreText(hidden) : QString());
  }
  const int shown = _model->rowCount();
  _view->setVisible(!loading && shown > 0);
  _more->setVisible(!loading && !_more->text().isEmpty());
  _empty->setVisible(!loading && shown == 0);
}

// Callers keep this device's own token out, as token.current is not tested here.
void SettingsTokenList::revoke(const TokenRow& token) {
  // The answer needs the context and the id, not this list, so a confirmed revocation goes through
  // even if the list is gone by then. The id is copied because the row passed in may live in the
  // model, which a refresh can replace while the dialog is open.
  QPointer<SettingsContext> ctx(_ctx);
  const QString id = token.id;
  confirm(this, QStringLiteral("Revoke \"") + token.label + QStringLiteral("\"?"),
          QStringLiteral("Apps or agents using this token will stop working."), QStringLiteral("Revoke"),
          [ctx, id](bool yes) {
            if (yes && ctx) ctx->tokens()->revoke(id);
          });
}
