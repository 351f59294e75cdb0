#pragma once

#include <QWidget>
#include <functional>

class CorvelLibrary;
class QVBoxLayout;
class SettingsContext;

// The libraries this device knows, at the top of the hosting section: the current one
// marked, a click on another switches to it, the minus forgets one on this device (its
// token revoked at its server, its copy deleted); pairing or claiming adds one.
class SettingsLibrariesPanel : public QWidget {
  Q_OBJECT
 public:
  SettingsLibrariesPanel(SettingsContext* ctx, std::function<void()> scanToPair, QWidget* parent = nullptr);

  // Reads the registry again.
  void refresh();
  void switchLibrary(const CorvelLibrary& library);
  void removeLibrary(const CorvelLibrary& library);

  // Changes in a library's copy that its server has not acknowledged: read from its file,
  // 0 when there is none or it cannot be read.
  static int unsyncedEdits(const CorvelLibrary& library);

 private:
  SettingsContext* _ctx;
  std::function<void()> _scanToPair;
  QVBoxLayout* _rows = nullptr;
};
