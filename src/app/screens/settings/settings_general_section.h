#pragma once

#include <QWidget>

class QLabel;
class SettingsContext;

// The settings section of the appearance, editing and device preferences. Every row
// writes its preference at once and follows it when another part of the app changes it.
class SettingsGeneralSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsGeneralSection(SettingsContext* ctx, QWidget* parent = nullptr);

  // The brand header's version line ("v1.2.3 (45)  ·  daemon v0.9"), "" when hidden.
  QString versionLine() const;

  static constexpr const char* kWebsite = "https://corvel.app";

 private:
  QWidget* brandHeader();
  QWidget* appearanceArea();
  void showVersions();

  SettingsContext* _ctx;
  QLabel* _versions = nullptr;
};
