#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include "app/models/site_identity.h"

class CorvelClient;

// The conversation behind the public site's identity: its load, the avatar's upload and
// its image, and the save, refused until a load has succeeded. The avatar chosen stays
// here until Save sends it.
class SiteIdentityController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kAvatarTimeoutMs = 20000;

  explicit SiteIdentityController(CorvelClient* client, QObject* parent = nullptr);

  bool loading() const { return _loading; }
  bool saving() const { return _saving; }
  bool uploading() const { return _uploading; }
  // The load's failure, or "".
  QString error() const { return _error; }
  QString avatarUrl() const { return _avatarUrl; }
  void clearAvatar();

  void load();
  // The avatar's file, prepared; its address replaces the avatar once the server has it.
  void uploadAvatar(const QByteArray& bytes, const QString& contentType, const QString& fileName);
  // For a file the screen could not prepare: the upload ends with `text` told.
  void failUpload(const QString& text);
  void setUploading();
  // Sends the identity with the fields' texts, trimmed. False when it was refused here.
  bool save(const QString& name, const QString& tagline);
  // Asks for the avatar's image (a plain image on the web, fetched without the token);
  // avatarImage() answers, a null image for none, only for the address asked last.
  void fetchAvatar();

 signals:
  void changed();
  // A load succeeded: the fields show these.
  void identityLoaded(const SiteIdentity& identity);
  void avatarImage(const QImage& image);
  void saved();
  void notice(const QString& text);

 private:
  CorvelClient* _client;
  bool _loading = true;
  bool _saving = false;
  bool _uploading = false;
  QString _error;
  QString _avatarUrl;
  nlohmann::ordered_json _socials = nlohmann::ordered_json::array();
  // Tells the avatar image of the current address from one asked for before.
  quint64 _avatarSerial = 0;
};
