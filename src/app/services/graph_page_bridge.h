#pragma once

#include <QJsonArray>
#include <QObject>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "app/services/web_page.h"

// The script bridge of the graph page "assets/graph/graph.html".
//
// Page -> app: the page's channel object "corvel" has one slot, call(name, args), that runs
// the named handler with the arguments; nothing is answered. App -> page: run() evaluates a
// script made by the caller and ignores its value and any failure.
class GraphPageBridge : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(const QJsonArray& args)>;

  explicit GraphPageBridge(QObject* parent = nullptr);
  ~GraphPageBridge() override;

  // Made on first use, by the web module; none when the module cannot be loaded.
  WebPage* page();
  void setHandler(const QString& name, Handler handler);
  void load();
  void run(const QString& script);

 signals:
  // Each page call, after its handler ran, and each script sent (tests and diagnostics).
  void handled(const QString& name);
  void scriptSent(const QString& script);

 private:
  friend class GraphChannelEndpoint;
  void _dispatch(const QString& name, const QJsonArray& args);

  QObject* _endpoint = nullptr;
  // A profile of its own that keeps nothing past the run.
  std::unique_ptr<WebPage> _page;
  QHash<QString, Handler> _handlers;
};

// The one object the page sees on its channel: nothing but call().
class GraphChannelEndpoint : public QObject {
  Q_OBJECT
 public:
  explicit GraphChannelEndpoint(GraphPageBridge* bridge) : QObject(bridge), _bridge(bridge) {}

 public slots:
  void call(const QString& name, const QJsonArray& args) { _bridge->_dispatch(name, args); }

 private:
  GraphPageBridge* _bridge;
};
