/*
 * Edits where backups are sent, on a stack of three pages: a spinner, a load error and the form.
 * The controller does the loading and saving and answers by signals, which choose the page, close
 * the screen or give the button back. The last loaded settings are kept whole, and the edited
 * fields are laid over a copy of them whenever a form is needed. The chosen provider is held apart
 * from the widgets and decides which rows are visible and how they are captioned.
 */
#include "app/screens/settings/backup_settings_screen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/screens/settings/data_parts.h"
#include "app/screens/settings/settings_layout.h"
#include "app/state/backup_settings_controller.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/toggle_box.h"

using DataParts::Tone;
using Provider = BackupConfigForm::Provider;

namespace {
// Amazon S3 leaves the switch for the shared return at the end, which also gives a result for a
// value outside the enum.
QString helpText(Provider p) {
  switch (p) {
    case Provider::b2:
      return QStringLiteral("Backblaze B2. Create an application key scoped to your bucket, then enter its Key ID, the "
                            "Application Key, and the bucket name — we handle the rest.");
    case Provider::other:
      return QStringLiteral("Any S3-compatible store (Wasabi, MinIO, Cloudflare R2, …). Enter the endpoint your "
                            "provider gives you.");
    case Provider::s3:
      break;
  }
  return QStringLiteral("Amazon S3. Create a bucket and an IAM key scoped to it.");
}
}  // namespace

BackupSettingsScreen::BackupSettingsScreen(CorvelClient* client, QWidget* parent)
    : SettingsPage(QStringLiteral("Backups"), parent), _backups(new BackupSettingsController(client, this)) {
  // Keeps a copy of the answer, since form() later needs the values that have no widget of their
  // own.
  connect(_backups, &BackupSettingsController::loaded, this, [this](const BackupConfigForm& form) {
    _loaded = form;
    showForm();
  });
  connect(_backups, &BackupSettingsController::loadFailed, this, [this](const QString& message) {
    _loadError->setText(message);
    _stack->setCurrentIndex(1);
  });
  connect(_backups, &BackupSettingsController::saved, this, [this] {
    DataParts::notify(this, QStringLiteral("Backup settings saved"));
    close();
  });
  // Undoes what save() did to the button. The fields are not touched, so the user can try again
  // with what was typed.
  connect(_backups, &BackupSettingsController::saveFailed, this, [this] {
    _saveButton->setEnabled(true);
    _saveButton->setText(QStringLiteral("Save"));
    DataParts::notify(this, QStringLiteral("Could not save backup settings."));
  });
  // Pages are addressed by the order in which they are added: 0 is the spinner, 1 the error, 2 the
  // form. load(), the loadFailed handler and showForm() use these numbers, so a page inserted
  // earlier would shift them.
  _stack = new QStackedWidget;
  auto* loading = new QWidget;
  auto* lcol = new QVBoxLayout(loading);
  lcol->addWidget(new BusySpinner(28, 3, loading), 0, Qt::AlignCenter);
  _stack->addWidget(loading);
  _loadError = DataParts::line(QString(), 13.5, 400, Tone::muted);
  _loadError->setObjectName(QStringLiteral("backupLoadError"));
  _loadError->setAlignment(Qt::AlignCenter);
  _loadError->setContentsMargins(24, 24, 24, 24);
  _stack->addWidget(_loadError);

  _formPage = new QWidget;
  auto* col = new QVBoxLayout(_formPage);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* status = new DataParts::Frame(_formPage, 12);
  status->setFill(Tone::onSurface);
  auto* srow = new QHBoxLayout(status);
  srow->setContentsMargins(0, 0, 0, 0);
  srow->setSpacing(10);
  // Both icons sit in the row from the start and showForm() shows one of them, off first and on
  // second.
  _statusIcons[0] = DataParts::iconLabel(AppIcon::cloudOffOutlined, Tone::muted, 20, status);
  _statusIcons[1] = DataParts::iconLabel(AppIcon::cloudDoneOutlined, Tone::primary, 20, status);
  srow->addWidget(_statusIcons[0]);
  srow->addWidget(_statusIcons[1]);
  _statusText = DataParts::line(QString(), 12.5, 400, Tone::muted, status);
  _statusText->setObjectName(QStringLiteral("backupStatus"));
  srow->addWidget(_statusText, 1);
  col->addWidget(status);
  col->addSpacing(20);
  col->addWidget(SettingsParts::bodyText(
      QStringLiteral("Everything stays on your machine; this also copies it to a bucket you own so you can restore after "
                     "a loss. Use a path-scoped key with write access."),
      _formPage));
  col->addSpacing(20);
  col->addWidget(SettingsParts::sectionLabel(QStringLiteral("PROVIDER"), _formPage));
  col->addSpacing(8);
  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  _providers = new QButtonGroup(this);
  _providers->setExclusive(true);
  const QList<QPair<Provider, QString>> choices = {{Provider::s3, QStringLiteral("Amazon S3")},
                                                   {Provider::b2, QStringLiteral("Backblaze B2")},
                                                   {Provider::other, QStringLiteral("Other")}};
  for (const auto& [p, label] : choices) {
    auto* b = new QPushButton(label, _formPage);
    b->setCheckable(true);
    b->setMinimumHeight(SettingsLayout::kControlHeight);
    b->setCursor(Qt::PointingHandCursor);
    b->setObjectName(QStringLiteral("provider_") + BackupConfigForm::providerName(p));
    // The enum value serves as the button's id. It is turned back into a Provider when clicked,
    // and showProvider() uses it to find the button to check.
    _providers->addButton(b, int(p));
    segments->addWidget(b, 1);
    followTheme(b, [b] {
      const ThemeColors& t = ThemeColors::current();
      b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; "
                                      "padding: 6px; } QPushButton:checked { background: %3; }")
                           .arg(t.onSurface.name(QColor::HexArgb), t.outline.name(QColor::HexArgb),
                                withAlpha(t.primary, 0.22).name(QColor::HexArgb)));
    });
  }
  // idClicked reports clicks by the user and not setChecked(), so checking a button in
  // showProvider() doesn't lead back into selectProvider().
  connect(_providers, &QButtonGroup::idClicked, this, [this](int id) { selectProvider(Provider(id)); });
  col->addLayout(segments);
  col->addSpacing(6);
  _help = DataParts::line(QString(), 12.5, 400, Tone::muted, _formPage);
  _help->setObjectName(QStringLiteral("providerHelp"));
  col->addWidget(_help);
  col->addSpacing(20);

  // One labelled field per row; `label` is set per provider where it changes.
  const auto row = [this, col](const QString& labelText, QLineEdit* edit, QLabel** label) {
    auto* w = new QWidget(_formPage);
    auto* r = new QVBoxLayout(w);
    r->setContentsMargins(0, 0, 0, 14);
    r->setSpacing(4);
    QLabel* l = DataParts::line(labelText, 12, 600, Tone::muted, w);
    r->addWidget(l);
    edit->setParent(w);
    r->addWidget(edit);
    col->addWidget(w);
    if (label) *label = l;
    return w;
  };
  _bucket = field(QStringLiteral("bucketField"), _formPage);
  row(QStringLiteral("Bucket"), _bucket, &_bucketLabel);
  _region = field(QStringLiteral("regionField"), _formPage);
  _region->setPlaceholderText(QStringLiteral("us-east-1"));
  // Kept because this row is hidden for Backblaze B2; the bucket row above is shown for all
  // providers, so its return value is dropped.
  _regionRow = row(QStringLiteral("Region"), _region, nullptr);
  _endpoint = field(QStringLiteral("endpointField"), _formPage);
  _endpoint->setPlaceholderText(QStringLiteral("https://…"));
  _endpointRow = row(QStringLiteral("Endpoint (S3 URL)"), _endpoint, nullptr);
  _path = field(QStringLiteral("pathField"), _formPage);
  _path->setPlaceholderText(QStringLiteral("corvel"));
  row(QStringLiteral("Path prefix (optional)"), _path, nullptr);
  _accessKey = field(QStringLiteral("accessKeyField"), _formPage);
  row(QStringLiteral("Access key ID"), _accessKey, &_keyLabel);
  _secret = field(QStringLiteral("secretField"), _formPage);
  _secret->setEchoMode(QLineEdit::Password);
  row(QStringLiteral("Secret access key"), _secret, &_secretLabel);
  // A row of its own, outside the field helper, so that the switch and its two lines of text can
  // be hidden as one.
  _pathStyleRow = new QWidget(_formPage);
  auto* psr = new QHBoxLayout(_pathStyleRow);
  psr->setContentsMargins(0, 0, 0, 0);
  auto* pst = new QVBoxLayout;
  pst->addWidget(DataParts::line(QStringLiteral("Force path-style URLs"), 14, 500, Tone::onSurface, _pathStyleRow));
  pst->addWidget(
      DataParts::line(QStringLiteral("Needed by some S3-compatible providers"), 12.5, 400, Tone::muted, _pathStyleRow));
  psr->addLayout(pst, 1);
  _pathStyle = new ToggleBox(ToggleBox::Kind::checkBox, QString(), _pathStyleRow);
  _pathStyle->setObjectName(QStringLiteral("pathStyleSwitch"));
  _pathStyle->setAccessibleName(QStringLiteral("Force path-style URLs"));
  psr->addWidget(_pathStyle);
  col->addWidget(_pathStyleRow);
  col->addSpacing(16);
  _saveButton = DataParts::button(QStringLiteral("Save"), DataParts::Look::filled, std::nullopt, _formPage);
  _saveButton->setObjectName(QStringLiteral("saveButton"));
  connect(_saveButton, &QPushButton::clicked, this, &BackupSettingsScreen::save);
  col->addWidget(_saveButton, 0, Qt::AlignRight);
  col->addStretch(1);
  _stack->addWidget(_formPage);
  setBody(_stack);
  // Comes last: the signals are connected and the pages exist by now, so an answer finds
  // everything it touches.
  load();
}

// Makes a bare text field that restyles itself with the theme. The hints ask on-screen keyboards
// not to capitalise or predict, which would spoil bucket names, addresses and keys.
QLineEdit* BackupSettingsScreen::field(const QString& objectName, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(objectName);
  e->setMinimumHeight(SettingsLayout::kControlHeight);
  e->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  followTheme(e, [e] {
    const ThemeColors& t = ThemeColors::current();
    // The first call fills %1 and %2 with colours, the second puts the radius into the remaining
    // %3.
    e->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; border: 1px solid %2;"
                                    " border-radius: %3px; padding: 4px 8px; }")
                         .arg(t.onSurface.name(QColor::HexArgb), t.outline.name(QColor::HexArgb))
                         .arg(int(t.radius)));
  });
  return e;
}

// Returns to the spinner page before asking; the loaded or loadFailed signal then moves on to page
// 2 or 1.
void BackupSettingsScreen::load() {
  _stack->setCurrentIndex(0);
  _backups->load();
}

// Copies the loaded settings into the widgets and turns to the form page at the end, once
// everything on it is filled in.
void BackupSettingsScreen::showForm() {
  const BackupConfigForm& f = _loaded;
  _endpoint->setText(f.endpoint);
  _region->setText(f.region);
  _bucket->setText(f.bucket);
  _path->setText(f.path);
  _accessKey->setText(f.accessKeyId);
  _pathStyle->setChecked(f.forcePathStyle);
  // The secret itself isn't put into the field; the hint merely tells that one is stored and that
  // a blank field keeps it.
  _secret->setPlaceholderText(f.hasSecret ? QStringLiteral("Saved — leave blank to keep") : QString());
  _statusIcons[0]->setVisible(!f.enabled);
  _statusIcons[1]->setVisible(f.enabled);
  _statusText->setText(f.enabled ? QStringLiteral("Backups are on. Your notes, attachments, and database stream to your bucket.")
                                 : QStringLiteral("Backups are off. Fill in your bucket below to turn them on."));
  // Assigned directly and not through selectProvider(), which would run the form's switching rule
  // and could replace the endpoint and path style just loaded.
  _provider = f.provider;
  showProvider();
  _stack->setCurrentIndex(2);
}

// Adapts the page to _provider without changing any field's content. Amazon S3 shows the region,
// Backblaze B2 neither region nor endpoint, and Other shows region, endpoint and path style. A
// hidden row keeps its text, and form() still reads it.
void BackupSettingsScreen::showProvider() {
  const bool b2 = _provider == Provider::b2, other = _provider == Provider::other;
  // Needed when the provider comes from a load and not from a click. The group is exclusive, so
  // checking this button unchecks the previous one.
  if (QAbstractButton* b = _providers->button(int(_provider))) b->setChecked(true);
  _help->setText(helpText(_provider));
  _bucketLabel->setText(b2 ? QStringLiteral("Bucket name") : QStringLiteral("Bucket"));
  _keyLabel->setText(b2 ? QStringLiteral("Key ID") : QStringLiteral("Access key ID"));
  _secretLabel->setText(b2 ? QStringLiteral("Application key") : QStringLiteral("Secret access key"));
  _regionRow->setVisible(!b2);
  _endpointRow->setVisible(other);
  _pathStyleRow->setVisible(other);
}

// Starts from the loaded settings so that values without a widget, such as hasSecret and enabled,
// are carried along unchanged. An untouched secret field yields an empty secret, with hasSecret
// still telling that one is stored.
BackupConfigForm BackupSettingsScreen::form() const {
  BackupConfigForm f = _loaded;
  f.provider = _provider;
  f.endpoint = _endpoint->text();
  f.region = _region->text();
  f.bucket = _bucket->text();
  f.path = _path->text();
  f.accessKeyId = _accessKey->text();
  f.secret = _secret->text();
  f.forcePathStyle = _pathStyle->isChecked();
  return f;
}

// Applies the form's own switching rule to a copy that includes unsaved edits, then takes back the
// endpoint and path style. The bucket, region, path and key fields are not rewritten, so what was
// typed there survives the switch.
void BackupSettingsScreen::selectProvider(Provider provider) {
  BackupConfigForm f = form();
  f.selectProvider(provider);
  // Changed only after form() has been read, so the rule above starts from the provider being
  // left; showProvider() below then needs the new one.
  _provider = provider;
  _endpoint->setText(f.endpoint);
  _pathStyle->setChecked(f.forcePathStyle);
  showProvider();
}

// Ignores a call while a save is running. The outcome comes by signal: success closes the screen,
// failure restores the button.
void BackupSettingsScreen::save() {
  if (_backups->saving()) return;
  // The button is changed before the request goes out, so that a failure reported at once would
  // still leave it enabled.
  _saveButton->setEnabled(false);
  _saveButton->setText(QStringLiteral("Saving…"));
  _backups->save(form());
}
