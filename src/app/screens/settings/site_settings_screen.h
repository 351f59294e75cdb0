#pragma once

#include <QString>
#include <QWidget>

#include "app/screens/settings/site_section.h"

class BusySpinner;
class CorvelClient;
class SiteIdentityController;
class QLabel;
class QStackedLayout;
class SiteAddressPanel;
class ThemedButton;
class SiteFormField;

// The panel that edits the public site (the user's blog): its identity (display name,
// tagline, avatar) with Save, and its address and custom domains (SiteAddressPanel).
// Despite the name it is embedded, not pushed: the settings' site section places it once
// per half, chosen by `SiteSection`.
class SiteSettingsScreen : public QWidget {
  Q_OBJECT
 public:
  // The avatar is shown in a circle of this radius.
  static constexpr int kAvatarRadius = 32;

  SiteSettingsScreen(CorvelClient* client, SiteSection section, QWidget* parent = nullptr);

  SiteSection section() const { return _section; }
  bool isLoading() const;
  bool isSaving() const;
  bool isUploading() const;
  QString errorText() const;
  QString avatarUrl() const;

  SiteFormField* nameField() const { return _name; }
  SiteFormField* taglineField() const { return _tagline; }
  ThemedButton* saveButton() const { return _save; }
  ThemedButton* avatarButton() const { return _upload; }
  ThemedButton* removeAvatarButton() const { return _removeAvatar; }
  // The address half, or null for the identity section.
  SiteAddressPanel* addressPanel() const { return _address; }

  void pickAvatar();
  void save();

 private:
  void load();
  QWidget* buildIdentity();
  void refresh();
  void refreshAvatar();
  void snack(const QString& text);

  SiteIdentityController* _site;
  SiteSection _section;

  QStackedLayout* _pages = nullptr;
  QWidget* _waiting = nullptr;
  BusySpinner* _spinner = nullptr;
  QLabel* _errorLabel = nullptr;
  QWidget* _content = nullptr;
  SiteAddressPanel* _address = nullptr;
  QWidget* _divider = nullptr;
  SiteFormField* _name = nullptr;
  SiteFormField* _tagline = nullptr;
  QWidget* _avatar = nullptr;
  ThemedButton* _upload = nullptr;
  ThemedButton* _removeAvatar = nullptr;
  ThemedButton* _save = nullptr;
};
