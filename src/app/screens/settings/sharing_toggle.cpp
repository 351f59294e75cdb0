/*
 * Shows a server-side setting as a switch that follows the controller's value and not the user's
 * click. The first showEvent starts the load, a click sends the wanted value, and showState
 * redraws the switch whenever the controller signals a change. A failed change is reported as a
 * notice if a NoticeArea is found.
 */
#include "app/screens/settings/sharing_toggle.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include "app/screens/settings/settings_pref_row.h"
#include "app/state/sharing_switch_controller.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/toggle_box.h"

SharingToggle::SharingToggle(CorvelClient* client, QWidget* parent) : QWidget(parent), _sharing(new SharingSwitchController(client, this)) {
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
    // Qt has flipped the switch before clicked arrives, so it is first put back to the known
    // value; checked still carries what the user wants.
    showState();
    _sharing->set(checked);
  });
  connect(_sharing, &SharingSwitchController::changed, this, &SharingToggle::showState);
  connect(_sharing, &SharingSwitchController::setFailed, this, [this] {
    if (NoticeArea* area = NoticeArea::of(this)) area->showNotice(Notice::plain(QStringLiteral("Could not update sharing.")));
  });
  showState();
}

std::optional<bool> SharingToggle::value() const { return _sharing->value(); }

bool SharingToggle::busy() const { return _sharing->busy(); }

void SharingToggle::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // showEvent comes again each time the page returns, but one load is enough.
  if (_loadStarted) return;
  _loadStarted = true;
  _sharing->load();
}

void SharingToggle::showState() {
  // An unknown value shows as off and disabled. setChecked does not emit clicked, so this cannot
  // send a change.
  _switch->setChecked(_sharing->value().value_or(false));
  // Without a connection the switch still answers, and says why the change failed.
  _switch->setEnabled(_sharing->value().has_value() && !_sharing->busy());
}
