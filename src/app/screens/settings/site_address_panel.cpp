/*
 * Shows the site's address and its custom domains as two sections driven by one
 * SiteAddressController, which holds the state and does the requests. User actions are passed to
 * the controller, and its signals lead back to refreshAddress, which updates the fixed widgets,
 * and rebuildDomains, which throws the domain cards away and makes new ones. Both sections stay
 * hidden until their data is loaded. The small classes at the top paint their own backgrounds,
 * outlines or cut text with the current theme colours.
 */
#include "app/screens/settings/site_address_panel.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/settings/settings_layout.h"
#include "app/screens/settings/site_form_field.h"
#include "app/state/notice.h"
#include "app/state/site_address_controller.h"
#include "app/util/domain_name.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/themed_button.h"
#include "app/widgets/ui_font.h"

namespace {

QLabel* addressLine(const QString& text, double size, bool muted, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  l->setWordWrap(true);
  l->setFont(uiFont(size));
  followTheme(l, [l, muted] {
    const ThemeColors& t = ThemeColors::current();
    // HexArgb keeps the colour's alpha, which the plain name() would drop.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                         .arg((muted ? t.muted() : t.onSurface).name(QColor::HexArgb)));
  });
  return l;
}

// A DNS value to copy: its label in a narrow column, the value in monospace, a copy button.
class DnsRow : public QWidget {
 public:
  DnsRow(const QString& label, const QString& value, std::function<void(const QString&)> notice, QWidget* parent)
      : QWidget(parent) {
    setObjectName(QStringLiteral("dnsRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 4, 6);
    row->setSpacing(6);
    auto* name = plainLabel(label, this);
    name->setObjectName(QStringLiteral("dnsLabel"));
    name->setFont(uiFont(11, 700));
    name->setFixedWidth(64);
    name->setWordWrap(true);
    row->addWidget(name, 0, Qt::AlignVCenter);
    auto* text = plainLabel(value, this);
    text->setObjectName(QStringLiteral("dnsValue"));
    QFont mono = uiFont(12.5);
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    text->setFont(mono);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A long value shows about two lines at most; the copy button still takes the whole string.
    text->setMaximumHeight(QFontMetrics(mono).lineSpacing() * 2 + 2);
    // With an ignored width hint, a long value without breaks cannot push the row wider than the
    // card.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(text, 1);
    auto* copy = new QToolButton(this);
    copy->setObjectName(QStringLiteral("dnsCopy"));
    copy->setToolTip(QStringLiteral("Copy"));
    copy->setAccessibleName(QStringLiteral("Copy"));
    copy->setAutoRaise(true);
    copy->setCursor(Qt::PointingHandCursor);
    copy->setIconSize(QSize(16, 16));
    row->addWidget(copy, 0, Qt::AlignVCenter);
    followTheme(this, [this, name, text, copy] {
      const ThemeColors& t = ThemeColors::current();
      name->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.muted().name(QColor::HexArgb)));
      text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.onSurface.name(QColor::HexArgb)));
      copy->setIcon(makeIcon(AppIcon::contentCopy, t.muted(), 16));
      // The background is painted from the theme in paintEvent, so style sheets alone would leave
      // it in the old colours.
      update();
    });
    // Label and value are copied into the handler, as the constructor's references end before a
    // click can come. The notice is built from the label, so the row labelled "value" reports
    // "value copied".
    connect(copy, &QToolButton::clicked, this, [label, value, notice = std::move(notice)] {
      QApplication::clipboard()->setText(value, QClipboard::Clipboard);
      notice(label + QStringLiteral(" copied"));
    });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeColors& t = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A theme may have no such container colour set; the plain surface stands in for it.
    p.setBrush(t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface);
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }
};

// A domain's name on one line, cut with an ellipsis when it is too long.
class DomainTitle : public QWidget {
 public:
  DomainTitle(const QString& text, QWidget* parent) : QWidget(parent), _text(text) {
    setObjectName(QStringLiteral("domainName"));
    setFont(uiFont(14, 700));
    // The painted name may be cut, so the full one stays within reach in the tool tip and for
    // screen readers.
    setToolTip(plainToolTip(text));
    setAccessibleName(text);
    // The width hint is ignored so that a long name is cut to the room left by the pill and the
    // remove button and does not widen the card.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumHeight(fontMetrics().height());
  }
  QString text() const { return _text; }
  QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(_text), fontMetrics().height()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(ThemeColors::current().onSurface);
    // Cut at paint time against the present width, so the ellipsis follows a resize without
    // further work.
    p.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, fontMetrics().elidedText(_text, Qt::ElideRight, width()));
  }

 private:
  QString _text;
};

// One custom domain: its name and state, and until it is verified the records to set.
class DomainCard : public QWidget {
 public:
  DomainCard(bool verified, QWidget* parent) : QWidget(parent), _verified(verified) {
    setObjectName(QStringLiteral("domainCard"));
    followTheme(this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeColors& t = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // An invalid outline colour falls back to the text colour, which keeps the card's border
    // visible.
    const QColor outline = t.outline.isValid() ? t.outline : t.onSurface;
    p.setPen(QPen(_verified ? t.primary : outline, 1));
    p.setBrush(Qt::NoBrush);
    // Inset by half a pixel so the 1 wide border is sharp and lies wholly inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }

 private:
  bool _verified;
};

}  // namespace

// Creates the fixed widgets of both sections, then connects the controller, then fills everything
// in from its present state. Nothing is requested here: loading begins with start().
SiteAddressPanel::SiteAddressPanel(CorvelClient* client, QWidget* parent)
    : QWidget(parent), _site(new SiteAddressController(client, this)) {
  setObjectName(QStringLiteral("siteAddressPanel"));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The address.
  _addressSection = new QWidget(this);
  _addressSection->setObjectName(QStringLiteral("siteAddressSection"));
  auto* address = new QVBoxLayout(_addressSection);
  address->setContentsMargins(0, 0, 0, 0);
  address->setSpacing(0);
  address->addWidget(SettingsParts::sectionLabel(QStringLiteral("YOUR ADDRESS"), _addressSection));
  address->addWidget(SettingsParts::gap(8, _addressSection));
  auto* hostRow = new QHBoxLayout;
  hostRow->setSpacing(6);
  auto* dnsIcon = plainLabel(_addressSection);
  dnsIcon->setFixedSize(16, 16);
  followTheme(dnsIcon, [dnsIcon] {
    dnsIcon->setPixmap(iconPixmap(AppIcon::dns, ThemeColors::current().muted(), 16, dnsIcon->devicePixelRatioF()));
  });
  hostRow->addWidget(dnsIcon, 0, Qt::AlignVCenter);
  _permanentLine = addressLine(QString(), 12.5, true, _addressSection);
  _permanentLine->setObjectName(QStringLiteral("sitePermanentHost"));
  // refreshAddress writes this line as HTML with two colours, so the format is fixed and not left
  // to detection.
  _permanentLine->setTextFormat(Qt::RichText);
  _permanentLine->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  hostRow->addWidget(_permanentLine, 1);
  address->addLayout(hostRow);
  address->addWidget(SettingsParts::gap(6, _addressSection));
  _friendlyLine = addressLine(QString(), 12.5, true, _addressSection);
  _friendlyLine->setObjectName(QStringLiteral("siteFriendlyLine"));
  address->addWidget(_friendlyLine);
  address->addWidget(SettingsParts::gap(10, _addressSection));
  auto* claimRow = new QHBoxLayout;
  claimRow->setSpacing(10);
  _addressField = new SiteFormField(QStringLiteral("Address"), QString(), 1, _addressSection);
  _addressField->setObjectName(QStringLiteral("siteAddressField"));
  _addressField->line()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhLowercaseOnly);
  claimRow->addWidget(_addressField, 1);
  _claim = new ThemedButton(QStringLiteral("Claim"), ThemedButton::Kind::filled, _addressSection);
  _claim->setObjectName(QStringLiteral("siteClaim"));
  _claim->setFixedHeight(SettingsLayout::kTallButtonHeight);
  claimRow->addWidget(_claim, 0, Qt::AlignBottom);
  address->addLayout(claimRow);
  _checkLine = addressLine(QString(), 12.5, false, _addressSection);
  _checkLine->setObjectName(QStringLiteral("siteCheckMessage"));
  address->addWidget(_checkLine);
  _renameLine = addressLine(QStringLiteral("You can rename again later (renames are limited)."), 12.5, true, _addressSection);
  _renameLine->setObjectName(QStringLiteral("siteRenameLater"));
  address->addWidget(_renameLine);
  column->addWidget(_addressSection);
  // claimVhost passes no name along, so the controller learns the wanted one from these edits.
  connect(_addressField, &SiteFormField::textEdited, this, [this] { _site->setTypedName(_addressField->text()); });
  connect(_claim, &QPushButton::clicked, this, &SiteAddressPanel::claimVhost);

  // The gap is a widget and not layout spacing, so that it can be hidden while just one section is
  // shown.
  _between = SettingsParts::gap(28, this);
  column->addWidget(_between);

  // The custom domains.
  _domainsSection = new QWidget(this);
  _domainsSection->setObjectName(QStringLiteral("siteDomainsSection"));
  auto* domains = new QVBoxLayout(_domainsSection);
  domains->setContentsMargins(0, 0, 0, 0);
  domains->setSpacing(0);
  domains->addWidget(SettingsParts::sectionLabel(QStringLiteral("CUSTOM DOMAIN"), _domainsSection));
  domains->addWidget(SettingsParts::gap(8, _domainsSection));
  domains->addWidget(SettingsParts::bodyText(
      QStringLiteral("Use your own domain (e.g. example.com or blog.example.com). Add it, set one DNS record to prove "
                     "ownership, then point it at us. HTTPS is provisioned automatically once verified."),
      _domainsSection));
  domains->addWidget(SettingsParts::gap(12, _domainsSection));
  // Stays empty until rebuildDomains fills it. Having its own layout keeps the cards above the add
  // row however often they are replaced.
  _cards = new QVBoxLayout;
  _cards->setSpacing(10);
  domains->addLayout(_cards);
  auto* addRow = new QHBoxLayout;
  addRow->setSpacing(10);
  _newDomain = new SiteFormField(QStringLiteral("Add a domain"), QStringLiteral("blog.example.com"), 1, _domainsSection);
  _newDomain->setObjectName(QStringLiteral("siteNewDomain"));
  _newDomain->line()->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  addRow->addWidget(_newDomain, 1);
  _add = new ThemedButton(QStringLiteral("Add"), ThemedButton::Kind::filled, _domainsSection);
  _add->setObjectName(QStringLiteral("siteAddDomain"));
  _add->setFixedHeight(SettingsLayout::kTallButtonHeight);
  addRow->addWidget(_add, 0, Qt::AlignBottom);
  domains->addLayout(addRow);
  column->addWidget(_domainsSection);
  // Submitting the field and pressing Add take the same path.
  connect(_newDomain, &SiteFormField::submitted, this, &SiteAddressPanel::addDomain);
  connect(_add, &QPushButton::clicked, this, &SiteAddressPanel::addDomain);

  // The address texts carry their colours inside HTML and style sheets, so a theme change has to
  // write them again. This comes after both sections are built, because refreshAddress touches
  // widgets of each.
  followTheme(this, [this] { refreshAddress(); });
  // The only place here that writes the address field's text. refreshAddress leaves it alone, so a
  // change signalled while the user types does not overwrite the input.
  connect(_site, &SiteAddressController::vhostLoaded, this, [this] { _addressField->setText(_site->vhost().name); });
  connect(_site, &SiteAddressController::addressChanged, this, &SiteAddressPanel::refreshAddress);
  connect(_site, &SiteAddressController::domainsChanged, this, [this] {
    _add->setEnabled(!_site->domainBusy());
    rebuildDomains();
    // The domains section's visibility and the gap are set in refreshAddress, so it has to run for
    // domain changes as well.
    refreshAddress();
  });
  connect(_site, &SiteAddressController::loaded, this, &SiteAddressPanel::contentChanged);
  // The field is cleared on this signal and not on the click, so a domain that was not added stays
  // there to be corrected.
  connect(_site, &SiteAddressController::domainAdded, this, [this] { _newDomain->setText(QString()); });
  connect(_site, &SiteAddressController::notice, this, &SiteAddressPanel::snack);
  refreshAddress();
  rebuildDomains();
}

// These calls go straight to the controller, so the panel has no second copy of the state that
// could fall behind.
bool SiteAddressPanel::addressLoaded() const { return _site->addressLoaded(); }
bool SiteAddressPanel::domainsLoaded() const { return _site->domainsLoaded(); }
QString SiteAddressPanel::addressName() const { return _site->vhost().name; }
QString SiteAddressPanel::checkMessage() const { return _site->checkMessage(); }
bool SiteAddressPanel::available() const { return _site->available(); }
bool SiteAddressPanel::claiming() const { return _site->claiming(); }
bool SiteAddressPanel::domainBusy() const { return _site->domainBusy(); }
const QList<Domain>& SiteAddressPanel::domains() const { return _site->domains(); }
QString SiteAddressPanel::hostedSuffix() const { return _site->hostedSuffix(); }
void SiteAddressPanel::start() { _site->start(); }
void SiteAddressPanel::addDomain() { _site->addDomain(_newDomain->text()); }
void SiteAddressPanel::verifyDomain(const QString& domain) { _site->verifyDomain(domain); }
void SiteAddressPanel::claimVhost() { _site->claim(); }

void SiteAddressPanel::snack(const QString& text) {
  // With no NoticeArea found for this widget, the text is dropped.
  if (NoticeArea* area = NoticeArea::of(this)) area->showNotice(Notice::plain(text));
}

// Writes the address section afresh from the controller, whatever changed, and sets the visibility
// of both sections. The order matters in one place: focus is moved before the controls are enabled
// or disabled.
void SiteAddressPanel::refreshAddress() {
  const bool addressLoaded = _site->addressLoaded();
  const bool domainsLoaded = _site->domainsLoaded();
  _addressSection->setVisible(addressLoaded);
  // The gap belongs between two sections, so it shows only when both do.
  _between->setVisible(addressLoaded && domainsLoaded);
  _domainsSection->setVisible(domainsLoaded);
  const Vhost& vhost = _site->vhost();
  const QString checkMessage = _site->checkMessage();
  const ThemeColors& t = ThemeColors::current();
  // The host goes into HTML and is escaped, or a character such as < would be read as markup.
  // Passing the three strings to one arg call also keeps a "%1" inside a value from being replaced
  // in turn.
  _permanentLine->setText(QStringLiteral("<span style=\"color:%1\">Permanent host: </span><span style=\"color:%2; font-weight:600\">%3</span>")
                              .arg(t.muted().name(), t.onSurface.name(), vhost.fallbackHost.toHtmlEscaped()));
  _friendlyLine->setText(!vhost.name.isEmpty() ? QStringLiteral("Friendly address: ") + vhost.host +
                                                QStringLiteral(". You can rename it; the permanent host above never changes.")
                                          : QStringLiteral("Add a friendly address that points to it — you can change it later:"));
  _addressField->setSuffix(hostedSuffix());
  const bool fieldOn = !_site->renameLocked();
  const bool claimOn = _site->canClaim();
  // A focused control that is about to be disabled hands the keyboard to its neighbour in
  // the row: Qt would pass it down the chain to "Add a domain" and scroll the page there.
  QWidget* line = _addressField->line();
  // Three outcomes: if Claim has the focus and goes off while the field stays on, the line gets
  // it; if the line has it and the field goes off while Claim is on, Claim gets it; if both are
  // off, the focus is cleared. This must come before the setEnabled calls, since disabling a
  // focused widget makes Qt move the focus by itself.
  if ((_claim->hasFocus() && !claimOn) || (line->hasFocus() && !fieldOn)) {
    if (fieldOn) line->setFocus(Qt::OtherFocusReason);
    else if (claimOn) _claim->setFocus(Qt::OtherFocusReason);
    else if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  }
  _addressField->setEnabled(fieldOn);
  _claim->setLabel(vhost.name.isEmpty() ? QStringLiteral("Claim") : QStringLiteral("Rename"));
  _claim->setBusy(_site->claiming());
  _claim->setEnabled(claimOn);
  _checkLine->setText(checkMessage);
  _checkLine->setVisible(!checkMessage.isEmpty());
  // The same line carries good and bad news: primary colour when the name is available, error
  // colour for the other messages.
  _checkLine->setStyleSheet(QStringLiteral("color: %1; background: transparent; padding-top: 6px;")
                                .arg((_site->available() ? t.primary : t.error).name(QColor::HexArgb)));
  _renameLine->setVisible(_site->renameLocked());
}

// Replaces all cards with new ones from the controller's list. No card is updated in place, so
// state such as the busy mark has to be set while a card is built.
void SiteAddressPanel::rebuildDomains() {
  // Cards go later: this may run from a click on one of their buttons.
  while (QLayoutItem* item = _cards->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // A retired card remains a child of the section until the event loop deletes it; the new
      // name keeps a lookup for "domainCard" from finding it.
      w->setObjectName(QStringLiteral("retiredDomainCard"));
      // Taking a card out of the layout does not hide it, and it would go on being painted over
      // the new ones until deleted.
      w->hide();
      w->deleteLater();
    }
    // takeAt hands the layout item over to the caller, and deleting it does not delete its widget.
    // The spacing added at the end has no widget, so for it this is the whole clean-up.
    delete item;
  }
  // The copy buttons keep this callback, so it holds a guarded pointer and does nothing once the
  // panel is gone.
  QPointer<SiteAddressPanel> self(this);
  auto notice = [self](const QString& text) {
    if (self) self->snack(text);
  };
  for (const Domain& record : _site->domains()) {
    // Copied because the button handlers below outlive this loop, while the controller's records
    // may be replaced.
    const QString domain = record.domain;
    const bool verified = record.verified;
    auto* card = new DomainCard(verified, _domainsSection);
    card->setAccessibleName(domain);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 8, 12);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new DomainTitle(domain, card), 1);
    auto* pill = plainLabel(verified ? QStringLiteral("Live · HTTPS") : QStringLiteral("Pending"), card);
    pill->setObjectName(QStringLiteral("domainPill"));
    pill->setFont(uiFont(11, 700));
    header->addWidget(pill, 0, Qt::AlignVCenter);
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("domainRemove"));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setAccessibleName(QStringLiteral("Remove"));
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIconSize(QSize(20, 20));
    header->addWidget(remove, 0, Qt::AlignVCenter);
    column->addLayout(header);
    followTheme(card, [pill, remove, verified] {
      const ThemeColors& t = ThemeColors::current();
      const QColor c = verified ? t.primary : t.muted();
      // The pill's background is its text colour at 0.15 alpha, so the colour is written as
      // HexArgb to keep the transparency.
      pill->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 2px 8px;")
                              .arg(c.name(QColor::HexArgb), withAlpha(c, 0.15).name(QColor::HexArgb)));
      remove->setIcon(makeIcon(AppIcon::deleteOutlined, t.muted(), 20));
    });
    connect(remove, &QToolButton::clicked, this, [this, domain] { removeDomain(domain); });
    // A verified card stops at its header; the DNS records, the routing hint and Verify are added
    // for pending domains only.
    if (!verified) {
      column->addWidget(addressLine(QStringLiteral("1. Prove ownership by adding this DNS record:"), 12.5, true, card));
      // The first row's label names the kind of record, so a record type of TXT would read "TXT
      // name".
      column->addWidget(new DnsRow(record.recordType + QStringLiteral(" name"), record.recordName, notice, card));
      column->addWidget(new DnsRow(QStringLiteral("value"), record.recordValue, notice, card));
      auto* route = addressLine(QStringLiteral("2. Point the domain at us: ") + DomainName::routingInstruction(domain) +
                             u' ' + record.routingTarget,
                         12.5, true, card);
      route->setObjectName(QStringLiteral("domainRouting"));
      route->setTextInteractionFlags(Qt::TextSelectableByMouse);
      column->addWidget(route);
      auto* verify = new ThemedButton(QStringLiteral("Verify"), ThemedButton::Kind::tonal, card);
      verify->setObjectName(QStringLiteral("domainVerify"));
      // domainBusy is one flag for the whole panel, so each pending card built during a request
      // shows as busy, not just the one whose button was pressed.
      if (_site->domainBusy()) verify->setBusy(true);
      column->addWidget(verify, 0, Qt::AlignLeft);
      connect(verify, &QPushButton::clicked, this, [this, domain] { verifyDomain(domain); });
    }
    _cards->addWidget(card);
  }
  // Space before the add row, left out when there are no cards. It is an item of _cards, so the
  // loop at the top removes it on the next rebuild and it does not pile up.
  if (!_site->domains().isEmpty()) _cards->addSpacing(12);
}

// Nothing is removed before the user agrees. The card stays until the controller signals
// domainsChanged.
void SiteAddressPanel::removeDomain(const QString& domain) {
  QPointer<SiteAddressPanel> self(this);
  // The callback takes its own copy of the domain: the reference leads into the remove button's
  // handler, which goes away with its card if the cards are rebuilt while the dialog is open. The
  // guarded pointer covers the panel itself being closed.
  SettingsParts::confirm(this, QStringLiteral("Remove ") + domain + u'?', QStringLiteral("It will stop serving your site."),
                         QStringLiteral("Remove"), [self, domain](bool yes) {
                           if (self && yes) self->_site->removeDomain(domain);
                         });
}
