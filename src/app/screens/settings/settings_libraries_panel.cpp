/*
 * Shows the libraries known to this device as rows, each with a radio to switch to it and a button
 * to remove it, above actions to pair or claim another. The list, the current id and the busy flag
 * come from the context and its library controller; the panel itself keeps only a snapshot of what
 * it last drew. Signals from both lead to a refresh, which rebuilds the rows when that snapshot
 * differs. Clicks go the other way: a queued call looks the library up again by id, then asks the
 * controller to switch or, after a confirmation, to remove.
 */
#include "app/screens/settings/settings_libraries_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/settings/settings_context.h"
#include "app/state/library_list_controller.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/screen_routes.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

using namespace SettingsParts;

// The context must not be null, as its signals are connected and its libraries read right here.
// The pairing callback may be empty; the button then does nothing.
SettingsLibrariesPanel::SettingsLibrariesPanel(SettingsContext* ctx, std::function<void()> scanToPair, QWidget* parent)
    : QWidget(parent), _ctx(ctx), _scanToPair(std::move(scanToPair)) {
  setObjectName(QStringLiteral("librariesPanel"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(subLabel(QStringLiteral("Libraries on this device"), this));
  col->addWidget(gap(6));
  col->addWidget(bodyText(QStringLiteral("Pair or claim another Corvel without losing this one. Switch back any time. "
                                         "Remove forgets it on this device only."),
                          this));
  col->addWidget(gap(8));
  _rows = new QVBoxLayout;
  _rows->setContentsMargins(0, 0, 0, 0);
  _rows->setSpacing(0);
  col->addLayout(_rows);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  auto* pair = button(QStringLiteral("Pair another"), ButtonKind::text, AppIcon::qrCode, false, this);
  pair->setObjectName(QStringLiteral("pairAnotherButton"));
  connect(pair, &QPushButton::clicked, this, [this] {
    if (_scanToPair) _scanToPair();
  });
  actions->addWidget(pair);
  auto* claim = button(QStringLiteral("Claim a code"), ButtonKind::text, AppIcon::inboxOutlined, false, this);
  claim->setObjectName(QStringLiteral("claimCodeButton"));
  connect(claim, &QPushButton::clicked, this, [this] {
    // The callback holds the context through a QPointer, so a claim that finishes after the
    // context is gone does nothing.
    QWidget* page = ScreenRoutes::current().claim(_ctx->client(), [ctx = QPointer<SettingsContext>(_ctx)] {
      if (ctx) ctx->configChanged();
    });
    // Once it has closed, the list is read again, claimed or not.
    connect(page, &QObject::destroyed, this, [this] { refresh(); });
    _ctx->push(page);
  });
  actions->addWidget(claim);
  actions->addStretch(1);
  col->addLayout(actions);

  connect(ctx, &SettingsContext::changed, this, [this] { refresh(); });
  connect(ctx->libraries(), &LibraryListController::listChanged, this, [this] { refresh(); });
  connect(ctx->libraries(), &LibraryListController::moved, this, [this] { refresh(); });
  // The first fill has to come after the rows' layout exists. No signal is needed for it, since
  // the snapshot starts empty and so differs from any list built in refresh.
  refresh();
}

// Compares all that the rows display or depend on with the last snapshot, and rebuilds every row
// on a difference. Two libraries give eight strings: current id, busy mark, two colours, then an
// id and a label for each. Renaming one changes a single string and redraws the list; a status
// message changes none and leaves the widgets alone.
void SettingsLibrariesPanel::refresh() {
  const QString current = _ctx->libraries()->currentId();
  const bool busy = _ctx->libraryBusy();
  const ThemeColors& t = ThemeColors::current();
  // The context says "changed" for every status line; rows rebuilt under the pointer
  // would swallow a click whose press landed on the old ones.
  QStringList shown{current, busy ? QStringLiteral("busy") : QString(), t.onSurface.name(), t.muted().name()};
  const QList<CorvelLibrary> libraries = _ctx->libraries()->libraries();
  for (const CorvelLibrary& lib : libraries) shown << lib.id() << lib.label();
  if (shown == _shown) return;
  _shown = shown;
  // Taking an item out of the layout leaves its widget alive, so the two are freed separately. The
  // widget goes through deleteLater because events for it may still be under way.
  while (QLayoutItem* item = _rows->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  for (const CorvelLibrary& lib : libraries) {
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("library_") + lib.id());
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(8);
    auto* radio = new QRadioButton(row);
    radio->setObjectName(QStringLiteral("libraryRadio"));
    radio->setChecked(lib.id() == current);
    radio->setEnabled(!busy);
    // The checked state follows the current library alone, so Qt's own exclusivity is switched off
    // and the click handler below restores the mark.
    radio->setAutoExclusive(false);
    radio->setAccessibleName(lib.label());
    line->addWidget(radio, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = plainLabel(lib.label(), row);
    title->setObjectName(QStringLiteral("libraryLabel"));
    title->setFont(uiFont(14, 500));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(t.onSurface.name()));
    auto* sub = plainLabel(lib.id(), row);
    sub->setFont(uiFont(11));
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(t.muted().name()));
    texts->addWidget(title);
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("removeLibrary"));
    remove->setIcon(makeIcon(AppIcon::removeCircle, t.muted(), 20));
    remove->setIconSize(QSize(20, 20));
    remove->setAutoRaise(true);
    remove->setToolTip(QStringLiteral("Remove from this device"));
    remove->setAccessibleName(QStringLiteral("Remove from this device"));
    remove->setEnabled(!busy);
    remove->setCursor(Qt::PointingHandCursor);
    line->addWidget(remove);
    // The rows outlive changes they do not show (a new token): a click acts on the library as it is now.
    const QString id = lib.id();
    // Can be fixed when the row is built, because the current id is part of the snapshot and a
    // refresh that finds another one replaces the rows.
    const bool isCurrent = id == current;
    connect(radio, &QRadioButton::clicked, this, [this, id, isCurrent, radio] {
      // The click has already toggled the button. This puts the mark back, so it moves only when a
      // refresh finds that the current library has changed.
      radio->setChecked(isCurrent);
      if (isCurrent) return;
      // Queued so that the click is fully handled before a switch can cause the rows, this radio
      // among them, to be replaced. If the id has left the list by then, nothing happens.
      QMetaObject::invokeMethod(
          this, [this, id] { if (const auto known = library(id)) switchLibrary(*known); }, Qt::QueuedConnection);
    });
    connect(remove, &QToolButton::clicked, this, [this, id] {
      QMetaObject::invokeMethod(
          this, [this, id] { if (const auto known = library(id)) removeLibrary(*known); }, Qt::QueuedConnection);
    });
    _rows->addWidget(row);
  }
}

// Returns a copy of the entry as the controller holds it now, or nullopt once the id is no longer
// listed.
std::optional<CorvelLibrary> SettingsLibrariesPanel::library(const QString& id) const {
  for (const CorvelLibrary& lib : _ctx->libraries()->libraries())
    if (lib.id() == id) return lib;
  return std::nullopt;
}

void SettingsLibrariesPanel::switchLibrary(const CorvelLibrary& library) {
  // The disabled radios are not enough: work may begin between the click and the queued call.
  if (_ctx->libraryBusy()) return;
  _ctx->libraries()->switchTo(library);
}

int SettingsLibrariesPanel::unsyncedEdits(const CorvelLibrary& library) {
  return LibraryListController::unsyncedEdits(library);
}

void SettingsLibrariesPanel::removeLibrary(const CorvelLibrary& library) {
  if (_ctx->libraryBusy()) return;
  QString text = QStringLiteral(
      "This only forgets the library on this device. Notes stay on the server. The local cache and the pairing token "
      "for this device are deleted.");
  // What the server has not received yet would go with the copy.
  const int unsynced = unsyncedEdits(library);
  // With 0 the warning is left out, 1 takes the singular sentence, and 3 gives "3 edits on this
  // device have not reached the server yet".
  if (unsynced > 0)
    text += unsynced == 1 ? QStringLiteral("\n\n1 edit on this device has not reached the server yet and will be lost.")
                          : QStringLiteral("\n\n%1 edits on this device have not reached the server yet and will be lost.")
                                .arg(unsynced);
  QPointer<SettingsLibrariesPanel> self(this);
  confirm(this, QStringLiteral("Remove ") + library.label() + QStringLiteral("?"), text, QStringLiteral("Remove"),
          [self, library](bool yes) {
            // The answer can come after the panel is gone or other library work has begun, so both
            // are checked again, the panel before its context is read. The library was captured by
            // value and does not depend on the rows.
            if (!yes || !self || self->_ctx->libraryBusy()) return;
            self->_ctx->libraries()->remove(library);
          });
}
