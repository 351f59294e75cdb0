#include "app/screens/settings/settings_token_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/api/corvel_client.h"
#include "app/screens/settings/settings_context.h"
#include "app/screens/settings/settings_parts.h"
#include "app/util/time_utils.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

using namespace SettingsParts;

namespace {

// The bordered box of one token: the primary colour for this device's own.
class TokenBox : public QWidget {
 public:
  TokenBox(bool current, QWidget* parent) : QWidget(parent), _current(current) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeColors& t = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(_current ? t.primary : t.outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

 private:
  bool _current;
};

bool isDeviceToken(const Json& token) { return SettingsTokenList::textOf(token, "kind") == QLatin1String("device"); }

bool isCurrentToken(const Json& token) {
  const auto it = token.find("current");
  return it != token.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

QString SettingsTokenList::textOf(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  if (it == object.end()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  if (it->is_number_integer()) return QString::number(it->get<qint64>());
  if (it->is_number()) return QString::fromStdString(it->dump());
  return {};
}

QString SettingsTokenList::labelOf(const Json& token) {
  const QString label = ApiJson::stringMember(token, "label");
  return label.isEmpty() ? QStringLiteral("token") : label;
}

QString SettingsTokenList::subtitleOf(const Json& token) {
  const auto used = parseInstant(ApiJson::stringMember(token, "last_used_at"));
  return ApiJson::stringMember(token, "scope") + QStringLiteral(" · ") +
         (used ? QStringLiteral("used ") + relativeDate(used->toLocalTime()) : QStringLiteral("never used"));
}

SettingsTokenList::SettingsTokenList(SettingsContext* ctx, Kind kind, QWidget* parent)
    : QWidget(parent), _ctx(ctx), _kind(kind) {
  setObjectName(kind == Kind::devices ? QStringLiteral("deviceTokens") : QStringLiteral("agentTokens"));
  _rows = new QVBoxLayout(this);
  _rows->setContentsMargins(0, 0, 0, 0);
  _rows->setSpacing(8);
  connect(ctx, &SettingsContext::changed, this, [this] { refresh(); });
  refresh();
}

void SettingsTokenList::refresh() {
  while (QLayoutItem* item = _rows->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const ThemeColors& t = ThemeColors::current();
  if (_ctx->loadingTokens()) {
    auto* ring = new BusySpinner(18, 2, this);
    ring->setObjectName(QStringLiteral("tokensLoading"));
    ring->setColor(t.primary);
    _rows->addWidget(ring, 0, Qt::AlignHCenter);
    _rows->setContentsMargins(12, 12, 12, 12);
    return;
  }
  _rows->setContentsMargins(0, 0, 0, 0);
  int shown = 0;
  for (const Json& token : _ctx->tokens()) {
    if (isDeviceToken(token) != (_kind == Kind::devices)) continue;
    ++shown;
    const bool current = isCurrentToken(token);
    auto* box = new TokenBox(current, this);
    box->setObjectName(QStringLiteral("tokenTile"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 8, 8, 8);
    row->setSpacing(8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    auto* title = new QLabel(labelOf(token), box);
    title->setObjectName(QStringLiteral("tokenLabel"));
    title->setFont(uiFont(14, 700));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(t.onSurface.name()));
    head->addWidget(title, 1);
    if (current) head->addWidget(badge(QStringLiteral("This device"), box));
    texts->addLayout(head);
    auto* sub = new QLabel(subtitleOf(token), box);
    sub->setObjectName(QStringLiteral("tokenSubtitle"));
    sub->setFont(uiFont(12.5));
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(t.muted().name()));
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    if (current) {
      auto* lock = new QLabel(box);
      lock->setObjectName(QStringLiteral("tokenLock"));
      lock->setPixmap(iconPixmap(AppIcon::key, t.muted(), 18, devicePixelRatioF()));
      lock->setToolTip(QStringLiteral("You're signed in with this token"));
      row->addWidget(lock);
    } else {
      auto* bin = new QToolButton(box);
      bin->setObjectName(QStringLiteral("revokeToken"));
      bin->setIcon(makeIcon(AppIcon::deleteOutlined, t.muted(), 20));
      bin->setAutoRaise(true);
      bin->setToolTip(QStringLiteral("Revoke"));
      bin->setAccessibleName(QStringLiteral("Revoke"));
      bin->setCursor(Qt::PointingHandCursor);
      connect(bin, &QToolButton::clicked, this, [this, token] { revoke(token); });
      row->addWidget(bin);
    }
    _rows->addWidget(box);
  }
  if (shown == 0)
    _rows->addWidget(emptyHint(_kind == Kind::devices ? QStringLiteral("No paired devices.")
                                                      : QStringLiteral("No agent tokens yet."),
                               this));
}

void SettingsTokenList::revoke(const Json& token) {
  QPointer<SettingsContext> ctx(_ctx);
  const QString id = textOf(token, "id");
  confirm(this, QStringLiteral("Revoke \"") + labelOf(token) + QStringLiteral("\"?"),
          QStringLiteral("Apps or agents using this token will stop working."), QStringLiteral("Revoke"),
          [ctx, id](bool yes) {
            if (!yes || !ctx || !ctx->client()) return;
            ctx->client()
                ->revokeToken(id)
                .then(ctx.data(), [ctx] { ctx->loadTokens(); })
                .onFailed(ctx.data(), [ctx] { ctx->showSnack(QStringLiteral("Could not revoke the token.")); });
          });
}
