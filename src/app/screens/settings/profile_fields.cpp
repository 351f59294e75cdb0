/*
 * Shows a form of four profile texts and keeps it in step with a controller that loads and saves
 * them. The constructor builds two stacked pages, a spinner and the form, wires the controller's
 * signals and starts the first load. The buttons call load or save, which hand over to the
 * controller; its changed signal then brings refresh, which redraws from the controller's state.
 * The loaded texts arrive by a separate signal, so a mere change of state does not overwrite what
 * the user has typed.
 */
#include "app/screens/settings/profile_fields.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/screens/settings/site_form_field.h"
#include "app/state/agent_profile_controller.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/themed_button.h"
#include "app/widgets/ui_font.h"

ProfileFields::ProfileFields(CorvelClient* client, QWidget* parent)
    : QWidget(parent), _profile(new AgentProfileController(client, this)) {
  setObjectName(QStringLiteral("profileFields"));
  _stack = new QStackedLayout(this);

  // This page is added first and the form second, so they are indexes 0 and 1 of the stack;
  // refresh picks the page by those numbers.
  auto* waiting = new QWidget(this);
  auto* waitingBox = new QVBoxLayout(waiting);
  waitingBox->setContentsMargins(16, 16, 16, 16);
  _spinner = new BusySpinner(20, 2, waiting);
  waitingBox->addWidget(_spinner, 0, Qt::AlignCenter);
  _stack->addWidget(waiting);

  auto* form = new QWidget(this);
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(SettingsParts::bodyText(
      QStringLiteral("A short profile every connected AI agent reads before working in your library: who you are, what "
                     "you are focused on, and how you like things done. Private; never shown on your public site."),
      form));
  column->addWidget(SettingsParts::gap(12, form));
  _role = new SiteFormField(QStringLiteral("Role"), QStringLiteral("Founder and engineer at Acme"), 1, form);
  _role->setObjectName(QStringLiteral("profileRole"));
  _focus = new SiteFormField(QStringLiteral("Focus areas"), QStringLiteral("Product development, client work"), 1, form);
  _focus->setObjectName(QStringLiteral("profileFocus"));
  _projects = new SiteFormField(QStringLiteral("Current projects"), QStringLiteral("What you are actively working on"), 2, form);
  _projects->setObjectName(QStringLiteral("profileProjects"));
  _preferences = new SiteFormField(QStringLiteral("Working preferences"),
                                   QStringLiteral("e.g. file client notes under clients/<name>, keep summaries short"), 2, form);
  _preferences->setObjectName(QStringLiteral("profilePreferences"));
  for (SiteFormField* field : {_role, _focus, _projects, _preferences}) {
    column->addWidget(field);
    column->addWidget(SettingsParts::gap(10, form));
  }

  // The error and its Retry button belong to the form page, so a failed load is shown under the
  // fields and not on the waiting page.
  _errorLabel = plainLabel(form);
  _errorLabel->setObjectName(QStringLiteral("profileLoadError"));
  _errorLabel->setWordWrap(true);
  _errorLabel->setFont(uiFont(12.5));
  _retry = new ThemedButton(QStringLiteral("Retry"), ThemedButton::Kind::text, form);
  _retry->setObjectName(QStringLiteral("profileRetry"));
  auto* errorRow = new QHBoxLayout;
  errorRow->setSpacing(8);
  errorRow->addWidget(_errorLabel, 1);
  errorRow->addWidget(_retry, 0, Qt::AlignVCenter);
  column->addLayout(errorRow);

  _save = new ThemedButton(QStringLiteral("Save"), ThemedButton::Kind::filled, form);
  _save->setObjectName(QStringLiteral("profileSave"));
  column->addWidget(_save, 0, Qt::AlignLeft);
  _statusLabel = plainLabel(form);
  _statusLabel->setObjectName(QStringLiteral("profileStatus"));
  _statusLabel->setWordWrap(true);
  _statusLabel->setFont(uiFont(12.5));
  column->addWidget(SettingsParts::gap(6, form));
  column->addWidget(_statusLabel);
  _stack->addWidget(form);

  // The style sheets are built again from the current theme when it changes. HexArgb writes the
  // alpha as well, so a translucent colour keeps its transparency.
  followTheme(this, [this] {
    const ThemeColors& t = ThemeColors::current();
    _spinner->setColor(t.primary);
    _statusLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.muted().name(QColor::HexArgb)));
    _errorLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.error.name(QColor::HexArgb)));
  });
  connect(_save, &QPushButton::clicked, this, &ProfileFields::save);
  connect(_retry, &QPushButton::clicked, this, &ProfileFields::load);
  connect(_profile, &AgentProfileController::changed, this, &ProfileFields::refresh);
  // Puts the texts the controller received into the fields in place of whatever stands there, so a
  // load after an edit drops the edit.
  connect(_profile, &AgentProfileController::profileLoaded, this, [this](const AgentProfile& profile) {
    _role->setText(profile.role);
    _focus->setText(profile.focus);
    _projects->setText(profile.projects);
    _preferences->setText(profile.preferences);
  });
  // Comes after the connections, so that what the controller signals during this call already
  // reaches refresh and the fields.
  load();
}

bool ProfileFields::isLoading() const { return _profile->loading(); }
bool ProfileFields::isSaving() const { return _profile->saving(); }
QString ProfileFields::statusText() const { return _profile->status(); }
QString ProfileFields::loadError() const { return _profile->loadError(); }

void ProfileFields::load() { _profile->load(); }

void ProfileFields::save() {
  // The members are filled by position, so the order here has to match the order in AgentProfile:
  // role, focus, projects, preferences. The texts are read at this moment; what is typed while the
  // save runs is not part of it.
  _profile->save(AgentProfile{_role->text(), _focus->text(), _projects->text(), _preferences->text()});
}

void ProfileFields::refresh() {
  const AgentProfileController& p = *_profile;
  _stack->setCurrentIndex(p.loading() ? 0 : 1);
  const bool failed = !p.loadError().isEmpty();
  // The fields depend on loaded alone, so they stay open during a save, while the Save button is
  // also switched off by saving to keep a second click from starting another.
  for (SiteFormField* field : {_role, _focus, _projects, _preferences}) field->setEnabled(p.loaded());
  _errorLabel->setText(p.loadError());
  _errorLabel->setVisible(failed);
  _retry->setVisible(failed);
  _save->setLabel(p.saving() ? QStringLiteral("Saving…") : QStringLiteral("Save"));
  _save->setEnabled(p.loaded() && !p.saving());
  _statusLabel->setText(p.status());
  _statusLabel->setVisible(!p.status().isEmpty());
}
