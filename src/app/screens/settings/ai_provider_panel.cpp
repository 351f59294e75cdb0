/*
 * Shows the state of one AI provider and lets the user edit it, through three sibling views: a
 * spinner, a box for the managed case and a form. The constructor builds them all and starts a
 * load, whose answer is copied into a few flags and into the text fields. Saving sends the fields
 * and then loads again, so the flags come from the server and not from what was typed. Both paths
 * end in render(), which derives what is visible from those flags. Replies arrive later, so their
 * handlers hold a guarded pointer and do nothing once the panel is gone.
 */
#include "app/screens/settings/ai_provider_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/settings/settings_layout.h"
#include "app/state/ai_provider_controller.h"
#include "app/util/futures.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {

// An icon drawn at paint time in a colour chosen by the panel.
class PanelIcon : public QWidget {
 public:
  PanelIcon(int side, QWidget* parent) : QWidget(parent) { setFixedSize(side, side); }
  // Stores the look and asks for a repaint; render() calls this again with fresh colours, since
  // the icon keeps a copy of its colour and does not look up the theme itself.
  void set(AppIcon icon, const QColor& color) {
    _icon = icon;
    _color = color;
    update();
  }
  AppIcon icon() const { return _icon; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintIcon(p, QRectF(rect()), _icon, _color);
  }

 private:
  AppIcon _icon = AppIcon::circleOutlined;
  QColor _color;
};

// The bordered box of the managed state, painted so that its border follows the theme.
class ManagedOutline : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ThemeColors::current().outline, 1));
    // A pen one pixel wide is centred on its path, so the path is moved in by half a pixel to keep
    // the whole stroke inside the widget. For a box 100 wide the path runs from 0.5 to 99.5 and
    // the stroke covers 0 to 100.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

// Sets font, wrapping and interaction but no colour: colours depend on the theme and are applied
// in render().
QLabel* panelLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* l = plainLabel(text, parent);
  l->setFont(font);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::NoTextInteraction);
  return l;
}

// HexArgb writes the colour as #AARRGGBB, so a translucent colour keeps its alpha in the style
// sheet; half-transparent black becomes #80000000, where the plain name would give an opaque
// #000000.
void setPanelTextColor(QLabel* label, const QColor& color) {
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
}

}  // namespace

AiProviderPanel::AiProviderPanel(AiProviderController* provider, Texts texts, QWidget* parent)
    : QWidget(parent), _provider(provider), _texts(std::move(texts)) {
  // The controller arrives without a parent being required; from here on it is destroyed together
  // with the panel.
  _provider->setParent(this);
  setObjectName(QStringLiteral("aiProviderPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  _spinnerBox = new QWidget(this);
  auto* spinnerRow = new QHBoxLayout(_spinnerBox);
  spinnerRow->setContentsMargins(24, 24, 24, 24);
  auto* spinner = new BusySpinner(20, 2, _spinnerBox);
  spinnerRow->addWidget(spinner, 0, Qt::AlignCenter);
  column->addWidget(_spinnerBox);

  _managedBox = buildManagedBox();
  column->addWidget(_managedBox);
  _form = buildForm();
  column->addWidget(_form);

  // Must come after both build functions, because render() dereferences the widgets they create.
  followTheme(this, [this, spinner] {
    spinner->setColor(ThemeColors::current().primary);
    render();
  });
  // _loading starts out true, so the spinner is the view shown until this first load is answered,
  // whether it succeeds or fails.
  load();
}

// Creates the box with an empty text and no icon chosen yet; render() fills in both, as they
// depend on the loaded flags and the theme.
QWidget* AiProviderPanel::buildManagedBox() {
  auto* box = new ManagedOutline(this);
  box->setObjectName(QStringLiteral("aiManagedBox"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(14, 14, 14, 14);
  row->setSpacing(12);
  _managedIcon = new PanelIcon(22, box);
  _managedIcon->setObjectName(QStringLiteral("aiManagedIcon"));
  row->addWidget(_managedIcon, 0, Qt::AlignTop);
  _managedText = panelLabel(QString(), uiFont(12.5), box);
  _managedText->setObjectName(QStringLiteral("aiManagedText"));
  row->addWidget(_managedText, 1);
  return box;
}

// Builds the form from top to bottom and stores the widgets that render(), load() and save() need
// later. The texts that never change are set here, the rest is left to render().
QWidget* AiProviderPanel::buildForm() {
  auto* form = new QWidget(this);
  form->setObjectName(QStringLiteral("aiForm"));
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  column->addWidget(SettingsParts::bodyText(_texts.description, form));
  column->addWidget(SettingsParts::gap(16, form));

  auto* status = new QHBoxLayout;
  status->setSpacing(8);
  auto* statusIcon = new PanelIcon(18, form);
  statusIcon->setObjectName(QStringLiteral("aiStatusIcon"));
  _statusIcon = statusIcon;
  status->addWidget(statusIcon, 0, Qt::AlignVCenter);
  _statusText = panelLabel(QString(), uiFont(13.5, 600), form);
  _statusText->setObjectName(QStringLiteral("aiStatus"));
  status->addWidget(_statusText, 1, Qt::AlignVCenter);
  column->addLayout(status);
  column->addWidget(SettingsParts::gap(18, form));

  // A labelled one-line field with an optional explanatory line under it.
  auto field = [&](const QString& name, const QString& label, const QString& helper) {
    auto* caption = panelLabel(label, uiFont(12.5, 600), form);
    // The "Label" and "Helper" endings are more than names: render() finds these labels by their
    // ending to colour them, so a renamed one would lose its theme colour.
    caption->setObjectName(name + QStringLiteral("Label"));
    column->addWidget(caption);
    column->addSpacing(4);
    auto* edit = new QLineEdit(form);
    edit->setObjectName(name);
    edit->setAccessibleName(label);
    edit->setFont(uiFont(13.5));
    edit->setMinimumHeight(SettingsLayout::kControlHeight);
    caption->setBuddy(edit);
    column->addWidget(edit);
    // Without a helper text neither the line nor the small space above it is added, as for the key
    // field.
    if (!helper.isEmpty()) {
      column->addSpacing(4);
      auto* line = panelLabel(helper, uiFont(12), form);
      line->setObjectName(name + QStringLiteral("Helper"));
      column->addWidget(line);
    }
    return edit;
  };
  _key = field(QStringLiteral("aiKeyField"), _texts.keyLabel, QString());
  // A secret: drawn as bullets, no suggestions, and nothing that would rewrite it.
  _key->setEchoMode(QLineEdit::Password);
  _key->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                            Qt::ImhHiddenText);
  _key->setContextMenuPolicy(Qt::NoContextMenu);
  column->addWidget(SettingsParts::gap(12, form));
  _model = field(QStringLiteral("aiModelField"), QStringLiteral("Model"), _texts.modelHelper);
  _model->setPlaceholderText(_texts.modelHint);
  // Set before the first answer arrives: a model name from the server replaces it, an empty one
  // leaves it standing.
  _model->setText(_texts.initialModel);
  column->addWidget(SettingsParts::gap(12, form));
  _baseUrl = field(QStringLiteral("aiBaseUrlField"), QStringLiteral("API base URL (optional)"),
                   QStringLiteral("For OpenAI-compatible providers"));
  _baseUrl->setPlaceholderText(_texts.baseUrlHint);
  column->addWidget(SettingsParts::gap(18, form));

  _saveButton = new QPushButton(QStringLiteral("Save"), form);
  _saveButton->setObjectName(QStringLiteral("aiSave"));
  _saveButton->setCursor(Qt::PointingHandCursor);
  _saveButton->setFont(uiFont(13.5, 600));
  _saveButton->setFixedHeight(38);
  column->addWidget(_saveButton, 0, Qt::AlignLeft);
  connect(_saveButton, &QPushButton::clicked, this, &AiProviderPanel::save);

  // Kept as a member so that render() can hide it along with the message; otherwise an empty strip
  // would remain under the button.
  _messageGap = SettingsParts::gap(12, form);
  column->addWidget(_messageGap);
  _messageText = panelLabel(QString(), uiFont(12.5), form);
  _messageText->setObjectName(QStringLiteral("aiMessage"));
  column->addWidget(_messageText);
  return form;
}

// Fetches the settings and calls `then`, if given, after success and failure alike, but not when
// the panel has been destroyed. _loading is cleared here and not set again, so a reload after a
// save leaves the form on screen instead of flashing the spinner.
void AiProviderPanel::load(std::function<void()> then) {
  QPointer<AiProviderPanel> self(this);
  // A failed load leaves the flags and fields as they were. If it was the first one, _enabled and
  // _managed are still false, so the user gets the form with "Not configured".
  auto failed = [self, then] {
    if (!self) return;
    self->_loading = false;
    self->render();
    if (then) then();
  };
  Futures::then(_provider->load(), this, [self, then, failed](QFuture<AiProviderSettings> f) {
    if (!self) return;
    AiProviderSettings settings;
    try {
      settings = Futures::value(f);
    } catch (...) {
      return failed();
    }
    // The flags are taken over before render(), which reads them to choose the view, the status
    // row and the key hint.
    self->_enabled = settings.enabled;
    self->_managed = settings.managed;
    self->_hasKey = settings.hasKey;
    // An empty value keeps what the field holds (the default model, what was typed).
    if (!settings.model.isEmpty()) self->_model->setText(settings.model);
    if (!settings.baseUrl.isEmpty()) self->_baseUrl->setText(settings.baseUrl);
    self->_loading = false;
    self->render();
    if (then) then();
  });
}

// Runs in two steps, the save and then a reload, with _saving true across both so that the button
// stays disabled until the reload has ended too. A successful run passes through render() three
// times: at the start, when the reload ends, and when the message is set.
void AiProviderPanel::save() {
  if (_saving) return;
  _saving = true;
  // The message of an earlier attempt goes away first, so it can't be taken for the result of this
  // one.
  _message.reset();
  render();
  QPointer<AiProviderPanel> self(this);
  // The common end of both outcomes: it sets the message and releases _saving before the one
  // render() that shows them. A path that skipped it would leave the button disabled.
  auto finished = [self](std::optional<QString> message) {
    if (!self) return;
    self->_message = std::move(message);
    self->_saving = false;
    self->render();
  };
  // Trimming drops spaces and line ends picked up when pasting. A blank key field is sent as an
  // empty string, which the stored-key hint presents to the user as keeping the present key.
  Futures::then(_provider->save(_key->text().trimmed(), _model->text().trimmed(), _baseUrl->text().trimmed()),
                this, [self, finished](QFuture<void> f) {
                  try {
                    Futures::value(f);
                  } catch (...) {
                    // What was typed stays, the key included, so that the user can try again.
                    return finished(kSaveFailed);
                  }
                  if (!self) return;
                  // The server has the key now: it leaves the field, and with it the field's undo.
                  self->_key->setText(QString());
                  // The reload refreshes _hasKey, which switches the hint of the emptied key field
                  // to the stored one. The saved message appears even if this reload fails, since
                  // load() calls back either way and the save itself went through.
                  self->load([self, finished] {
                    if (self) finished(self->_texts.savedMessage);
                  });
                });
}

// Brings the widgets in line with the flags, the message and the current theme. It changes none of
// those flags, so it can be run again at any time after construction.
void AiProviderPanel::render() {
  const ThemeColors& t = ThemeColors::current();
  // The three conditions exclude each other, so exactly one view is shown: the spinner while
  // loading, then the box if managed, otherwise the form.
  _spinnerBox->setVisible(_loading);
  _managedBox->setVisible(!_loading && _managed);
  _form->setVisible(!_loading && !_managed);

  // The member is declared as a plain QWidget because PanelIcon exists only in this file; the cast
  // holds as long as the build functions store a PanelIcon there.
  static_cast<PanelIcon*>(_managedIcon)->set(AppIcon::cloudDoneOutlined, t.primary);
  // Managed and enabled are separate flags: a managed provider may still be off for this account,
  // and then the box says so.
  _managedText->setText(_enabled ? _texts.managedEnabled
                                 : QStringLiteral("Managed by Corvel Cloud (not enabled for this account)."));
  setPanelTextColor(_managedText, t.muted());

  static_cast<PanelIcon*>(_statusIcon)
      ->set(_enabled ? AppIcon::checkCircleFilled : AppIcon::circleOutlined, _enabled ? t.primary : t.muted());
  _statusText->setText(_enabled ? _texts.enabledLabel : QStringLiteral("Not configured"));
  setPanelTextColor(_statusText, t.onSurface);

  _key->setPlaceholderText(_hasKey ? kKeyStoredHint : _texts.keyPrefixHint);
  // On focus the border grows from 1 to 2 pixels and the padding shrinks by one, so the text
  // doesn't move: 1 + 6 equals 2 + 5 vertically, and 1 + 10 equals 2 + 9 horizontally.
  const QString fieldStyle =
      QStringLiteral("QLineEdit { color: %1; background: transparent; border: 1px solid %2; border-radius: 8px;"
                     " padding: 6px 10px; } QLineEdit:focus { border: 2px solid %3; padding: 5px 9px; }")
          .arg(t.onSurface.name(QColor::HexArgb), t.outline.name(QColor::HexArgb), t.primary.name(QColor::HexArgb));
  for (QLineEdit* edit : {_key, _model, _baseUrl}) edit->setStyleSheet(fieldStyle);
  // Goes by the name endings given in buildForm(). Labels with other names, such as the
  // description, keep the look they were created with.
  for (QLabel* label : _form->findChildren<QLabel*>()) {
    if (label == _statusText || label == _messageText) continue;
    if (label->objectName().endsWith(QLatin1String("Label"))) setPanelTextColor(label, t.onSurface);
    else if (label->objectName().endsWith(QLatin1String("Helper"))) setPanelTextColor(label, t.muted());
  }

  _saveButton->setText(_saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
  _saveButton->setEnabled(!_saving);
  // The arguments are filled in over three calls, each taking the lowest markers left: two colours
  // for %1 and %2, the radius for %3, then three colours for %4 to %6. A new marker has to keep
  // that order.
  _saveButton->setStyleSheet(
      QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: %3px; padding: 0 24px; }"
                     " QPushButton:hover { background: %4; } QPushButton:disabled { color: %5; background: %6; }")
          .arg(t.onPrimary.name(QColor::HexArgb), t.primary.name(QColor::HexArgb))
          .arg(int(t.radius))
          .arg(t.primary.darker(108).name(QColor::HexArgb), withAlpha(t.onSurface, 0.38).name(QColor::HexArgb),
               withAlpha(t.onSurface, 0.12).name(QColor::HexArgb)));

  _messageGap->setVisible(_message.has_value());
  _messageText->setVisible(_message.has_value());
  _messageText->setText(_message.value_or(QString()));
  setPanelTextColor(_messageText, t.muted());
  // Sent last, so a listener finds flags and widgets already in agreement. Theme changes also pass
  // through here, so the signal can come with the flags unchanged.
  emit stateChanged();
}
