#pragma once

#include <QWidget>

class SettingsContext;

// The settings section of the connection, its test, the sync status and the rebuild from the server; the libraries.
class SettingsHostingSection : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsHostingSection(SettingsContext* ctx, QWidget* parent = nullptr);

 private:
  SettingsContext* _ctx;
};
