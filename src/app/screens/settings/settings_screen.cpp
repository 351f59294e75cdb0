/*
 * Shows the settings over a whole window, in one of two layouts chosen by the window's width: a
 * sidebar beside the content, or a list that gives way to one section's page. Choosing a section,
 * closing a page, crossing the width limit and a save that changes the list of sections all end in
 * rebuild(). It makes the rows and frames anew but reuses the section bodies, which are built on
 * first showing and kept in _bodies. Bodies must be moved out of the old frame before that frame
 * is deleted.
 */
#include "app/screens/settings/settings_screen.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/screens/settings/settings_agents_section.h"
#include "app/screens/settings/settings_ai_section.h"
#include "app/screens/settings/settings_context.h"
#include "app/screens/settings/settings_data_section.h"
#include "app/screens/settings/settings_devices_section.h"
#include "app/screens/settings/settings_general_section.h"
#include "app/screens/settings/settings_hosting_section.h"
#include "app/screens/settings/settings_layout.h"
#include "app/screens/settings/settings_packs_section.h"
#include "app/screens/settings/settings_site_section.h"
#include "app/state/client_connection.h"
#include "app/widgets/accessible_role.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/key_bindings.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/pressable_tile.h"
#include "app/widgets/settings_page.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {

// A row of the sidebar (wide) or of the section list (phone): painted here so that the
// chosen one's fill follows the theme and fades in.
// The action rebuilds the list the row stands in, so it runs after the row's own event.
class SectionRow : public PressableTile {
 public:
  SectionRow(const SettingsScreen::Section& section, bool phone, bool chosen, std::function<void()> action,
             QWidget* parent)
      : PressableTile(section.title, std::move(action), true, parent), _icon(section.icon), _title(section.title),
        _phone(phone), _chosen(chosen) {
    setObjectName((phone ? QStringLiteral("settingsRow_") : QStringLiteral("settingsTile_")) + section.id);
    setFixedHeight(phone ? 52 : 38);
    // Rows are made anew by each rebuild, so the fade also runs when the same section stays
    // chosen. _fill goes evenly from 0 to 1, reaching about 0.5 after 100 ms. Rows without the
    // animation keep the initial 1.0.
    if (_chosen && !_phone) {
      auto* fade = new QVariantAnimation(this);
      fade->setDuration(200);
      fade->setStartValue(0.0);
      fade->setEndValue(1.0);
      connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _fill = v.toDouble();
        update();
      });
      fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
  }
  bool chosen() const { return _chosen; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeColors& t = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
    if (_chosen && !_phone) {
      QColor fill = t.secondaryContainer.isValid() ? t.secondaryContainer : t.secondary;
      // The fade scales the colour's own alpha instead of replacing it: a fill with alpha 0.5 is
      // drawn at 0.25 halfway through and ends at 0.5.
      fill.setAlphaF(fill.alphaF() * _fill);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(box, 8, 8);
    } else if (underMouse() || hasFocus()) {
      p.setPen(Qt::NoPen);
      p.setBrush(withAlpha(t.onSurface, 0.06));
      p.drawRoundedRect(box, 8, 8);
    }
    const int iconSize = _phone ? 22 : 18;
    const double mid = height() / 2.0;
    const double left = _phone ? 16 : 10;
    paintIcon(p, QRectF(left, mid - iconSize / 2.0, iconSize, iconSize), _icon,
              _chosen && !_phone ? t.primary : t.muted());
    p.setPen(t.onSurface);
    p.setFont(uiFont(_phone ? 15 : 13.5, _chosen && !_phone ? 700 : 500));
    // On the phone the text starts at 16 + 22 + 16 = 54, in the sidebar at 10 + 18 + 10 = 38. The
    // phone row also keeps 44 free at its right: the chevron's 20, its margin of 16 and a gap of
    // 8.
    const double textLeft = left + iconSize + (_phone ? 16 : 10);
    const double right = _phone ? 16 + 20 + 8 : 10;
    p.drawText(QRectF(textLeft, 0, width() - textLeft - right, height()), Qt::AlignVCenter | Qt::AlignLeft,
               _title);
    if (_phone) paintIcon(p, QRectF(width() - 16 - 20, mid - 10, 20, 20), AppIcon::chevronRight, t.muted());
  }

 private:
  AppIcon _icon;
  QString _title;
  bool _phone;
  bool _chosen;
  double _fill = 1.0;
};

// Deletes the widgets at once, not through the event loop, so it must not run inside an event
// handler of one of them. Deleting a layout item does not delete its widget, hence the two
// deletes. A stretch has no widget and just loses its item. Widgets in a nested layout would be
// left behind; the two lists cleared here hold only rows and a stretch.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) delete w;
    delete item;
  }
}

// Wraps a section's constructor so that the table can name its class without creating it;
// bodyFor() calls the result when the section is first shown. The widget starts without a parent,
// so T must be constructible from the context alone.
template <typename T>
std::function<QWidget*(SettingsContext*)> make() {
  return [](SettingsContext* ctx) -> QWidget* { return new T(ctx); };
}

}  // namespace

// The order here is the order on screen, and the first visible entry is what shownSection() falls
// back to. The flag marks sections that need a configured server; General and Hosting & Sync do
// not, so the list is never empty. The id is the key for cached bodies, the chosen section and
// object names, and need not resemble the title: "search" is shown as AI Features.
QList<SettingsScreen::Section> SettingsScreen::allSections() {
  return {
      {QStringLiteral("general"), QStringLiteral("General"), AppIcon::settings, false, make<SettingsGeneralSection>()},
      {QStringLiteral("hosting"), QStringLiteral("Hosting & Sync"), AppIcon::cloudOutlined, false,
       make<SettingsHostingSection>()},
      {QStringLiteral("site"), QStringLiteral("Your Site"), AppIcon::globe, true, make<SettingsSiteSection>()},
      {QStringLiteral("data"), QStringLiteral("Your Data"), AppIcon::archiveOutlined, true,
       make<SettingsDataSection>()},
      {QStringLiteral("packs"), QStringLiteral("Knowledge packs"), AppIcon::inventoryOutlined, true,
       make<SettingsPacksSection>()},
      {QStringLiteral("devices"), QStringLiteral("Devices"), AppIcon::devices, true, make<SettingsDevicesSection>()},
      {QStringLiteral("agents"), QStringLiteral("AI Agents"), AppIcon::bolt, true, make<SettingsAgentsSection>()},
      {QStringLiteral("search"), QStringLiteral("AI Features"), AppIcon::autoAwesome, true, make<SettingsAiSection>()},
  };
}

SettingsScreen::SettingsScreen(CorvelClient* client, SyncEngine* engine, std::function<void()> onConfigChanged,
                               QWidget* parent)
    : QWidget(parent), _all(allSections()) {
  setObjectName(QStringLiteral("settingsScreen"));
  // Closing deletes the screen, and the Back button closes it, so an instance has to be created
  // with new and not used after it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  // Made before the widgets because the connection below, loadAll() and the first rebuild all use
  // it. As a child of the screen it goes when the screen does.
  _ctx = new SettingsContext(client, engine, std::move(onConfigChanged), this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* bar = new QWidget(this);
  bar->setFixedHeight(52);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(12, 0, 20, 0);
  barRow->setSpacing(8);
  auto* back = new QPushButton(QStringLiteral("Back"), bar);
  back->setObjectName(QStringLiteral("settingsBack"));
  back->setCursor(Qt::PointingHandCursor);
  back->setFocusPolicy(Qt::TabFocus);
  back->setFont(uiFont(13, 600));
  barRow->addWidget(back, 0, Qt::AlignVCenter);
  _title = plainLabel(QStringLiteral("Settings"), bar);
  _title->setObjectName(QStringLiteral("settingsTitle"));
  _title->setFont(uiFont(18, 700));
  barRow->addWidget(_title, 1, Qt::AlignVCenter);
  column->addWidget(bar);
  connect(back, &QPushButton::clicked, this, &QWidget::close);

  auto* modes = new QWidget(this);
  // One of the two layout pages shows at a time; rebuild() picks it. Both frames are built here
  // once, and only their rows and contents change later.
  _modes = new QStackedLayout(modes);
  column->addWidget(modes, 1);

  // Wide: sidebar, divider, content.
  _widePage = new QWidget(modes);
  auto* wideRow = new QHBoxLayout(_widePage);
  wideRow->setContentsMargins(0, 0, 0, 0);
  wideRow->setSpacing(0);
  auto* sidebarScroll = new QScrollArea(_widePage);
  sidebarScroll->setObjectName(QStringLiteral("settingsSidebar"));
  setAccessibleRole(sidebarScroll, QAccessible::Pane);
  sidebarScroll->setAccessibleName(QStringLiteral("Settings sections"));
  sidebarScroll->setFixedWidth(SettingsLayout::kSidebarWidth);
  sidebarScroll->setWidgetResizable(true);
  sidebarScroll->setFrameShape(QFrame::NoFrame);
  sidebarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* sidebarBody = new QWidget;
  _sidebar = new QVBoxLayout(sidebarBody);
  _sidebar->setContentsMargins(8, 10, 8, 10);
  _sidebar->setSpacing(0);
  sidebarScroll->setWidget(sidebarBody);
  wideRow->addWidget(sidebarScroll);
  auto* divider = new QWidget(_widePage);
  divider->setObjectName(QStringLiteral("settingsDivider"));
  divider->setFixedWidth(1);
  wideRow->addWidget(divider);
  _content = new QScrollArea(_widePage);
  _content->setObjectName(QStringLiteral("settingsContent"));
  setAccessibleRole(_content, QAccessible::Pane);
  _content->setAccessibleName(QStringLiteral("Settings"));
  _content->setWidgetResizable(true);
  _content->setFrameShape(QFrame::NoFrame);
  _content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  wideRow->addWidget(_content, 1);
  _modes->addWidget(_widePage);

  // Phone: the list, or one section's page.
  _phonePageHost = new QWidget(modes);
  auto* phoneStack = new QVBoxLayout(_phonePageHost);
  phoneStack->setContentsMargins(0, 0, 0, 0);
  _phoneListPage = new QScrollArea(_phonePageHost);
  // The member is kept as a plain QWidget; the cast is valid because the line above has just
  // stored a QScrollArea in it.
  auto* listScroll = static_cast<QScrollArea*>(_phoneListPage);
  listScroll->setObjectName(QStringLiteral("settingsPhoneList"));
  setAccessibleRole(listScroll, QAccessible::Pane);
  listScroll->setAccessibleName(QStringLiteral("Settings sections"));
  listScroll->setWidgetResizable(true);
  listScroll->setFrameShape(QFrame::NoFrame);
  auto* listBody = new QWidget;
  _phoneList = new QVBoxLayout(listBody);
  _phoneList->setContentsMargins(0, 4, 0, 4);
  _phoneList->setSpacing(0);
  listScroll->setWidget(listBody);
  phoneStack->addWidget(_phoneListPage);
  _modes->addWidget(_phonePageHost);

  // The section lists are lists: Up and Down move between their rows.
  for (auto [body, rows] : {std::pair{sidebarBody, _sidebar}, std::pair{listBody, _phoneList}}) {
    auto* listKeys = new KeyBindings(body);
    // The rows are collected at each key press, because a rebuild replaces them and stored
    // pointers would dangle. The cast drops the stretch at the end. With 8 rows and the focus on
    // index 7, Down gives 8, which is out of range, so the focus stays; if no row has the focus,
    // the index is -1 and nothing happens.
    const auto step = [rows = rows](int by) {
      QList<QWidget*> shown;
      for (int i = 0; i < rows->count(); ++i)
        if (auto* row = dynamic_cast<SectionRow*>(rows->itemAt(i)->widget())) shown << row;
      const qsizetype at = shown.indexOf(QApplication::focusWidget());
      if (at >= 0 && at + by >= 0 && at + by < shown.size()) shown[at + by]->setFocus(Qt::TabFocusReason);
    };
    listKeys->add(plainActivator(Qt::Key_Down), [step] { step(1); });
    listKeys->add(plainActivator(Qt::Key_Up), [step] { step(-1); });
  }

  followTheme(this, [this, back, divider, sidebarScroll, listScroll] {
    const ThemeColors& t = ThemeColors::current();
    back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                            .arg(t.primary.name()));
    _title->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.onSurface.name()));
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(t.outline.name(QColor::HexArgb)));
    // The last part of the selector reaches the widget inside the scroll area's viewport; styling
    // the area alone would leave that widget's own background in place.
    const QString clear = QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }");
    sidebarScroll->setStyleSheet(clear);
    listScroll->setStyleSheet(clear);
    _content->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
                                .arg(t.surface.name()));
    update();
  });

  // Escape closes the phone layout's open page before it leaves the screen.
  auto* keys = new KeyBindings(this);
  keys->add(plainActivator(Qt::Key_Escape), [this] { closePhonePage(); },
            [this] { return !_wide && _phonePage.has_value(); });

  // The list of sections follows the connection. A save that leaves the list as it was
  // rebuilds nothing: the bodies follow the connection themselves, and the page stays
  // where it was scrolled to.
  connect(_ctx->connection(), &ClientConnection::saved, this, [this] {
    if (sectionIds(visibleSections()) != _builtSections) rebuild();
  });

  _ctx->loadAll();
  // The layout must be settled before the first rebuild, which reads _wide. After this,
  // resizeEvent() keeps it up to date.
  _wide = windowWidth() >= kWideMinWidth;
  rebuild();
}

SettingsScreen::~SettingsScreen() = default;

// The window decides the layout, not the screen's own size. Before showOver() gives the screen a
// parent it can be its own window, and then its own width is used.
int SettingsScreen::windowWidth() const {
  const QWidget* w = window();
  return w && w != this ? w->width() : width();
}

QList<SettingsScreen::Section> SettingsScreen::visibleSections() const {
  const bool configured = _ctx->configured();
  QList<Section> out;
  for (const Section& s : _all)
    if (!s.needsServer || configured) out.append(s);
  return out;
}

// A chosen section that is not visible falls back to the first one, but _section keeps the choice.
// If "packs" was chosen and the server configuration goes away, "general" is shown; once it is
// configured again, "packs" comes back.
QString SettingsScreen::shownSection() const {
  const QList<Section> sections = visibleSections();
  for (const Section& s : sections)
    if (s.id == _section) return s.id;
  return sections.isEmpty() ? QString() : sections.first().id;
}

QWidget* SettingsScreen::bodyFor(const Section& section) {
  // The QPointer turns null if the body is destroyed elsewhere, so the next call builds a new one
  // instead of returning a dead pointer. A new entry starts null and takes the same path. A fresh
  // body has no parent yet, so the caller has to place it.
  QPointer<QWidget>& body = _bodies[section.id];
  if (!body) {
    body = section.build(_ctx);
    body->setObjectName(QStringLiteral("settingsBody_") + section.id);
  }
  return body;
}

// Each layout has its own selection: _section always falls back to something, while an empty
// _phonePage means the list is showing. resizeEvent() carries the choice from one to the other.
void SettingsScreen::openSection(const QString& id) {
  if (_wide) {
    _section = id;
  } else {
    _phonePage = id;
  }
  rebuild();
}

void SettingsScreen::closePhonePage() {
  // The Back button reaches this through a queued call, and by then Escape or a widened window may
  // already have closed the page.
  if (!_phonePage) return;
  _phonePage.reset();
  rebuild();
}

QStringList SettingsScreen::sectionIds(const QList<Section>& sections) {
  QStringList ids;
  for (const Section& s : sections) ids << s.id;
  return ids;
}

// Order matters here: park the bodies, drop a phone page that is no longer listed, build the
// active layout, switch to it, then place the focus. A call that arrives while this runs returns
// at once, so rows and frames are not torn down halfway through being built.
void SettingsScreen::rebuild() {
  if (_rebuilding) return;
  _rebuilding = true;
  const QList<Section> sections = visibleSections();
  // Kept for the handler of the connection's save signal, which rebuilds only if the visible ids
  // differ from these.
  _builtSections = sectionIds(sections);
  // A body that is not shown waits here, hidden, so that its state stays.
  for (const QPointer<QWidget>& body : std::as_const(_bodies)) {
    if (!body) continue;
    // An explicit hide lasts until an explicit show, so a parked body does not appear along with
    // the screen. This is why both layouts call show() on the body they place.
    body->hide();
    // Takes the body out of its old frame. Without this, rebuildWide() would delete it together
    // with the old holder, and its state would be lost.
    body->setParent(this);
  }
  // A section that went away with the connection closes its phone page.
  if (_phonePage) {
    bool listed = false;
    for (const Section& s : sections) listed = listed || s.id == *_phonePage;
    if (!listed) _phonePage.reset();
  }
  // The rows are made anew, the one clicked included: a row that held the keyboard hands it
  // to the row of the section now shown (else the screen), so that the screen's keys,
  // Escape among them, still reach it.
  const bool rowHadFocus = dynamic_cast<SectionRow*>(QApplication::focusWidget()) != nullptr;
  if (_wide) rebuildWide(sections);
  else rebuildPhone(sections);
  _modes->setCurrentWidget(_wide ? _widePage : _phonePageHost);
  // The flag was read before the old rows were destroyed; the focus can move only now, when the
  // new rows exist and their page is the current one.
  if (rowHadFocus) _focusShownRow();
  _rebuilding = false;
}

void SettingsScreen::_focusShownRow() {
  // In the phone layout the loop does not run at all, since no row is marked chosen there, and the
  // screen itself takes the focus.
  for (int i = 0; _wide && i < _sidebar->count(); ++i) {
    auto* row = dynamic_cast<SectionRow*>(_sidebar->itemAt(i)->widget());
    if (row && row->chosen()) return row->setFocus(Qt::OtherFocusReason);
  }
  setFocus(Qt::OtherFocusReason);
}

void SettingsScreen::rebuildWide(const QList<Section>& sections) {
  // Left over from the phone layout. Its body was already moved to the screen by rebuild(), so the
  // later deletion does not take it along.
  if (_phoneSection) {
    _phoneSection->deleteLater();
    _phoneSection = nullptr;
  }
  clearLayout(_sidebar);
  const QString shown = shownSection();
  for (const Section& s : sections) {
    // The click handler needs its own copy of the id: the section list is local to rebuild() and
    // is gone when the row is clicked.
    const QString id = s.id;
    _sidebar->addWidget(new SectionRow(s, false, id == shown, [this, id] { openSection(id); }, nullptr));
  }
  _sidebar->addStretch(1);

  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("settingsContentBody"));
  auto* outer = new QHBoxLayout(holder);
  outer->setContentsMargins(28, 22, 28, 40);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  for (const Section& s : sections) {
    if (s.id != shown) continue;
    auto* title = plainLabel(s.title, holder);
    title->setObjectName(QStringLiteral("settingsSectionTitle"));
    title->setFont(uiFont(20, 700, -0.4));
    followTheme(title, [title] {
      title->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().onSurface.name()));
    });
    column->addWidget(title);
    column->addSpacing(18);
    // Only the section shown gets a body here, so the others are not built until they are opened.
    // The show() below undoes the hide from parking.
    QWidget* body = bodyFor(s);
    body->setParent(holder);
    column->addWidget(body);
    body->show();
  }
  column->addStretch(1);
  auto* limit = new QWidget(holder);
  // Setting the layout moves the title and the body from the holder to this widget, whose maximum
  // width then limits them both.
  limit->setLayout(column);
  limit->setMaximumWidth(SettingsLayout::kContentMaxWidth);
  // No alignment flag: an aligned item gets its size hint, not the height its wrapped
  // texts need at the width it is given. The stretch after it takes what is left of 620.
  outer->addWidget(limit, 1);
  outer->addStretch(0);
  // The old holder goes, but not the bodies in it: they were parked above. The same
  // section shown again stays where it was scrolled to.
  const int scrolled = shown == _wideShown ? _content->verticalScrollBar()->value() : 0;
  _wideShown = shown;
  // On the first run takeWidget() returns null, and deleting null does nothing.
  delete _content->takeWidget();
  _content->setWidget(holder);
  if (scrolled > 0) {
    // A scroll bar cuts a value to its current range, so the new content is laid out first. The
    // range may still grow when pending layout events are handled: 340 against a maximum of 100
    // would become 100. The queued call sets the value once more after this one returns, and the
    // QPointer covers a scroll area destroyed in the meantime.
    holder->layout()->activate();
    _content->verticalScrollBar()->setValue(scrolled);
    QPointer<QScrollArea> area(_content);
    QMetaObject::invokeMethod(
        this, [area, scrolled] { if (area) area->verticalScrollBar()->setValue(scrolled); }, Qt::QueuedConnection);
  }
}

void SettingsScreen::rebuildPhone(const QList<Section>& sections) {
  // The list is refreshed even while a page covers it, so it is up to date when the page closes.
  clearLayout(_phoneList);
  for (const Section& s : sections) {
    const QString id = s.id;
    _phoneList->addWidget(new SectionRow(s, true, false, [this, id] { openSection(id); }, nullptr));
  }
  _phoneList->addStretch(1);
  if (_phoneSection) {
    // deleteLater() lets the old page outlive this call, so the body is taken from it before a new
    // page may receive the same one. That happens when a save changes the list while a section
    // that remains is open.
    _phoneSection->takeBody();
    _phoneSection->deleteLater();
    _phoneSection = nullptr;
  }
  _phoneListPage->setVisible(!_phonePage);
  if (!_phonePage) return;
  for (const Section& s : sections) {
    if (s.id != *_phonePage) continue;
    _phoneSection = new SettingsPage(s.title, _phonePageHost);
    _phoneSection->setObjectName(QStringLiteral("settingsPhonePage"));
    // The rebuilds delete the page through _phoneSection, so closing it must not delete it as
    // well.
    _phoneSection->setAttribute(Qt::WA_DeleteOnClose, false);
    QWidget* body = bodyFor(s);
    _phoneSection->setBody(body);
    body->show();
    connect(_phoneSection, &SettingsPage::backRequested, this, [this] {
      // After the click has returned: the page goes with the rebuild.
      QMetaObject::invokeMethod(this, [this] { closePhonePage(); }, Qt::QueuedConnection);
    });
    _phonePageHost->layout()->addWidget(_phoneSection);
  }
}

void SettingsScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = windowWidth() >= kWideMinWidth;
  // Most resizes stop here; a rebuild is due only when the width crosses kWideMinWidth.
  if (wide == _wide) return;
  // The section open on one side stays open on the other.
  if (wide) {
    // With "data" open on the phone, widening makes it the sidebar's choice. With just the list
    // showing, the earlier _section stays.
    if (_phonePage) _section = *_phonePage;
    _phonePage.reset();
  } else {
    // Narrowing always opens a page and not the list, as the wide layout always has a section
    // showing.
    _phonePage = shownSection();
  }
  _wide = wide;
  rebuild();
}

// The screen lies over the window's content without being in its layout, so its size is set by
// hand and eventFilter() keeps it matched to the window. Changing the parent hides a widget, hence
// show(); raise() puts it above its siblings.
void SettingsScreen::showOver(QWidget* context) {
  QWidget* window = context->window();
  setParent(window);
  setGeometry(window->rect());
  window->installEventFilter(this);
  show();
  raise();
}

bool SettingsScreen::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed: the base class returns false, so the window still handles its own
  // resize. A screen without a parent matches nothing, since the watched object is never null.
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

void SettingsScreen::paintEvent(QPaintEvent*) {
  // A plain child widget paints no background of its own, so without this fill the window's
  // content would show through.
  QPainter p(this);
  p.fillRect(rect(), ThemeColors::current().surface);
}
