/*
 * Lays out the agent part of the settings: a button to the connect page, the endpoint to copy, and
 * the token list with a way to make a new token. A new token passes through three steps:
 * createToken asks for label and scope in a dialog, create hands them to the context's token
 * controller, and showAgentCreated shows the outcome in a second dialog. The context supplies the
 * base URL, the client and the controller, and is used from later callbacks, so it has to outlive
 * the section.
 */
#include "app/screens/settings/settings_agents_section.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/settings/connect_agent_screen.h"
#include "app/screens/settings/settings_context.h"
#include "app/screens/settings/settings_token_list.h"
#include "app/state/access_tokens_controller.h"
#include "app/widgets/copy_field.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"

using namespace SettingsParts;

SettingsAgentsSection::SettingsAgentsSection(SettingsContext* ctx, QWidget* parent) : QWidget(parent), _ctx(ctx) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bodyText(QStringLiteral("Give an AI agent (Grok, Claude, Cursor, …) access to read and write your "
                                            "library. Connecting one mints its own key automatically; revoke it here "
                                            "anytime."),
                             this));
  column->addWidget(gap(12));
  auto* connectButton = button(QStringLiteral("Connect an agent"), ButtonKind::tonal, AppIcon::bolt, true, this);
  connectButton->setObjectName(QStringLiteral("connectAgentButton"));
  // The client is asked for at the click, not when the section is built, so the new page gets the
  // one the context holds at that time.
  connect(connectButton, &QPushButton::clicked, this, [this] { _ctx->push(new ConnectAgentScreen(_ctx->client())); });
  column->addWidget(connectButton);
  column->addWidget(gap(12));
  auto* endpoint = new CopyField(QStringLiteral("MCP endpoint"), mcpUrl(), false, this);
  endpoint->setObjectName(QStringLiteral("mcpEndpoint"));
  column->addWidget(endpoint);
  // The field holds a finished text, so it is worked out again after a connection is saved. With
  // the field as context, the connection ends when the field goes.
  connect(ctx, &SettingsContext::connectionSaved, endpoint, [this, endpoint] { endpoint->setValue(mcpUrl()); });
  column->addWidget(gap(18));
  auto* head = new QHBoxLayout;
  head->addWidget(sectionLabel(QStringLiteral("TOKENS"), this), 1, Qt::AlignVCenter);
  auto* add = button(QStringLiteral("New"), ButtonKind::text, AppIcon::add, false, this);
  add->setObjectName(QStringLiteral("newTokenButton"));
  connect(add, &QPushButton::clicked, this, [this] { createToken(); });
  head->addWidget(add);
  column->addLayout(head);
  column->addWidget(gap(6));
  column->addWidget(new SettingsTokenList(ctx, SettingsTokenList::Kind::agents, this));
}

QString SettingsAgentsSection::mcpUrl() const {
  // The two parts are simply joined, so the base URL must come without a trailing slash, or the
  // address would hold two in a row.
  return _ctx->baseUrl() + QStringLiteral("/mcp");
}

void SettingsAgentsSection::createToken() {
  auto* card = new DialogCard(QStringLiteral("New agent token"));
  card->setObjectName(QStringLiteral("newTokenDialog"));
  auto* label = new QLineEdit(card);
  label->setObjectName(QStringLiteral("tokenLabelField"));
  label->setPlaceholderText(QStringLiteral("Label (e.g. Claude, my laptop)"));
  label->setAccessibleName(QStringLiteral("Label (e.g. Claude, my laptop)"));
  label->setMinimumWidth(300);
  card->content()->addWidget(label);
  card->content()->addSpacing(14);
  auto* scope = new QComboBox(card);
  scope->setObjectName(QStringLiteral("tokenScopeField"));
  // The second argument is the value passed on as the scope. The first item added to an empty box
  // becomes the current one, so full access is the default.
  scope->addItem(QStringLiteral("Full access"), QStringLiteral("write"));
  scope->addItem(QStringLiteral("Read only"), QStringLiteral("read"));
  card->content()->addWidget(scope);
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  cancel->setObjectName(QStringLiteral("cancelButton"));
  QPushButton* ok = card->addButton(QStringLiteral("Create"), true);
  ok->setObjectName(QStringLiteral("confirmButton"));
  // Guarded pointers, because the callbacks run later, when the section or the inputs may already
  // be deleted.
  QPointer<SettingsAgentsSection> self(this);
  QPointer<QLineEdit> field(label);
  QPointer<QComboBox> scopes(scope);
  // The field and the choice are read as the dialog closes, before the card goes.
  auto chosen = std::make_shared<std::pair<QString, QString>>();
  // Create finishes with 1; Cancel finishes with nullopt, which becomes 0 here and makes no token.
  ModalLayer* layer = DialogCard::open(this, card, [self, chosen](std::optional<int> result) {
    if (self && result.value_or(0) == 1) self->create(chosen->first, chosen->second);
  });
  // Both values are stored before finish, since the closing callback takes them from chosen and
  // could otherwise find empty strings. A label of blanks is trimmed to an empty one and passed on
  // as such. A scope that cannot be read becomes write.
  auto accept = [layer, field, scopes, chosen] {
    chosen->first = field ? field->text().trimmed() : QString();
    const QString s = scopes ? scopes->currentData().toString() : QString();
    chosen->second = s.isEmpty() ? QStringLiteral("write") : s;
    layer->finish(1);
  };
  connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(std::nullopt); });
  connect(ok, &QPushButton::clicked, layer, accept);
  connect(label, &QLineEdit::returnPressed, layer, accept);
  label->setFocus();
}

void SettingsAgentsSection::create(const QString& label, const QString& scope) {
  // The second dialog opens from the callback, because there is no token to show until the
  // controller hands it over.
  _ctx->tokens()->create(label, scope, this, [this](const NewToken& made) { showAgentCreated(made); });
}

void SettingsAgentsSection::showAgentCreated(const NewToken& made) {
  const QString& token = made.token;
  // The address that came with the token wins; when it is empty, the one built from the base URL
  // is shown.
  const QString endpoint = made.mcpUrl.isEmpty() ? mcpUrl() : made.mcpUrl;
  auto* card = new DialogCard(QStringLiteral("Agent token created"));
  card->setObjectName(QStringLiteral("agentCreatedDialog"));
  card->setMinimumWidth(440);
  card->addText(QStringLiteral("Point your agent at this MCP endpoint and send the token as a Bearer credential. The "
                               "token is shown only once."),
                360);
  card->content()->addSpacing(16);
  auto* url = new CopyField(QStringLiteral("MCP URL"), endpoint, false, card);
  url->setObjectName(QStringLiteral("createdMcpUrl"));
  url->keepWhole();
  card->content()->addWidget(url);
  card->content()->addSpacing(12);
  auto* value = new CopyField(QStringLiteral("Token"), token, true, card);
  value->setObjectName(QStringLiteral("createdToken"));
  value->keepWhole();
  card->content()->addWidget(value);
  QPushButton* done = card->addButton(QStringLiteral("Done"), true);
  done->setObjectName(QStringLiteral("doneButton"));
  // The secret lives only in this card: once it closes, it is gone.
  ModalLayer* layer = DialogCard::open(this, card, [](std::optional<int>) {});
  connect(done, &QPushButton::clicked, layer, [layer] { layer->finish(1); });
}
