#include "app/screens/settings/sharing_toggle.h"

#include <QCheckBox>
#include <QPointer>
#include <QVBoxLayout>

#include "app/api/corvel_client.h"
#include "app/screens/settings/settings_pref_row.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/toggle_box.h"

SharingToggle::SharingToggle(CorvelClient* client, QWidget* parent) : QWidget(parent), _client(client) {
  setObjectName(QStringLiteral("sharingToggle"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  _switch = new ToggleBox(ToggleBox::Kind::toggleSwitch);
  _switch->setObjectName(QStringLiteral("sharingSwitch"));
  column->addWidget(new SettingsPrefRow(
      QStringLiteral("Sharing & collaboration"),
      QStringLiteral("Allow edit links so people can open and co-edit your shared notes live in a browser, no account "
                     "needed. Read-only links always work."),
      _switch, false, this));
  // The click asks for the change; the switch moves only when the server took it.
  connect(_switch, &QCheckBox::clicked, this, [this](bool checked) {
    showState();
    set(checked);
  });
  showState();
}

void SharingToggle::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!_loadStarted) load();
}

void SharingToggle::load() {
  _loadStarted = true;
  if (!_client || !_client->isConfigured()) {
    _value = false;
    showState();
    return;
  }
  QPointer<SharingToggle> self(this);
  _client->getSharingEnabled().then(this, [self](QFuture<bool> f) {
    if (!self) return;
    bool value = false;
    try {
      value = f.result();
    } catch (...) {
      value = false;
    }
    // A change made meanwhile is the newer word.
    if (!self->_busy && !self->_value) self->_value = value;
    self->showState();
  });
}

void SharingToggle::set(bool enabled) {
  if (_busy) return;
  _busy = true;
  showState();
  auto failed = [this] {
    _busy = false;
    if (NoticeArea* area = NoticeArea::of(this)) area->showNotice(Notice::plain(QStringLiteral("Could not update sharing.")));
    showState();
  };
  if (!_client) return failed();
  _client->setSharingEnabled(enabled).then(this, [this, enabled, failed](QFuture<void> f) {
    try {
      f.waitForFinished();
    } catch (...) {
      return failed();
    }
    _busy = false;
    _value = enabled;
    showState();
  });
}

void SharingToggle::showState() {
  _switch->setChecked(_value.value_or(false));
  // Without a connection the switch still answers, and says why the change failed.
  _switch->setEnabled(_value.has_value() && !_busy);
}
