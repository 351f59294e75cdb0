/*
 * Builds a settings page whose controls all edit one shared draft. A control never stores a value
 * of its own: it copies the current draft with one field changed and passes that to the draft
 * object's apply. The draftChanged signal then leads to showDraft, which updates the preview, the
 * mode buttons and each row. Every row builder adds a closure to _shows that knows how to display
 * its field, so the rows must exist before the first showDraft. Closures that set a widget whose
 * signal would edit the draft block that signal first.
 */
#include "app/screens/settings/theme_editor_screen.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "app/screens/settings/color_picker_dialog.h"
#include "app/screens/settings/settings_layout.h"
#include "app/screens/settings/theme_preview.h"
#include "app/state/theme_editor_draft.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

using Fields = ThemeEditorFields;

namespace {

// The colour is set inside the followTheme callback instead of once here, so the label can be
// restyled when the app's theme changes, which on this page happens while the user edits.
QLabel* themedLabel(const QString& text, const QFont& font, bool muted, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  l->setFont(font);
  followTheme(l, [l, muted] {
    const ThemeColors& t = ThemeColors::current();
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg((muted ? t.muted() : t.onSurface).name()));
  });
  return l;
}

// A colour row: the label over the colour's hex text, and its swatch at the end.
class ColorRow : public QWidget {
 public:
  // The row paints itself and has no child widgets, so the accessible name, focus policy and hover
  // attribute that a button would bring are set by hand.
  ColorRow(const QString& label, std::function<void()> action, QWidget* parent)
      : QWidget(parent), _label(label), _action(std::move(action)) {
    setFixedHeight(48);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(label);
  }
  // The outline comes from the caller because it belongs to the edited appearance, while the texts
  // are painted in the app's current theme. The hex code doubles as the accessible description,
  // since the swatch alone says nothing to a screen reader.
  void setColors(const QColor& color, const QColor& outline) {
    _color = color;
    _outline = outline;
    setAccessibleDescription(colorToHex(color));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeColors& t = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // WA_Hover, set in the constructor, is what makes Qt repaint the row when the pointer enters
    // or leaves; without it this tint could linger or come late.
    if (underMouse() || hasFocus()) p.fillRect(rect(), withAlpha(t.onSurface, 0.05));
    p.setPen(t.onSurface);
    p.setFont(uiFont(14));
    p.drawText(QRectF(0, 6, width() - 48, 20), Qt::AlignLeft | Qt::AlignVCenter, _label);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    p.setFont(mono);
    p.setPen(t.muted());
    p.drawText(QRectF(0, 26, width() - 48, 16), Qt::AlignLeft | Qt::AlignVCenter, colorToHex(_color));
    p.setPen(QPen(_outline, 1));
    p.setBrush(_color);
    // The half-pixel offsets centre the 1 px pen on whole pixels and keep the outline sharp. In a
    // 48 px high row the square starts at y = (48 - 32) / 2 + 0.5 = 8.5, so its stroke covers
    // exactly 8 to 40.
    p.drawRoundedRect(QRectF(width() - 32.5, (height() - 32) / 2.0 + 0.5, 31, 31), 8, 8);
  }
  // Acts on release and only inside the row, so pressing and then dragging off cancels the click.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) _action();
  }
  // Other keys go to the base class, which leaves them unaccepted so that parent widgets can still
  // handle them.
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) return _action();
    QWidget::keyPressEvent(e);
  }

 private:
  QString _label;
  std::function<void()> _action;
  QColor _color, _outline;
};

// Maps a value to the nearest slider step; the range must not be empty, as its width is the
// divisor. With a range of 10 to 20, 12.5 gives 0.25 * 1000 = 250, and 12.3456 gives 234.56,
// rounded to 235.
int toStep(double value, Fields::Range r) {
  return int(std::lround((value - r.min) / (r.max - r.min) * ThemeEditorScreen::kSliderSteps));
}
// Inverse of toStep up to rounding: in a range of 10 to 20, step 235 gives 10 + 10 * 235 / 1000 =
// 12.35. The product is a double before the division, so no fraction is lost to integer
// arithmetic.
double fromStep(int step, Fields::Range r) { return r.min + (r.max - r.min) * step / ThemeEditorScreen::kSliderSteps; }

}  // namespace

ThemeEditorScreen::ThemeEditorScreen(CorvelClient* client, const AppearanceSpec& start, QWidget* parent)
    : SettingsPage(QStringLiteral("Customize theme"), parent) {
  setObjectName(QStringLiteral("themeEditor"));
  // A send that fails says so over whatever the window shows then; the look stays.
  _draft = new ThemeEditorDraft(start, client, [] {
    // The navigator is looked up when the failure arrives and the lambda captures nothing, so it
    // does not depend on this page still existing.
    if (RootNavigator* nav = RootNavigator::root())
      if (NoticeArea* area = NoticeArea::of(nav)) area->showNotice(Notice::plain(QStringLiteral("Could not sync the theme.")));
  }, this);

  // The bar is found by object name; if there is none, _reset stays null and so does what
  // resetButton() returns.
  if (QWidget* bar = findChild<QWidget*>(QStringLiteral("settingsPageBar"))) {
    _reset = new QPushButton(QStringLiteral("Reset"), bar);
    _reset->setObjectName(QStringLiteral("themeReset"));
    _reset->setCursor(Qt::PointingHandCursor);
    _reset->setFont(uiFont(13, 600));
    followTheme(_reset, [this] {
      _reset->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                                .arg(ThemeColors::current().primary.name()));
    });
    bar->layout()->addWidget(_reset);
    connect(_reset, &QPushButton::clicked, _draft, &ThemeEditorDraft::reset);
  }

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _preview = new ThemePreview(start, 110, body);
  column->addWidget(_preview);
  column->addWidget(SettingsParts::gap(16, body));

  column->addWidget(SettingsParts::sectionLabel(QStringLiteral("MODE"), body));
  column->addWidget(SettingsParts::gap(8, body));
  auto* modes = new QHBoxLayout;
  modes->setSpacing(0);
  _dark = new QPushButton(QStringLiteral("Dark"), body);
  _light = new QPushButton(QStringLiteral("Light"), body);
  for (QPushButton* b : {_dark, _light}) {
    b->setObjectName(b == _dark ? QStringLiteral("modeDark") : QStringLiteral("modeLight"));
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(SettingsLayout::kControlHeight);
    modes->addWidget(b, 1);
    const bool left = b == _dark;
    // Light drops its left border so that the two buttons share a single 1 px line. HexArgb is
    // needed for the checked fill, because the default name() would lose its alpha.
    followTheme(b, [b, left] {
      const ThemeColors& t = ThemeColors::current();
      b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; %4 }"
                                      " QPushButton:checked { background: %3; }")
                           .arg(t.onSurface.name(), t.outline.name(), withAlpha(t.primary, 0.18).name(QColor::HexArgb),
                                left ? QStringLiteral("border-top-left-radius: 18px; border-bottom-left-radius: 18px;")
                                     : QStringLiteral("border-top-right-radius: 18px; border-bottom-right-radius: 18px;"
                                                      " border-left: none;")));
    });
    connect(b, &QPushButton::clicked, this, [this, left] {
      _draft->apply(_draft->draft().copyWith({.brightness = left ? Brightness::dark : Brightness::light}));
    });
  }
  column->addLayout(modes);
  column->addWidget(SettingsParts::gap(20, body));

  column->addWidget(SettingsParts::sectionLabel(QStringLiteral("TYPOGRAPHY"), body));
  column->addWidget(SettingsParts::gap(4, body));
  for (Fields::Font f : Fields::typographyFonts()) column->addWidget(fontRow(f));
  for (Fields::Slider s : Fields::typographySliders()) column->addWidget(sliderRow(s));
  column->addWidget(SettingsParts::gap(16, body));

  column->addWidget(SettingsParts::sectionLabel(QStringLiteral("CHROME"), body));
  column->addWidget(SettingsParts::gap(4, body));
  column->addWidget(fontRow(Fields::Font::chrome));
  column->addWidget(sliderRow(Fields::Slider::radius));
  column->addWidget(SettingsParts::gap(12, body));

  column->addWidget(SettingsParts::sectionLabel(QStringLiteral("COLORS"), body));
  column->addWidget(SettingsParts::gap(8, body));
  for (Fields::Color c : Fields::colors()) column->addWidget(colorRowFor(c));

  setBody(body);
  // The margins go on the layout of the scroll area's widget, which can be reached only after
  // setBody.
  if (QWidget* holder = scrollArea()->widget()) holder->layout()->setContentsMargins(16, 12, 16, 32);
  // Fills the controls once by hand, since the signal connected below reports only later changes.
  showDraft(_draft->draft());
  connect(_draft, &ThemeEditorDraft::draftChanged, this, [this] { showDraft(_draft->draft()); });
}

ThemeEditorScreen::~ThemeEditorScreen() {
  // Leaving sends the last edit once, whatever the timer did. The draft goes after this
  // page has, so the window repaints in that last look without it.
  _draft->finishLater();
}

// The row is created without a parent and gets one when the caller adds it to the column. The box
// is also kept in _fonts under the enum's integer value, which fontBox() looks up.
QWidget* ThemeEditorScreen::fontRow(Fields::Font font) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 4, 0, 4);
  line->addWidget(themedLabel(Fields::label(font), uiFont(14), false, row), 1);
  auto* box = new QComboBox(row);
  box->setObjectName(QStringLiteral("fontBox_") + Fields::label(font));
  box->setAccessibleName(Fields::label(font));
  for (const Fields::Choice& c : Fields::choices(font)) box->addItem(c.label, c.key);
  line->addWidget(box);
  _fonts.insert(int(font), box);
  // The activated signal fires only for a choice made by the user, not for setCurrentIndex, so
  // showing a draft cannot apply it again.
  connect(box, &QComboBox::activated, this, [this, box, font](int index) {
    const QString key = box->itemData(index).toString();
    // An entry with an empty key can be listed, but picking it leaves the draft alone.
    if (!key.isEmpty()) _draft->apply(Fields::with(_draft->draft(), font, key));
  });
  _shows << [box, font](const AppearanceSpec& d) {
    const QSignalBlocker block(box);
    // findData gives -1 for a key that is not in the list, which leaves the box with nothing
    // selected.
    box->setCurrentIndex(box->findData(Fields::shownKey(d, font)));
  };
  return row;
}

// Works like fontRow, with the range read once and captured by both closures so that the two
// conversions agree.
QWidget* ThemeEditorScreen::sliderRow(Fields::Slider slider) {
  const Fields::Range range = Fields::range(slider);
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  QLabel* label = themedLabel(Fields::label(slider), uiFont(14), false, row);
  label->setFixedWidth(110);
  line->addWidget(label);
  auto* s = new QSlider(Qt::Horizontal, row);
  s->setObjectName(QStringLiteral("slider_") + Fields::label(slider));
  s->setAccessibleName(Fields::label(slider));
  s->setRange(0, kSliderSteps);
  line->addWidget(s, 1);
  QLabel* text = themedLabel(QString(), uiFont(12), true, row);
  text->setFixedWidth(44);
  text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(text);
  _sliders.insert(int(slider), s);
  _sliderTexts.insert(int(slider), text);
  // Unlike activated on a combo box, valueChanged also fires for setValue, so each step of a drag
  // edits the draft and any programmatic move must be blocked.
  connect(s, &QSlider::valueChanged, this, [this, slider, range](int step) {
    _draft->apply(Fields::with(_draft->draft(), slider, fromStep(step, range)));
  });
  _shows << [s, text, slider, range](const AppearanceSpec& d) {
    // Without the blocker, merely showing a draft would write the rounded step back into it: in a
    // range of 10 to 20, 12.3456 would turn into 12.35.
    const QSignalBlocker block(s);
    s->setValue(toStep(Fields::shownValue(d, slider), range));
    // The text is formatted from value and the handle is placed from shownValue, so the text is
    // not limited to what a slider step can express.
    text->setText(Fields::valueText(slider, Fields::value(d, slider)));
  };
  return row;
}

QWidget* ThemeEditorScreen::colorRowFor(Fields::Color color) {
  auto* row = new ColorRow(Fields::label(color), [this, color] { editColor(color); }, nullptr);
  row->setObjectName(QStringLiteral("colorRow_") + Fields::label(color));
  _colorRows.insert(int(color), row);
  // The outline is taken from the draft being shown, not from ThemeColors, so the swatch matches
  // the edited appearance.
  _shows << [row, color](const AppearanceSpec& d) { row->setColors(Fields::value(d, color), d.colors().outline()); };
  return row;
}

void ThemeEditorScreen::editColor(Fields::Color color) {
  // The picker's callback may run after this page is gone; the QPointer is null by then and the
  // result is dropped.
  QPointer<ThemeEditorScreen> self(this);
  ColorPickerDialog::open(this, Fields::label(color), Fields::value(_draft->draft(), color),
                          [self, color](std::optional<QColor> picked) {
                            if (!self || !picked) return;
                            // Reads the draft again at this point instead of capturing it when the
                            // dialog opened, so edits made in between are kept. No picked colour
                            // means no change.
                            self->_draft->apply(Fields::with(self->_draft->draft(), color, *picked));
                          });
}

// The mode buttons need no signal blocker: they are wired to clicked, which setChecked does not
// emit.
void ThemeEditorScreen::showDraft(const AppearanceSpec& d) {
  _preview->setAppearance(d);
  _dark->setChecked(d.isDark());
  _light->setChecked(!d.isDark());
  for (const auto& f : _shows) f(d);
}
