#pragma once

#include <QString>
#include <QStringList>

// The native facilities the runner offers, recorded in registration order. App uses
// Qt directly; the registry documents what the host provides and in which order.
class PluginRegistry {
 public:
  // The registration order of the host's facilities.
  static QStringList standardOrder();

  void registerPlugin(const QString& name) { _names << name; }
  const QStringList& registered() const { return _names; }

 private:
  QStringList _names;
};
