#pragma once

#include <QWidget>

class SettingsContext;
class ThemedButton;
class CopyField;
class QLabel;

// The settings section of the public site, the profile agents read and the inbox address.
class SettingsSiteSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsSiteSection(SettingsContext* ctx, QWidget* parent = nullptr);

  bool regenerating() const;
  QWidget* inboxArea() const { return _inbox; }
  CopyField* inboxField() const { return _inboxField; }
  ThemedButton* regenerateButton() const { return _regenerate; }

  // Asks first; a confirmed regeneration replaces the inbox address.
  void regenerateEmail();

 private:
  QWidget* buildEmailSection();
  void refreshEmail();

  SettingsContext* _ctx;
  QWidget* _inbox = nullptr;
  CopyField* _inboxField = nullptr;
  ThemedButton* _regenerate = nullptr;
};
