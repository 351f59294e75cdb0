#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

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

  // Reads the registry again; the rows are made anew only when what they show changed.
  void refresh();
  void switchLibrary(const CorvelLibrary& library);
  void removeLibrary(const CorvelLibrary& library);

  // Changes in a library's copy that its server has not acknowledged: read from its file,
  // 0 when there is none or it cannot be read.
  static int unsyncedEdits(const CorvelLibrary& library);

 private:
  std::optional<CorvelLibrary> library(const QString& id) const;

  SettingsContext* _ctx;
  std::function<void()> _scanToPair;
  QVBoxLayout* _rows = nullptr;
  QStringList _shown;  // what the rows were last built from
};
