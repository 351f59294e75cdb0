/*
 * Builds the brand header with the version line and, below it, the rows of preferences. Two
 * helpers bind a control to an observable preference in both directions: a user's action calls the
 * setter, and a change of the preference updates the control, without the one setting off the
 * other. The version line is fed separately, from the context, and is rewritten on each of its
 * changed() signals. Header and rows are built once in the constructor; later signals only change
 * what they display.
 */
#include "app/screens/settings/settings_general_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/screens/settings/settings_context.h"
#include "app/screens/settings/settings_pref_row.h"
#include "app/screens/settings/sharing_toggle.h"
#include "app/screens/settings/theme_gallery.h"
#include "app/services/app_prefs.h"
#include "app/services/media_links.h"
#include "app/state/app_appearance.h"
#include "app/util/app_info.h"
#include "app/util/assets.h"
#include "app/util/note_row_text.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/toggle_box.h"
#include "app/widgets/ui_font.h"

namespace {

// A switch (or check box) row bound to one boolean preference, both ways.
SettingsPrefRow* boolRow(const QString& title, const QString& subtitle, Observable<bool>& pref,
                         std::function<void(bool)> setter, bool checkBox, QWidget* parent) {
  auto* box = new ToggleBox(checkBox ? ToggleBox::Kind::checkBox : ToggleBox::Kind::toggleSwitch);
  box->setChecked(pref.value());
  auto* row = new SettingsPrefRow(title, subtitle, box, checkBox, parent);
  // clicked() comes from the user and not from setChecked(), so a value that arrives from the
  // preference is not written back to it.
  QObject::connect(box, &QCheckBox::clicked, row, [setter = std::move(setter)](bool on) { setter(on); });
  // `pref` is held by reference and must outlive the box. The box is also the context of this
  // connection, so the connection ends when the box is destroyed.
  QObject::connect(&pref, &ObservableBase::changed, box, [box, &pref] {
    if (box->isChecked() != pref.value()) box->setChecked(pref.value());
  });
  return row;
}

// A drop-down of an enumerated preference, both ways; an empty choice is ignored.
template <typename T>
QComboBox* choiceBox(Observable<T>& pref, const QList<std::pair<QString, T>>& items, void (*setter)(T)) {
  auto* box = new QComboBox;
  // Each item carries its enum value as an int, so a choice is found by value and the order of the
  // items is free.
  for (const auto& [label, value] : items) box->addItem(label, int(value));
  // A value that is not among the items makes findData() return -1, which leaves the box with
  // nothing selected.
  auto show = [box, &pref] { box->setCurrentIndex(box->findData(int(pref.value()))); };
  show();
  // activated() fires only for a choice by the user, unlike currentIndexChanged(), so show() can
  // move the index without calling the setter again.
  QObject::connect(box, &QComboBox::activated, box, [box, setter](int index) {
    const QVariant v = box->itemData(index);
    if (v.isValid()) setter(T(v.toInt()));
  });
  QObject::connect(&pref, &ObservableBase::changed, box, show);
  return box;
}

QString locationSubtitle(LocationMode mode) {
  switch (mode) {
    case LocationMode::off: return QStringLiteral("Do not attach GPS coordinates to notes");
    case LocationMode::create: return QStringLiteral("Stamp where you were when you first wrote a note");
    case LocationMode::always: return QStringLiteral("Also refresh location on later saves (good for travel journals)");
  }
  // Reached by a value that none of the cases names; the row then has an empty subtitle.
  return {};
}

// The header's tappable area: a rounded hover over its column.
class BrandArea : public QWidget {
 public:
  explicit BrandArea(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("brandHeader"));
    setCursor(Qt::PointingHandCursor);
    // With this attribute Qt repaints the widget when the mouse enters or leaves. paintEvent()
    // depends on it both to draw the highlight and to clear it again.
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QString::fromLatin1(AppInfo::kProductName));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!underMouse()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(ThemeColors::current().onSurface, 0.05));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The release must fall inside the area, so a press that is dragged off before letting go
    // opens nothing.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
      openAttachmentUrl(QString::fromLatin1(SettingsGeneralSection::kWebsite));
  }
};

}  // namespace

SettingsGeneralSection::SettingsGeneralSection(SettingsContext* ctx, QWidget* parent) : QWidget(parent), _ctx(ctx) {
  setObjectName(QStringLiteral("settingsGeneral"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // brandHeader() creates the `_versions` label that showVersions() writes to, so it has to run
  // before the call at the end.
  column->addWidget(brandHeader(), 0, Qt::AlignHCenter);
  column->addWidget(SettingsParts::gap(16 + 8, this));
  column->addWidget(appearanceArea());
  connect(_ctx, &SettingsContext::changed, this, &SettingsGeneralSection::showVersions);
  // The versions may have been loaded before this section existed, and no further signal would
  // tell of them.
  showVersions();
}

QWidget* SettingsGeneralSection::brandHeader() {
  auto* area = new BrandArea(this);
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(8, 4, 8, 4);
  column->setSpacing(0);
  auto* mark = plainLabel(area);
  const QPixmap image(Assets::path(QStringLiteral("corvel-mark.png")));
  // Without the image the label stays empty but keeps its fixed height of 48, so the name below it
  // does not move up.
  if (!image.isNull()) {
    // The image is scaled in device pixels and then marked with the ratio, which keeps it sharp at
    // 48 logical pixels: with a ratio of 1.5 it is scaled to 72 pixels and drawn as 48.
    const qreal dpr = devicePixelRatioF();
    QPixmap scaled = image.scaledToHeight(int(48 * dpr), Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    mark->setPixmap(scaled);
  }
  mark->setFixedHeight(48);
  mark->setAlignment(Qt::AlignCenter);
  // The labels let the mouse through, so that the area behind them gets the click and the hover
  // even when the pointer is over the picture or the text.
  mark->setAttribute(Qt::WA_TransparentForMouseEvents);
  column->addWidget(mark, 0, Qt::AlignHCenter);
  column->addSpacing(8);
  auto* name = plainLabel(area);
  name->setObjectName(QStringLiteral("brandName"));
  name->setFont(uiFont(20, 700, -0.3));
  name->setAttribute(Qt::WA_TransparentForMouseEvents);
  name->setTextFormat(Qt::RichText);
  // The colours are written into the rich text itself, so a theme change has to build the whole
  // text again.
  followTheme(name, [name] {
    const ThemeColors& t = ThemeColors::current();
    name->setText(QStringLiteral("<span style=\"color:%1\">%2</span><span style=\"color:%3\">%4</span>")
                      .arg(t.onSurface.name(), QString::fromLatin1(AppInfo::kProductName), t.primary.name(),
                           QString::fromLatin1(AppInfo::kProductSuffix)));
  });
  column->addWidget(name, 0, Qt::AlignHCenter);
  _versions = plainLabel(area);
  _versions->setObjectName(QStringLiteral("brandVersions"));
  _versions->setFont(uiFont(12));
  _versions->setAttribute(Qt::WA_TransparentForMouseEvents);
  followTheme(_versions, [this] {
    _versions->setStyleSheet(QStringLiteral("color: %1; background: transparent; margin-top: 4px;")
                                 .arg(ThemeColors::current().muted().name()));
  });
  column->addWidget(_versions, 0, Qt::AlignHCenter);
  return area;
}

// isHidden() is true only when the label itself was hidden. isVisible() would also be false while
// a parent is not shown yet, and the line would wrongly read as empty.
QString SettingsGeneralSection::versionLine() const { return _versions->isHidden() ? QString() : _versions->text(); }

void SettingsGeneralSection::showVersions() {
  // Only known parts are joined, so the separator appears just between two of them: "v1.2.3 (45)"
  // and "0.9" give "v1.2.3 (45)  ·  daemon v0.9", and a missing daemon version leaves "v1.2.3
  // (45)". With neither, the label is hidden and takes no room.
  QStringList parts;
  if (!_ctx->appVersion().isEmpty()) parts << _ctx->appVersion();
  if (!_ctx->daemonVersion().isEmpty()) parts << QStringLiteral("daemon v") + _ctx->daemonVersion();
  _versions->setText(parts.join(QStringLiteral("  \u00B7  ")));
  _versions->setVisible(!parts.isEmpty());
}

QWidget* SettingsGeneralSection::appearanceArea() {
  auto* area = new QWidget(this);
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new ThemeGallery(_ctx->client(), area));

  CorvelClient* client = _ctx->client();
  // The one row here with a check box instead of a switch, and with a handler that does more than
  // store the preference. That handler needs the client, which is why boolRow() takes a
  // std::function and not a plain function pointer.
  SettingsPrefRow* sync = boolRow(
      QStringLiteral("Sync theme to other devices"),
      QStringLiteral("Same look on every device that syncs with this library. Turn off to style this device on its own."),
      AppPrefs::syncAppearance(),
      [client](bool on) {
        AppPrefs::setSyncAppearance(on);
        // Turning it on makes this device's look the shared one.
        if (on) AppAppearance::instance().set(AppAppearance::instance().value(), client);
      },
      true, area);
  sync->setObjectName(QStringLiteral("prefSyncAppearance"));
  column->addWidget(sync);

  column->addWidget(SettingsParts::gap(18, area));
  column->addWidget(SettingsParts::sectionLabel(QStringLiteral("Editing"), area));
  column->addWidget(SettingsParts::gap(4, area));
  SettingsPrefRow* trash = boolRow(QStringLiteral("Confirm before moving to Trash"),
                                   QStringLiteral("Ask first. Trashed notes can always be restored."),
                                   AppPrefs::confirmTrash(), &AppPrefs::setConfirmTrash, false, area);
  trash->setObjectName(QStringLiteral("prefConfirmTrash"));
  column->addWidget(trash);
  SettingsPrefRow* spell = boolRow(QStringLiteral("Autocorrect & spellcheck"),
                                   QStringLiteral("Check spelling while you type. Code blocks stay off."),
                                   AppPrefs::spellcheck(), &AppPrefs::setSpellcheck, false, area);
  spell->setObjectName(QStringLiteral("prefSpellcheck"));
  column->addWidget(spell);

  QList<std::pair<QString, RescheduleTarget>> targets;
  // The choices follow kRescheduleTargets in content and order, so a target added there shows up
  // here without a change to this loop.
  for (RescheduleTarget t : kRescheduleTargets) targets.append({rescheduleTargetLabel(t), t});
  auto* rescheduleRow = new SettingsPrefRow(QStringLiteral("Drag to reschedule"),
                                            QStringLiteral("A full drag to the right on a task sets due to this."),
                                            choiceBox(AppPrefs::rescheduleTarget(), targets, &AppPrefs::setRescheduleTarget),
                                            false, area);
  rescheduleRow->setObjectName(QStringLiteral("prefReschedule"));
  column->addWidget(rescheduleRow);

  column->addWidget(SettingsParts::gap(18, area));
  column->addWidget(SettingsParts::sectionLabel(QStringLiteral("This device"), area));
  column->addWidget(SettingsParts::gap(4, area));
  SettingsPrefRow* hide = boolRow(QStringLiteral("Hide empty tags"),
                                  QStringLiteral("Keep tags with no notes out of the sidebar."),
                                  AppPrefs::hideEmptyTags(), &AppPrefs::setHideEmptyTags, false, area);
  hide->setObjectName(QStringLiteral("prefHideEmptyTags"));
  column->addWidget(hide);
  SettingsPrefRow* list = boolRow(QStringLiteral("Keep notes list in a narrow window"),
                                  QStringLiteral("When the window is too narrow for every column, keep the notes list beside the editor while both fit."),
                                  AppPrefs::shellPreferList(), &AppPrefs::setShellPreferList, false, area);
  list->setObjectName(QStringLiteral("prefPreferList"));
  column->addWidget(list);

  QComboBox* location = choiceBox(AppPrefs::locationMode(),
                                  {{QStringLiteral("Off"), LocationMode::off},
                                   {QStringLiteral("When creating a note"), LocationMode::create},
                                   {QStringLiteral("On create and every save"), LocationMode::always}},
                                  &AppPrefs::setLocationMode);
  auto* locationRow = new SettingsPrefRow(QStringLiteral("Record location on notes"),
                                          locationSubtitle(AppPrefs::locationMode().value()), location, false, area);
  locationRow->setObjectName(QStringLiteral("prefLocation"));
  // The subtitle explains the current mode. Listening to the preference rather than to the
  // drop-down covers a choice made here and a change made elsewhere alike; the text given at
  // construction covers the time before the first change.
  connect(&AppPrefs::locationMode(), &ObservableBase::changed, locationRow,
          [locationRow] { locationRow->setSubtitle(locationSubtitle(AppPrefs::locationMode().value())); });
  column->addWidget(locationRow);

  column->addWidget(new SharingToggle(client, area));
  return area;
}
