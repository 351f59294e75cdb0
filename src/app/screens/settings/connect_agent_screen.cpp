/*
 * Shows everything needed to let an AI agent reach the library, drawn afresh from the controller's
 * state whenever that state changes. Buttons call the controller, its changed signal queues a
 * rebuild, and build replaces the whole body, so the widgets hold no state of their own that must
 * survive. Pending requests are polled only between showEvent and hideEvent. Links to editors and
 * chat sites go through launch, which also handles the clipboard and the notice.
 */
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
    // Themes without a container colour fall back to the secondary one; at 0.4 opacity the page
    // behind still shows through.
    if (_tinted) fill = withAlpha(t.secondaryContainer.isValid() ? t.secondaryContainer : t.secondary, 0.4);
    p.setBrush(fill);
    p.setPen(QPen(_tinted ? t.primary : t.outline, 1));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }

 private:
  bool _tinted;
};

// The colour is read once, when the label is made, so a label takes on new theme colours only when
// build creates it again.
QLabel* agentMuted(const QString& text, double size, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  l->setWordWrap(true);
  l->setFont(uiFont(size));
  l->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().muted().name()));
  return l;
}

// The host is kept apart from the path because the tile's subtitle shows it alone, while the
// address joins both.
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

// The signals are connected before the first build, and the timer is only set up here; nothing is
// requested from the controller until the page is shown.
ConnectAgentScreen::ConnectAgentScreen(CorvelClient* client, QWidget* parent)
    : SettingsPage(QStringLiteral("Connect an agent"), parent), _agents(new AgentConnectionController(client, this)) {
  setObjectName(QStringLiteral("connectAgentScreen"));
  _poll.setInterval(kPollMs);
  connect(&_poll, &QTimer::timeout, _agents, &AgentConnectionController::loadPending);
  connect(_agents, &AgentConnectionController::changed, this, [this] { rebuild(); });
  connect(_agents, &AgentConnectionController::notice, this, [this](const QString& text) { notice(text); });
  // A new link goes straight to the clipboard, so the user can paste it without pressing the copy
  // button on its card. An empty address is skipped, which leaves the clipboard's present content
  // alone.
  connect(_agents, &AgentConnectionController::linkMinted, this, [](const AgentLink& link) {
    if (!link.url.isEmpty()) QGuiApplication::clipboard()->setText(link.url);
  });
  build();
}

ConnectAgentScreen::~ConnectAgentScreen() = default;

// The one-time links are requested on the first show only, while pending requests are asked for on
// every show. That direct call matters because the timer first fires a full interval later, so the
// list would otherwise be up to 3 seconds behind at the default setting.
void ConnectAgentScreen::showEvent(QShowEvent* event) {
  SettingsPage::showEvent(event);
  if (!_started) {
    _started = true;
    _agents->loadCodes();
  }
  _agents->loadPending();
  _poll.start();
}

void ConnectAgentScreen::hideEvent(QHideEvent* event) {
  SettingsPage::hideEvent(event);
  // Nobody sees the requests while another page covers this one.
  _poll.stop();
}

// Does nothing when no notice area is found for this page, so callers need not check.
void ConnectAgentScreen::notice(const QString& text) {
  if (NoticeArea* area = NoticeArea::of(this)) area->showNotice(Notice::plain(text));
}

// The text is copied before the launch, so it is on the clipboard by the time the other app or
// page comes up, and it stays there even if opening fails. An empty `copy` leaves the clipboard
// untouched.
void ConnectAgentScreen::launch(const QString& uri, const QString& message, const QString& copy) {
  if (!copy.isEmpty()) QGuiApplication::clipboard()->setText(copy);
  bool opened = false;
  // An exception from the launcher counts as a plain failure, so the user gets the same notice as
  // for a false result.
  try {
    opened = StandIns::urlLauncher().open(QUrl(uri));
  } catch (...) {
    opened = false;
  }
  notice(opened ? message : QStringLiteral("Could not open that app."));
}

// Several changes in one turn of the event loop lead to a single build: the first queues it and
// sets the flag, and the rest return early. The queued call reads the controller's state when it
// runs, so it picks up the later changes too.
void ConnectAgentScreen::rebuild() {
  if (_rebuildQueued) return;
  _rebuildQueued = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before building, so a change signalled during build queues another pass instead
        // of being lost.
        _rebuildQueued = false;
        build();
      },
      Qt::QueuedConnection);
}

// Makes a complete new body from the controller's present state and swaps it in at the end. The
// sections are added from top to bottom, so the order of the code is the order on the page.
void ConnectAgentScreen::build() {
  auto* body = new QWidget;
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  const ThemeColors& t = ThemeColors::current();
  const QString base = _agents->baseUrl();
  const QString mcp = AgentLinks::mcpEndpoint(base);

  if (!_agents->pending().empty()) {
    col->addWidget(sectionLabel(QStringLiteral("WAITING FOR YOUR APPROVAL"), body));
    col->addWidget(gap(8));
    for (const PendingAgent& p : _agents->pending()) {
      // The id is copied because the click handlers run later, when the list that `p` refers to
      // may have been replaced by a newer poll.
      const QString id = p.id;
      // While an approval is under way, "Deny" is disabled and "Approve" shows as busy, so the two
      // answers cannot be sent against each other from this tile.
      const bool busy = _agents->approving(id);
      auto* box = new AgentTileBox(true, body);
      box->setObjectName(QStringLiteral("pendingTile"));
      auto* v = new QVBoxLayout(box);
      v->setContentsMargins(14, 12, 12, 10);
      const QString name = p.clientName.isEmpty() ? QStringLiteral("An app") : p.clientName;
      auto* title = plainLabel(name + QStringLiteral(" wants access"), box);
      title->setObjectName(QStringLiteral("pendingTitle"));
      title->setFont(uiFont(14, 700));
      title->setStyleSheet(QStringLiteral("color: %1;").arg(t.onSurface.name()));
      v->addWidget(title);
      auto* code = agentMuted(QStringLiteral("Code ") + p.code, 12.5, box);
      code->setObjectName(QStringLiteral("pendingCode"));
      v->addWidget(code);
      auto* row = new QHBoxLayout;
      row->addStretch(1);
      auto* denyButton = button(QStringLiteral("Deny"), ButtonKind::text, std::nullopt, false, box);
      denyButton->setObjectName(QStringLiteral("denyButton"));
      denyButton->setEnabled(!busy);
      connect(denyButton, &QPushButton::clicked, _agents, [this, id] { _agents->deny(id); });
      row->addWidget(denyButton);
      auto* approveButton = button(QStringLiteral("Approve"), ButtonKind::filled, std::nullopt, false, box);
      approveButton->setObjectName(QStringLiteral("approveButton"));
      approveButton->setMinimumWidth(96);
      connect(approveButton, &QPushButton::clicked, _agents, [this, id] { _agents->approve(id); });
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
  // Captures by reference, which is fine only because it is called within build and never stored;
  // the click handlers below capture by value instead.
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
  // The busy look comes from the controller, not from the click, so it survives the rebuilds that
  // happen while a link is being created.
  const bool minting = _agents->minting();
  auto* mint = button(minting ? QStringLiteral("Creating…") : QStringLiteral("Create one-time link"), ButtonKind::filled,
                      AppIcon::link, false, body);
  mint->setObjectName(QStringLiteral("mintLinkButton"));
  connect(mint, &QPushButton::clicked, _agents, &AgentConnectionController::mintLink);
  col->addWidget(mint, 0, Qt::AlignLeft);
  mint->setBusy(minting);
  col->addWidget(gap(10));
  // The full address is shown only for the link the controller holds as its last one; the rows
  // below carry just an expiry and a "Revoke" button.
  if (const std::optional<AgentLink>& last = _agents->lastLink())
    urlCard(QStringLiteral("ONE-TIME LINK (SHOWN ONCE)"), last->url,
            QStringLiteral("One-time link copied"), QStringLiteral("oneTimeLink"));
  // Each row copies its link's id, as the pending tiles do, so "Revoke" still names the right link
  // after the list changes.
  for (const AgentLink& code : _agents->links()) {
    const QString id = code.id;
    auto* row = new QWidget(body);
    row->setObjectName(QStringLiteral("linkRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    const QString& expires = code.expiresAt;
    auto* label = plainLabel(expires.isEmpty() ? QStringLiteral("Unused link") : QStringLiteral("Expires ") + expires, row);
    label->setObjectName(QStringLiteral("linkExpiry"));
    label->setFont(uiFont(13));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(t.onSurface.name()));
    h->addWidget(label, 1);
    auto* revoke = button(QStringLiteral("Revoke"), ButtonKind::text, std::nullopt, false, row);
    revoke->setObjectName(QStringLiteral("revokeLinkButton"));
    connect(revoke, &QPushButton::clicked, _agents, [this, id] { _agents->revokeLink(id); });
    h->addWidget(revoke);
    col->addWidget(row);
  }
  // The object name is built from the title, for example "agentTile_Cursor", so titles must differ
  // for the tiles to be told apart.
  auto tile = [&](AppIcon icon, const QString& title, const QString& subtitle, std::function<void()> action) {
    QWidget* w = dataTile(icon, title, subtitle, std::move(action), body, AppIcon::openInNew);
    w->setObjectName(QStringLiteral("agentTile_") + title);
    col->addWidget(w);
    col->addWidget(gap(8));
  };
  col->addWidget(gap(16));
  col->addWidget(sectionLabel(QStringLiteral("ONE CLICK"), body));
  col->addWidget(gap(8));
  // `mcp` is captured by value because the tile is clicked long after build has returned and its
  // locals are gone.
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
    // Unlike the editor links, these pages are not given the endpoint in their address, so it is
    // passed as the text to copy and the user pastes it.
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
  // Read before setBody, since putting in a new body can move or reset the bar.
  const int at = bar->value();
  setBody(body);
  // Queued so that the new body can be laid out first: a scroll bar limits its value to its
  // current range, and a range not yet grown would cut the position short. With the bar as
  // context, the call is dropped if the bar is destroyed.
  QMetaObject::invokeMethod(bar, [bar, at] { bar->setValue(at); }, Qt::QueuedConnection);
}
