/*
 * Shows the site settings as one of three stacked pages: a spinner, an error text or the content.
 * The section chosen at construction decides which parts of the content are built, and the members
 * of a part left out stay null. SiteIdentityController holds the identity state: its signals lead
 * to refresh(), which sets the page, the busy buttons and the avatar controls from it. Text fields
 * are filled only when an identity loads, and go back to the controller through save(). A picked
 * avatar is read and scaled on a worker thread before the controller uploads it.
 */
#include "app/screens/settings/site_settings_screen.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "app/screens/settings/settings_layout.h"
#include "app/screens/settings/site_address_panel.h"
#include "app/screens/settings/site_form_field.h"
#include "app/state/notice.h"
#include "app/state/site_identity_controller.h"
#include "app/util/avatar_image.h"
#include "app/util/futures.h"
#include "app/widgets/busy_spinner.h"
#include "app/widgets/follow_theme.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/settings_parts.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/themed_button.h"
#include "app/widgets/ui_font.h"
#include "platform/pickers.h"
#include "platform/stand_ins.h"

namespace {

// How much of a file's head the type look-up reads.
constexpr qsizetype kAvatarSniffBytes = 4096;

// The avatar in its circle, or a person outline without one.
class AvatarCircle : public QWidget {
 public:
  explicit AvatarCircle(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("siteAvatar"));
    setFixedSize(2 * SiteSettingsScreen::kAvatarRadius, 2 * SiteSettingsScreen::kAvatarRadius);
    // The fill and the outline take their colours at paint time, so a repaint is enough to follow
    // a theme change.
    followTheme(this, [this] { update(); });
  }
  // A null image brings back the person outline.
  void setImage(const QImage& image) {
    _image = image;
    update();
  }
  bool hasImage() const { return !_image.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const ThemeColors& t = ThemeColors::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    // The fill is painted under an image too and shows through its transparent parts. The plain
    // surface colour stands in when the theme has no valid container colour.
    p.fillPath(circle, t.surfaceContainerHighest.isValid() ? t.surfaceContainerHighest : t.surface);
    if (!_image.isNull()) {
      p.setClipPath(circle);
      // Cover the circle: the shorter side fills it, the longer is cut.
      const QSizeF fitted = QSizeF(_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
      // The overhang is split evenly: in a circle 80 pixels wide, a 400x200 image is scaled to
      // 160x80 and starts at x = -40, so 40 pixels are cut on each side.
      const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
      p.drawImage(target, _image);
      return;
    }
    paintIcon(p, QRectF((width() - 30) / 2.0, (height() - 30) / 2.0, 30, 30), AppIcon::personOutlined, t.muted());
  }

 private:
  QImage _image;
};

QWidget* identityCaption(const QString& text, QWidget* parent) { return SettingsParts::bodyText(text, parent); }

}  // namespace

// Builds the pages first and starts the loads last, so that the signal connections and the widgets
// they touch exist before an answer can arrive. Without the identity part, _name and _save stay
// null; without the address part, _address does.
SiteSettingsScreen::SiteSettingsScreen(CorvelClient* client, SiteSection section, QWidget* parent)
    : QWidget(parent), _site(new SiteIdentityController(client, this)), _section(section) {
  setObjectName(QStringLiteral("siteSettings"));
  // One page at a time: waiting, the load's failure, or the content.
  _pages = new QStackedLayout(this);

  _waiting = new QWidget(this);
  auto* waitingBox = new QVBoxLayout(_waiting);
  waitingBox->setContentsMargins(24, 24, 24, 24);
  _spinner = new BusySpinner(24, 2.5, _waiting);
  waitingBox->addWidget(_spinner, 0, Qt::AlignHCenter | Qt::AlignTop);
  _pages->addWidget(_waiting);

  _errorLabel = plainLabel(this);
  _errorLabel->setObjectName(QStringLiteral("siteError"));
  _errorLabel->setWordWrap(true);
  _errorLabel->setFont(uiFont(13.5));
  _errorLabel->setContentsMargins(12, 12, 12, 12);
  _errorLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  _pages->addWidget(_errorLabel);

  _content = new QWidget(this);
  auto* content = new QVBoxLayout(_content);
  content->setContentsMargins(0, 0, 0, 0);
  content->setSpacing(0);
  if (_section != SiteSection::identity) {
    _address = new SiteAddressPanel(client, _content);
    content->addWidget(_address);
  }
  if (_section == SiteSection::all) {
    _divider = new QWidget(_content);
    _divider->setObjectName(QStringLiteral("siteDivider"));
    _divider->setFixedHeight(36);
    // The gap stays hidden until the address panel reports content, so a failed address load
    // leaves no empty space above the identity.
    _divider->hide();
    content->addWidget(_divider);
    connect(_address, &SiteAddressPanel::contentChanged, this, [this] { _divider->setVisible(_address->hasContent()); });
  }
  if (_section != SiteSection::addressAndDomains) {
    content->addWidget(buildIdentity());
    content->addWidget(SettingsParts::gap(28, _content));
    _save = new ThemedButton(QStringLiteral("Save"), ThemedButton::Kind::filled, _content);
    _save->setObjectName(QStringLiteral("siteSave"));
    _save->setFixedHeight(SettingsLayout::kTallButtonHeight);
    _save->setFont(uiFont(15.5, 600));
    content->addWidget(_save);
    connect(_save, &QPushButton::clicked, this, &SiteSettingsScreen::save);
  }
  _pages->addWidget(_content);

  followTheme(this, [this] {
    const ThemeColors& t = ThemeColors::current();
    _spinner->setColor(t.primary);
    _errorLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(t.onSurface.name(QColor::HexArgb)));
  });

  // With only the address part there is no identity to fetch, and the controller's signals stay
  // unconnected.
  if (_section != SiteSection::addressAndDomains) load();
  if (_address) _address->start();
  // Picks the first page at once, without waiting for a signal; the address-only form never asks
  // for the waiting page.
  refresh();
}

// Creates the identity widgets and returns their box for the constructor to place. refresh() and
// save() test _name to learn whether this has run, so the fields and avatar controls must be
// created together.
QWidget* SiteSettingsScreen::buildIdentity() {
  auto* box = new QWidget(_content);
  box->setObjectName(QStringLiteral("siteIdentity"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(identityCaption(QStringLiteral("Shown on your published blog: the name and copyright in the footer, and "
                                           "your profile. Leave a field blank to hide it."),
                            box));
  column->addWidget(SettingsParts::gap(14, box));
  _name = new SiteFormField(QStringLiteral("Display name"), QString(), 1, box);
  _name->setObjectName(QStringLiteral("siteName"));
  column->addWidget(_name);
  column->addWidget(SettingsParts::gap(12, box));
  _tagline = new SiteFormField(QStringLiteral("Tagline (optional)"), QStringLiteral("A short line shown after your name"), 1, box);
  _tagline->setObjectName(QStringLiteral("siteTagline"));
  column->addWidget(_tagline);
  column->addWidget(SettingsParts::gap(12, box));
  column->addWidget(identityCaption(QStringLiteral("Your About page comes from a note: publish one titled \"About\" and it "
                                           "appears at /about on your site."),
                            box));
  column->addWidget(SettingsParts::gap(20, box));
  column->addWidget(SettingsParts::sectionLabel(QStringLiteral("AVATAR"), box));
  column->addWidget(SettingsParts::gap(10, box));

  auto* avatarRow = new QHBoxLayout;
  avatarRow->setSpacing(16);
  _avatar = new AvatarCircle(box);
  avatarRow->addWidget(_avatar, 0, Qt::AlignVCenter);
  auto* side = new QVBoxLayout;
  side->setSpacing(6);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  _upload = new ThemedButton(QStringLiteral("Upload"), ThemedButton::Kind::tonal, box);
  _upload->setObjectName(QStringLiteral("siteAvatarUpload"));
  _upload->setAppIcon(AppIcon::upload, 18);
  buttons->addWidget(_upload);
  _removeAvatar = new ThemedButton(QStringLiteral("Remove"), ThemedButton::Kind::text, box);
  _removeAvatar->setObjectName(QStringLiteral("siteAvatarRemove"));
  buttons->addWidget(_removeAvatar);
  buttons->addStretch(1);
  side->addLayout(buttons);
  side->addWidget(identityCaption(QStringLiteral("A square image works best. Stored with your library."), box));
  avatarRow->addLayout(side, 1);
  column->addLayout(avatarRow);
  column->addWidget(SettingsParts::gap(16, box));
  column->addWidget(identityCaption(QStringLiteral("Links (X, Instagram, GitHub, …) live on your About page or in a post — add "
                                           "them there as markdown."),
                            box));
  connect(_upload, &QPushButton::clicked, this, &SiteSettingsScreen::pickAvatar);
  connect(_removeAvatar, &QPushButton::clicked, this, [this] {
    // Only here: the server keeps the old avatar until Save.
    _site->clearAvatar();
  });
  // Return in the tagline only drops the focus; saving takes a click on Save.
  connect(_tagline, &SiteFormField::submitted, this, [this] { _tagline->line()->clearFocus(); });
  return box;
}

// The text is dropped when the panel is not inside a notice area.
void SiteSettingsScreen::snack(const QString& text) {
  if (NoticeArea* area = NoticeArea::of(this)) area->showNotice(Notice::plain(text));
}

// The section is tested first because load() never runs for the address part alone, so the
// controller's loading state must not hold that form on the spinner.
bool SiteSettingsScreen::isLoading() const { return _section != SiteSection::addressAndDomains && _site->loading(); }
bool SiteSettingsScreen::isSaving() const { return _site->saving(); }
bool SiteSettingsScreen::isUploading() const { return _site->uploading(); }
QString SiteSettingsScreen::errorText() const { return _site->error(); }
QString SiteSettingsScreen::avatarUrl() const { return _site->avatarUrl(); }

// Connects the controller and only then starts the request. Call it once: a second call would
// connect everything again and run each handler twice.
void SiteSettingsScreen::load() {
  connect(_site, &SiteIdentityController::identityLoaded, this, [this](const SiteIdentity& identity) {
    // The fields are filled here and not in refresh(), which runs on each change and would
    // overwrite what the user is typing.
    _name->setText(identity.name);
    _tagline->setText(identity.tagline);
  });
  connect(_site, &SiteIdentityController::changed, this, &SiteSettingsScreen::refresh);
  connect(_site, &SiteIdentityController::notice, this, &SiteSettingsScreen::snack);
  // The cast holds because buildIdentity() makes _avatar an AvatarCircle, and load() runs only for
  // sections that have called it.
  connect(_site, &SiteIdentityController::avatarImage, this,
          [this](const QImage& image) { static_cast<AvatarCircle*>(_avatar)->setImage(image); });
  connect(_site, &SiteIdentityController::saved, this, [this] {
    // The route that holds the panel goes away.
    if (RootNavigator* nav = RootNavigator::of(this)) {
      QWidget* route = nav->routeOf(this);
      // The navigator's first route is left open, so a panel placed there stays on screen after
      // saving.
      if (route && route != nav->first()) route->close();
    }
  });
  _site->load();
}

// Brings the widgets in line with the controller; connected to its changed signal and called once
// by the constructor.
void SiteSettingsScreen::refresh() {
  const QString error = _site->error();
  _errorLabel->setText(error);
  // Loading wins over an error, and an error over the content. In the combined form the error page
  // therefore covers the address part as well.
  _pages->setCurrentWidget(isLoading() ? _waiting : !error.isEmpty() ? static_cast<QWidget*>(_errorLabel) : _content);
  if (_save) _save->setBusy(_site->saving());
  if (_name) refreshAvatar();
}

void SiteSettingsScreen::refreshAvatar() {
  // A URL of nothing but spaces counts as no avatar, which hides Remove and labels the other
  // button Upload.
  const bool set = !_site->avatarUrl().trimmed().isEmpty();
  _upload->setLabel(set ? QStringLiteral("Change") : QStringLiteral("Upload"));
  _upload->setBusy(_site->uploading());
  _removeAvatar->setVisible(set);
  _removeAvatar->setEnabled(!_site->uploading());
  // Asked for on each refresh, even without a URL; the picture comes back through the avatarImage
  // signal connected in load().
  _site->fetchAvatar();
}

// Runs in three steps: the picker answers, a worker prepares the file, and the GUI thread hands it
// to the controller. A pick is refused while an upload is under way.
void SiteSettingsScreen::pickAvatar() {
  if (_site->uploading()) return;
  Pickers* pickers = StandIns::pickers();
  if (!pickers) return snack(QStringLiteral("Could not open the picker."));
  // The panel can be destroyed while the picker is open or the worker runs. The guarded pointer
  // then reads null, and the callbacks stop before touching it.
  QPointer<SiteSettingsScreen> self(this);
  Futures::then(
      pickers->pickFiles(QStringLiteral("Choose an avatar"),
                         {QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp *.bmp)")}, false),
      this, [self](QFuture<std::optional<QStringList>> f) {
        if (!self) return;
        std::optional<QStringList> picked;
        try {
          // result() throws again whatever exception the picker's future holds, and the catch
          // turns it into a notice.
          picked = f.result();
        } catch (...) {
          return self->snack(QStringLiteral("Could not open the picker."));
        }
        // No answer, an empty list and an empty path all end quietly, as a cancelled choice. Of
        // several paths only the first is used.
        if (!picked || picked->isEmpty() || picked->first().isEmpty()) return;
        const QString path = picked->first();
        // Takes what follows the last slash: "/pics/cat.png" gives "cat.png", while a path ending
        // in a slash gives nothing and the upload is named "avatar".
        const QString segment = path.section(u'/', -1);
        const QString name = segment.isEmpty() ? QStringLiteral("avatar") : QFileInfo(path).fileName();
        // Set before the file is read, so the busy state covers the preparation too. The last step
        // then ends in failUpload() or uploadAvatar().
        self->_site->setUploading();
        // Read, typed and scaled off the GUI thread: photos can be large.
        struct Prepared {
          bool ok = false;
          AvatarImage::Encoded file;
        };
        Futures::then(
            QtConcurrent::run([path, name, segment]() {
              // This part runs on a worker thread, so it uses only its copied strings and must not
              // touch the panel or the controller. ok stays false only when the file cannot be
              // opened.
              Prepared out;
              QFile file(path);
              if (!file.open(QIODevice::ReadOnly)) return out;
              const QByteArray bytes = file.readAll();
              out.ok = true;
              // When scaling gives no result, the file goes up with its original bytes and a
              // content type looked up below.
              if (std::optional<AvatarImage::Encoded> small = AvatarImage::scaled(bytes, name)) {
                out.file = *small;
                return out;
              }
              const QMimeType type =
                  QMimeDatabase().mimeTypeForFileNameAndData(segment, bytes.left(kAvatarSniffBytes));
              // The type comes from the name and the first 4096 bytes. If the look-up knows
              // neither, it answers with its default type, and image/jpeg is sent instead.
              out.file = {bytes,
                          type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("image/jpeg"),
                          name};
              return out;
            }),
            self, [self](const Prepared& prepared) {
              if (!self) return;
              if (!prepared.ok) return self->_site->failUpload(QStringLiteral("Could not read the image."));
              self->_site->uploadAvatar(prepared.file.bytes, prepared.file.contentType,
                                        prepared.file.fileName);
            });
      });
}

// Does nothing in the address-only form, which has no fields. The avatar is not passed along,
// because uploads and removals have already gone to the controller; its saved signal then closes
// the route.
void SiteSettingsScreen::save() {
  if (!_name) return;
  _site->save(_name->text(), _tagline->text());
}
