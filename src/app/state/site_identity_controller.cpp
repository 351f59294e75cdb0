/*
 * Keeps the loaded avatar address and socials as a draft, which uploadAvatar() and clearAvatar()
 * change and save() sends whole, with the name and tagline its caller passes. Requests answer in
 * continuations, and each checks that the object still exists before it touches a field. Callers
 * raise the upload flag through setUploading(); a finished upload lowers it through failUpload(),
 * a success with an empty text and so without a notice.
 */
#include "app/state/site_identity_controller.h"

#include <QPointer>
#include <QUrl>

#include "app/api/corvel_client.h"
#include "app/api/http_request.h"
#include "app/api/unauthorized.h"
#include "app/util/futures.h"

SiteIdentityController::SiteIdentityController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {}

void SiteIdentityController::clearAvatar() {
  _avatarUrl.clear();
  emit changed();
}

void SiteIdentityController::load() {
  if (!_client) {
    _loading = false;
    _error = QStringLiteral("Could not load the site settings.");
    return;
  }
  QPointer<SiteIdentityController> self(this);
  Futures::then(_client->siteIdentity(), this, [self](QFuture<SiteIdentity> f) {
    if (!self) return;
    try {
      // result() rethrows a failed request's exception before a field is assigned, so a failed
      // load leaves the avatar and the socials as they were.
      const SiteIdentity identity = f.result();
      self->_avatarUrl = identity.avatarUrl;
      self->_socials = identity.socials;
      emit self->identityLoaded(identity);
    } catch (const Unauthorized&) {
      self->_error = QStringLiteral("Unauthorized — a write token is required to edit the site.");
    } catch (...) {
      self->_error = QStringLiteral("Could not load the site settings.");
    }
    self->_loading = false;
    emit self->changed();
  });
}

void SiteIdentityController::setUploading() {
  _uploading = true;
  emit changed();
}

void SiteIdentityController::failUpload(const QString& text) {
  _uploading = false;
  emit changed();
  if (!text.isEmpty()) emit notice(text);
}

void SiteIdentityController::uploadAvatar(const QByteArray& bytes, const QString& contentType, const QString& fileName) {
  if (!_client) return failUpload(QStringLiteral("Could not upload the image."));
  QPointer<SiteIdentityController> self(this);
  Futures::then(_client->uploadAsset(bytes, contentType, fileName, QString()), this,
                [self](QFuture<Asset> f) {
                  if (!self) return;
                  try {
                    self->_avatarUrl = f.result().url;
                  } catch (const Unauthorized&) {
                    return self->failUpload(QStringLiteral("Unauthorized. A write token is required."));
                  } catch (...) {
                    return self->failUpload(QStringLiteral("Could not upload the image."));
                  }
                  self->failUpload(QString());
                });
}

bool SiteIdentityController::save(const QString& name, const QString& tagline) {
  // `_loading` starts true and a failed load leaves a text in `_error`, so the empty socials array
  // this object starts with cannot overwrite the server's.
  if (_saving || _loading || !_error.isEmpty() || !_client) return false;
  _saving = true;
  emit changed();
  const SiteIdentity identity{name.trimmed(), tagline.trimmed(), _avatarUrl.trimmed(), _socials};
  QPointer<SiteIdentityController> self(this);
  Futures::then(_client->saveSiteIdentity(identity), this, [self](QFuture<void> f) {
    if (!self) return;
    try {
      // The future has already finished, so this does not block; it is called because it rethrows
      // the failure a QFuture<void> carries.
      f.waitForFinished();
    } catch (...) {
      self->_saving = false;
      emit self->changed();
      return emit self->notice(QStringLiteral("Could not save the site settings."));
    }
    // Saving stays on: what shows the identity goes away.
    emit self->notice(QStringLiteral("Public site saved"));
    emit self->saved();
  });
  return true;
}

void SiteIdentityController::fetchAvatar() {
  // Counted up before the early returns, so that an image still on its way is dropped even when
  // the avatar has been cleared since. Asked as 4 and then as 5, the answer carrying 4 is ignored.
  const quint64 serial = ++_avatarSerial;
  if (_avatarUrl.trimmed().isEmpty() || !_client) return emit avatarImage(QImage());
  HttpRequest::Spec spec;
  spec.url = QUrl(_client->resolveImageUrl(_avatarUrl));
  spec.timeoutMs = kAvatarTimeoutMs;
  spec.maxBodyBytes = 16 * 1024 * 1024;
  if (!spec.url.isValid() || (spec.url.scheme() != QLatin1String("http") && spec.url.scheme() != QLatin1String("https")))
    return emit avatarImage(QImage());
  QPointer<SiteIdentityController> self(this);
  Futures::then(HttpRequest::send(spec), this, [self, serial](QFuture<HttpRequest::Response> f) {
    if (!self || serial != self->_avatarSerial) return;
    QImage image;
    try {
      const HttpRequest::Response answer = f.result();
      // Another status, undecodable bytes or a thrown failure leave the image null, the same
      // answer as for no avatar.
      if (answer.status == 200) image = QImage::fromData(answer.body);
    } catch (...) {
    }
    emit self->avatarImage(image);
  });
}
