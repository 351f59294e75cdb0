#pragma once

#include <QObject>
#include <QStringList>

class CorvelLinks;

// Receives the links the desktop hands to the program (command-line arguments, or a
// later process through the single-instance relay) and gives them to the relay.
class AppDelegate : public QObject {
  Q_OBJECT
 public:
  explicit AppDelegate(CorvelLinks* links, QObject* parent = nullptr);

  // Delivers each URL whose scheme is "corvel"; true when at least one was delivered.
  bool handleOpen(const QStringList& urls);
  // One raw link text (the get-URL event): delivered whatever its scheme, since the
  // relay checks it; a text that is no URL is logged and dropped.
  void handleGetUrl(const QString& text);

 private:
  CorvelLinks* _links;
};
