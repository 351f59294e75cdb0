#include "app/screens/settings/connect_agent_screen.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/api/unauthorized.h"
#include "app/screens/settings/settings_token_list.h"
#include "app/state/notice.h"
#include "app/util/agent_links.h"
#include "app/widgets/copy_field.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"
#include "platform/stand_ins.h"
#include "platform/url_launcher.h"

using namespace SettingsParts;

namespace {

// A box with a border (pending requests tinted, the agent tiles plain).
class AgentTileBox : public QWidget {
 public:
  AgentTileBox(bool tinted, QWidget* parent) : QWidget(parent), _tinted(tinted) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeColors& t = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Qt::transparent;
    if (_tinted) fill = withAlpha(t.secondaryContainer.isValid() ? t.secondaryContainer : t.secondary, 0.4);
    p.setBrush(fill);
    p.setPen(QPen(_tinted ? t.primary : t.outline, 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

 private:
  bool _tinted;
};

QLabel* agentMuted(const QString& text, double size, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  l->setWordWrap(true);
  l->setFont(uiFont(size));
  l->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().muted().name()));
  return l;
}

QString recordId(const Json& record) { return SettingsTokenList::textOf(record, "id"); }

bool codeClaimed(const Json& code) {
  const auto it = code.find("claimed_at");
  return it != code.end() && !it->is_null();
}

struct ChatAssistant {
  const char* name;
  const char* host;
  const char* path;
};
constexpr ChatAssistant kChatAssistants[] = {
    {"Grok", "grok.com", "/connectors"},
    {"Claude", "claude.ai", "/settings/connectors"},
    {"ChatGPT", "chatgpt.com", "/"},
};

}  // namespace

ConnectAgentScreen::ConnectAgentScreen(CorvelClient* client, QWidget* parent)
    : SettingsPage(QStringLiteral("Connect an agent"), parent), _client(client) {
  setObjectName(QStringLiteral("connectAgentScreen"));
  _poll.setInterval(kPollMs);
  connect(&_poll, &QTimer::timeout, this, [this] { loadPending(); });
  build();
}

ConnectAgentScreen::~ConnectAgentScreen() = default;

void ConnectAgentScreen::showEvent(QShowEvent* event) {
  SettingsPage::showEvent(event);
  if (!_started) {
    _started = true;
    loadCodes();
  }
  loadPending();
  _poll.start();
}

void ConnectAgentScreen::hideEvent(QHideEvent* event) {
  SettingsPage::hideEvent(event);
  // Nobody sees the requests while another page covers this one.
  _poll.stop();
}

void ConnectAgentScreen::notice(const QString& text) {
  if (NoticeArea* area = NoticeArea::of(this)) area->showNotice(Notice::plain(text));
}

void ConnectAgentScreen::loadPending() {
  if (!_client) return;
  QPointer<ConnectAgentScreen> self(this);
  _client->listPendingAgents()
      .then(this,
            [self](const JsonList& list) {
              if (!self || list == self->_pending) return;
              self->_pending = list;
              self->rebuild();
            })
      .onFailed(this, [] {});
}

void ConnectAgentScreen::loadCodes() {
  if (!_client) return;
  QPointer<ConnectAgentScreen> self(this);
  _client->listConnectCodes()
      .then(this,
            [self](const JsonList& list) {
              if (!self) return;
              self->_links.clear();
              for (const Json& code : list)
                if (!codeClaimed(code)) self->_links.push_back(code);
              self->rebuild();
            })
      .onFailed(this, [] {});
}

void ConnectAgentScreen::mintLink() {
  if (!_client || _minting) return;
  _minting = true;
  rebuild();
  QPointer<ConnectAgentScreen> self(this);
  CorvelClient* client = _client;
  client->createConnectCode()
      .then(client,
            [self, client](const Json& answer) {
              if (!self) {
                // Minted for a page that has gone: nobody can hand the link on, so it goes.
                const QString id = recordId(answer);
                if (!id.isEmpty()) client->revokeConnectCode(id).onFailed([] {});
                return;
              }
              self->_lastLink = answer;
              const QString url = SettingsTokenList::textOf(answer, "url");
              if (!url.isEmpty()) QGuiApplication::clipboard()->setText(url);
              self->_minting = false;
              self->rebuild();
              self->loadCodes();
              self->notice(QStringLiteral("One-time link copied. It expires in 1 hour."));
            })
      .onFailed(this,
                [self](const Unauthorized&) {
                  self->_minting = false;
                  self->rebuild();
                  self->notice(QStringLiteral("This device is not signed in. Settings → Hosting & Sync → Pair "
                                              "another, then paste a pairing link."));
                })
      .onFailed(this,
                [self](const ApiException& e) {
                  self->_minting = false;
                  self->rebuild();
                  self->notice(e.status() == 403 ? QStringLiteral("This connection cannot create agent links. Pair "
                                                                  "again with a full-access device.")
                                                 : e.message());
                })
      .onFailed(this, [self] {
        self->_minting = false;
        self->rebuild();
        self->notice(QStringLiteral("Could not create a link. Try pairing this device again."));
      });
}

void ConnectAgentScreen::revokeLink(const QString& id) {
  if (_client) _client->revokeConnectCode(id).onFailed([] {});
  JsonList kept;
  for (const Json& code : _links)
    if (recordId(code) != id) kept.push_back(code);
  _links = kept;
  if (_lastLink && recordId(*_lastLink) == id) _lastLink.reset();
  rebuild();
}

void ConnectAgentScreen::approve(const QString& id) {
  if (!_client || _approving.contains(id)) return;
  _approving.insert(id);
  rebuild();
  QPointer<ConnectAgentScreen> self(this);
  auto done = [self, id](const QString& message) {
    self->_approving.remove(id);
    self->rebuild();
    self->notice(message);
  };
  _client->approveAgent(id)
      .then(this,
            [self, id, done] {
              JsonList kept;
              for (const Json& p : self->_pending)
                if (recordId(p) != id) kept.push_back(p);
              self->_pending = kept;
              done(QStringLiteral("Approved — the agent is connecting."));
            })
      .onFailed(this,
                [done](const Unauthorized&) {
                  done(QStringLiteral(
                      "This device is not signed in. Pair again from Settings → Hosting & Sync → Pair another."));
                })
      .onFailed(this, [done](const ApiException& e) { done(e.message()); })
      .onFailed(this, [done] { done(QStringLiteral("Could not approve. Try pairing this device again.")); });
}

void ConnectAgentScreen::deny(const QString& id) {
  JsonList kept;
  for (const Json& p : _pending)
    if (recordId(p) != id) kept.push_back(p);
  _pending = kept;
  rebuild();
  if (_client) _client->denyAgent(id).onFailed([] {});
}

void ConnectAgentScreen::launch(const QString& uri, const QString& message, const QString& copy) {
  if (!copy.isEmpty()) QGuiApplication::clipboard()->setText(copy);
  bool opened = false;
  try {
    opened = StandIns::urlLauncher().open(QUrl(uri));
  } catch (...) {
    opened = false;
  }
  notice(opened ? message : QStringLiteral("Could not open that app."));
}

void ConnectAgentScreen::rebuild() {
  if (_rebuildQueued) return;
  _rebuildQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        _rebuildQueued = false;
        build();
      },
      Qt::QueuedConnection);
}

void ConnectAgentScreen::build() {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  const ThemeColors& t = ThemeColors::current();
  const QString base = _client ? _client->baseUrl() : QString();
  const QString mcp = AgentLinks::mcpEndpoint(base);

  if (!_pending.empty()) {
    col->addWidget(sectionLabel(QStringLiteral("WAITING FOR YOUR APPROVAL"), body));
    col->addWidget(gap(8));
    for (const Json& p : _pending) {
      const QString id = recordId(p);
      const bool busy = _approving.contains(id);
      auto* box = new AgentTileBox(true, body);
      box->setObjectName(QStringLiteral("pendingTile"));
      auto* v = new QVBoxLayout(box);
      v->setContentsMargins(14, 12, 12, 10);
      QString name = ApiJson::stringMember(p, "client_name");
      if (name.isEmpty()) name = QStringLiteral("An app");
      auto* title = plainLabel(name + QStringLiteral(" wants access"), box);
      title->setObjectName(QStringLiteral("pendingTitle"));
      title->setFont(uiFont(14, 700));
      title->setStyleSheet(QStringLiteral("color: %1;").arg(t.onSurface.name()));
      v->addWidget(title);
      auto* code = agentMuted(QStringLiteral("Code ") + ApiJson::stringMember(p, "code"), 12.5, box);
      code->setObjectName(QStringLiteral("pendingCode"));
      v->addWidget(code);
      auto* row = new QHBoxLayout;
      row->addStretch(1);
      auto* denyButton = button(QStringLiteral("Deny"), ButtonKind::text, std::nullopt, false, box);
      denyButton->setObjectName(QStringLiteral("denyButton"));
      denyButton->setEnabled(!busy);
      connect(denyButton, &QPushButton::clicked, this, [this, id] { deny(id); });
      row->addWidget(denyButton);
      auto* approveButton = button(QStringLiteral("Approve"), ButtonKind::filled, std::nullopt, false, box);
      approveButton->setObjectName(QStringLiteral("approveButton"));
      approveButton->setMinimumWidth(96);
      connect(approveButton, &QPushButton::clicked, this, [this, id] { approve(id); });
      row->addWidget(approveButton);
      v->addLayout(row);
      approveButton->setBusy(busy);
      col->addWidget(box);
      col->addWidget(gap(8));
    }
    col->addWidget(gap(12));
  }
  col->addWidget(bodyText(QStringLiteral("Give an AI agent access to your library. Connector apps ask, then you approve "
                                         "above. Or copy a one-time link and hand it to any agent that can fetch a URL. "
                                         "Revoke anytime in AI agents."),
                          body));
  col->addWidget(gap(14));
  auto urlCard = [&](const QString& caption, const QString& value, const QString& copied, const QString& name) {
    auto* card = new CopyField(caption, value, true, body);
    card->setObjectName(name);
    card->setCopiedMessage(copied);
    card->setMaxLines(3);
    col->addWidget(card);
    col->addWidget(gap(10));
  };
  urlCard(QStringLiteral("CONNECTION URL"), mcp, QStringLiteral("Connection URL copied"), QStringLiteral("connectionUrl"));
  urlCard(QStringLiteral("AGENT INTRO"), AgentLinks::agentIntroUrl(base), QStringLiteral("Intro URL copied"),
          QStringLiteral("agentIntroUrl"));
  col->addWidget(gap(10));
  col->addWidget(sectionLabel(QStringLiteral("HAND THIS TO ANY AGENT"), body));
  col->addWidget(gap(6));
  col->addWidget(bodyText(QStringLiteral("Creates a one-hour link. The agent fetches it, claims a key, and connects. You "
                                         "do not paste a long-lived token."),
                          body));
  col->addWidget(gap(10));
  auto* mint = button(_minting ? QStringLiteral("Creating…") : QStringLiteral("Create one-time link"), ButtonKind::filled,
                      AppIcon::link, false, body);
  mint->setObjectName(QStringLiteral("mintLinkButton"));
  connect(mint, &QPushButton::clicked, this, [this] { mintLink(); });
  col->addWidget(mint, 0, Qt::AlignLeft);
  mint->setBusy(_minting);
  col->addWidget(gap(10));
  if (_lastLink)
    urlCard(QStringLiteral("ONE-TIME LINK (SHOWN ONCE)"), SettingsTokenList::textOf(*_lastLink, "url"),
            QStringLiteral("One-time link copied"), QStringLiteral("oneTimeLink"));
  for (const Json& code : _links) {
    const QString id = recordId(code);
    auto* row = new QWidget(body);
    row->setObjectName(QStringLiteral("linkRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    const QString expires = SettingsTokenList::textOf(code, "expires_at");
    auto* label = plainLabel(expires.isEmpty() ? QStringLiteral("Unused link") : QStringLiteral("Expires ") + expires, row);
    label->setObjectName(QStringLiteral("linkExpiry"));
    label->setFont(uiFont(13));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(t.onSurface.name()));
    h->addWidget(label, 1);
    auto* revoke = button(QStringLiteral("Revoke"), ButtonKind::text, std::nullopt, false, row);
    revoke->setObjectName(QStringLiteral("revokeLinkButton"));
    connect(revoke, &QPushButton::clicked, this, [this, id] { revokeLink(id); });
    h->addWidget(revoke);
    col->addWidget(row);
  }
  auto tile = [&](AppIcon icon, const QString& title, const QString& subtitle, std::function<void()> action) {
    QWidget* w = dataTile(icon, title, subtitle, std::move(action), body, AppIcon::openInNew);
    w->setObjectName(QStringLiteral("agentTile_") + title);
    col->addWidget(w);
    col->addWidget(gap(8));
  };
  col->addWidget(gap(16));
  col->addWidget(sectionLabel(QStringLiteral("ONE CLICK"), body));
  col->addWidget(gap(8));
  tile(AppIcon::code, QStringLiteral("Cursor"), QStringLiteral("Opens Cursor with Corvel pre-filled"),
       [this, mcp] { launch(AgentLinks::cursorInstallLink(mcp), QStringLiteral("Opening Cursor…")); });
  tile(AppIcon::code, QStringLiteral("VS Code"), QStringLiteral("Opens VS Code with Corvel pre-filled"),
       [this, mcp] { launch(AgentLinks::vscodeInstallLink(mcp), QStringLiteral("Opening VS Code…")); });
  col->addWidget(gap(8));
  col->addWidget(sectionLabel(QStringLiteral("CHAT ASSISTANTS"), body));
  col->addWidget(gap(6));
  col->addWidget(bodyText(QStringLiteral("These open the connector page; paste the URL into New Connector › Custom, then "
                                         "approve here in the app."),
                          body));
  col->addWidget(gap(8));
  for (const ChatAssistant& a : kChatAssistants) {
    const QString host = QString::fromLatin1(a.host);
    const QString page = QStringLiteral("https://") + host + QString::fromLatin1(a.path);
    tile(AppIcon::smartToy, QString::fromLatin1(a.name), QStringLiteral("Copy URL & open ") + host, [this, page, mcp] {
      launch(page, QStringLiteral("URL copied — choose New Connector › Custom and paste"), mcp);
    });
  }
  col->addWidget(bodyText(QStringLiteral("ChatGPT: add the server in developer mode (Settings › Apps & Connectors); write "
                                         "access needs Business/Enterprise (Plus/Pro is read-only)."),
                          body));
  col->addWidget(gap(16));
  col->addWidget(sectionLabel(QStringLiteral("GEMINI CLI"), body));
  col->addWidget(gap(6));
  col->addWidget(bodyText(QStringLiteral("The consumer Gemini app can't add MCP servers; the Gemini CLI can. Mint a token "
                                         "in Settings › AI agents, replace <token>, and add this to "
                                         "~/.gemini/settings.json:"),
                          body));
  col->addWidget(gap(8));
  auto* snippet = new CopyField(QStringLiteral("GEMINI CLI CONFIG"), AgentLinks::geminiSnippet(mcp), true, body);
  snippet->setObjectName(QStringLiteral("geminiSnippet"));
  snippet->setMaxLines(0);
  snippet->setCopiedMessage(QStringLiteral("Copied to clipboard"));
  col->addWidget(snippet);
  col->addStretch(1);
  // Where the user has scrolled to stays.
  QScrollBar* bar = scrollArea()->verticalScrollBar();
  const int at = bar->value();
  setBody(body);
  QMetaObject::invokeMethod(bar, [bar, at] { bar->setValue(at); }, Qt::QueuedConnection);
}
