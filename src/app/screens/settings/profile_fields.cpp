#include "app/screens/settings/profile_fields.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/api/unauthorized.h"
#include "app/screens/settings/site_form_field.h"
#include "app/util/json_text.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/themed_button.h"
#include "app/widgets/ui_font.h"

namespace {

const char* const kProfileKeys[] = {"role", "focus", "projects", "preferences"};

QString profileText(const Json& record, const char* key) {
  if (!record.is_object() || !record.contains(key)) return QString();
  return jsonText(record[key]).value_or(QString());
}

}  // namespace

ProfileFields::ProfileFields(CorvelClient* client, QWidget* parent) : QWidget(parent), _client(client) {
  setObjectName(QStringLiteral("profileFields"));
  _stack = new QStackedLayout(this);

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

  followTheme(this, [this] {
    const ThemeColors& t = ThemeColors::current();
    _spinner->setColor(t.primary);
    _statusLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.muted().name(QColor::HexArgb)));
    _errorLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.error.name(QColor::HexArgb)));
  });
  connect(_save, &QPushButton::clicked, this, &ProfileFields::save);
  connect(_retry, &QPushButton::clicked, this, &ProfileFields::load);
  load();
}

void ProfileFields::load() {
  _loading = true;
  _loadError.clear();
  refresh();
  if (!_client) {
    _loading = false;
    _loadError = QStringLiteral("Could not load your profile.");
    refresh();
    return;
  }
  QPointer<ProfileFields> self(this);
  _client->getProfile().then(this, [self](QFuture<Json> f) {
    if (!self) return;
    try {
      const Json record = f.result();
      SiteFormField* fields[] = {self->_role, self->_focus, self->_projects, self->_preferences};
      for (int i = 0; i < 4; ++i) fields[i]->setText(profileText(record, kProfileKeys[i]));
      self->_loaded = true;
    } catch (const Unauthorized&) {
      self->_loadError = QStringLiteral("Unauthorized — this token cannot read the profile.");
    } catch (const ApiException& e) {
      self->_loadError = e.message();
    } catch (...) {
      self->_loadError = QStringLiteral("Could not load your profile.");
    }
    if (!self->_loaded && self->_loadError.isEmpty()) self->_loadError = QStringLiteral("Could not load your profile.");
    self->_loading = false;
    self->refresh();
  });
}

void ProfileFields::save() {
  // Without the server's profile the form's text would replace it unseen.
  if (_saving || _loading || !_loaded || !_client) return;
  _saving = true;
  _status.clear();
  refresh();
  Json record = Json::object();
  const SiteFormField* fields[] = {_role, _focus, _projects, _preferences};
  for (int i = 0; i < 4; ++i) record[kProfileKeys[i]] = fields[i]->text().trimmed().toStdString();
  QPointer<ProfileFields> self(this);
  _client->setProfile(record).then(this, [self](QFuture<void> f) {
    if (!self) return;
    try {
      f.waitForFinished();
      self->_status = QStringLiteral("Saved. Agents see this on their next connection.");
    } catch (...) {
      self->_status = QStringLiteral("Could not save. Check your daemon connection.");
    }
    self->_saving = false;
    self->refresh();
  });
}

void ProfileFields::refresh() {
  _stack->setCurrentIndex(_loading ? 0 : 1);
  const bool failed = !_loadError.isEmpty();
  for (SiteFormField* field : {_role, _focus, _projects, _preferences}) field->setEnabled(_loaded);
  _errorLabel->setText(_loadError);
  _errorLabel->setVisible(failed);
  _retry->setVisible(failed);
  _save->setLabel(_saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
  _save->setEnabled(_loaded && !_saving);
  _statusLabel->setText(_status);
  _statusLabel->setVisible(!_status.isEmpty());
}
