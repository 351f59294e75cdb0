/*
 * Puts one settings page together as a single column: a site screen for the identity part, the
 * profile fields, a second site screen for address and domains, and the inbox email block. The
 * inbox widgets are created once, and refreshEmail then copies the context's state into them, at
 * the end of construction and on each change the context signals. Regenerate asks for confirmation
 * and hands the request to the server controller; nothing is written to the field at that point,
 * as refreshEmail reads the address from the context.
 */
#include "app/screens/settings/settings_site_section.h"

#include <QPointer>
#include <QVBoxLayout>

#include "app/screens/settings/profile_fields.h"
#include "app/screens/settings/settings_context.h"
#include "app/screens/settings/site_settings_screen.h"
#include "app/state/server_info_controller.h"
#include "app/widgets/copy_field.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/themed_button.h"

SettingsSiteSection::SettingsSiteSection(SettingsContext* ctx, QWidget* parent) : QWidget(parent), _ctx(ctx) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  CorvelClient* client = ctx->client();
  column->addWidget(new SiteSettingsScreen(client, SiteSection::identity, this));
  column->addWidget(SettingsParts::gap(20, this));
  column->addWidget(SettingsParts::sectionLabel(QStringLiteral("ABOUT YOU (FOR AGENTS)"), this));
  column->addWidget(SettingsParts::gap(10, this));
  column->addWidget(new ProfileFields(client, this));
  column->addWidget(SettingsParts::gap(8, this));
  column->addWidget(new SiteSettingsScreen(client, SiteSection::addressAndDomains, this));
  column->addWidget(buildEmailSection());
  // Connected after buildEmailSection, because refreshEmail uses _inbox, _inboxField and
  // _regenerate without checking them for null.
  connect(ctx, &SettingsContext::changed, this, &SettingsSiteSection::refreshEmail);
  refreshEmail();
}

QWidget* SettingsSiteSection::buildEmailSection() {
  _inbox = new QWidget(this);
  _inbox->setObjectName(QStringLiteral("inboxArea"));
  auto* column = new QVBoxLayout(_inbox);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(SettingsParts::gap(28, _inbox));
  column->addWidget(SettingsParts::sectionLabel(QStringLiteral("INBOX EMAIL"), _inbox));
  column->addWidget(SettingsParts::gap(8, _inbox));
  column->addWidget(SettingsParts::bodyText(
      QStringLiteral("Anything emailed to this address lands in your Inbox as a note, attachments included. It is "
                     "unguessable, so keep it private and only share it where you want mail. Regenerate to shake off spam."),
      _inbox));
  column->addWidget(SettingsParts::gap(12, _inbox));
  _inboxField = new CopyField(QStringLiteral("Your inbox address"), _ctx->inboxAddress(), true, _inbox);
  column->addWidget(_inboxField);
  column->addWidget(SettingsParts::gap(10, _inbox));
  _regenerate = new ThemedButton(QStringLiteral("Regenerate"), ThemedButton::Kind::outlined, _inbox);
  _regenerate->setObjectName(QStringLiteral("inboxRegenerate"));
  _regenerate->setAppIcon(AppIcon::renew, 16);
  column->addWidget(_regenerate, 0, Qt::AlignLeft);
  connect(_regenerate, &QPushButton::clicked, this, &SettingsSiteSection::regenerateEmail);
  return _inbox;
}

void SettingsSiteSection::refreshEmail() {
  _inbox->setVisible(_ctx->hasInbox());
  // The field is written only when the address differs, so a context change about something else
  // leaves it untouched.
  if (_inboxField->value() != _ctx->inboxAddress()) _inboxField->setValue(_ctx->inboxAddress());
  _regenerate->setBusy(regenerating());
}

bool SettingsSiteSection::regenerating() const { return _ctx->server()->regeneratingInbox(); }

void SettingsSiteSection::regenerateEmail() {
  // A request already running turns a further one away before the dialog opens.
  if (regenerating()) return;
  // The answer can arrive after this widget is destroyed, so the callback holds a guarded pointer
  // and tests it before reaching _ctx.
  QPointer<SettingsSiteSection> self(this);
  SettingsParts::confirm(this, QStringLiteral("Regenerate inbox address?"),
              QStringLiteral("Your current address stops working immediately. Anyone who has the old one will no "
                             "longer reach your Inbox. Use this if it starts getting spam."),
              QStringLiteral("Regenerate"), [self](bool yes) {
                if (!self || !yes) return;
                self->_ctx->server()->regenerateInbox();
              });
}
