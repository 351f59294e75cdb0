#pragma once

#include <QHash>
#include <QMap>
#include <QJsonArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "app/services/editor_media_scheme.h"
#include "app/services/script_page.h"
#include "app/services/web_page.h"

class QTimer;

// The script bridge of the editor page "assets/editor/editor.html".
//
// Page -> app: the page's channel object "corvel" has one slot, call(id, name, args), that
// returns at once; the named handler answers, now or later, and the answer reaches the page
// as window.__corvelReply(id, value). App -> page: callPage() evaluates "name(args...)" with
// every argument written as a JSON literal, and hands back the expression's value.
class EditorPageBridge : public QObject, public ScriptPage {
  Q_OBJECT
 public:
  // A handler's answer to one call; the first use counts, later ones are ignored.
  class Reply {
   public:
    void operator()(const QJsonValue& value = QJsonValue::Null) const;
    // The call fails towards the page; the app's state stays as it was.
    void fail(const QString& message) const;

   private:
    friend class EditorPageBridge;
    struct State {
      QPointer<EditorPageBridge> bridge;
      int id = 0;
      bool sent = false;
    };
    std::shared_ptr<State> _state;
  };
  using Handler = std::function<void(const QJsonArray& args, const Reply& reply)>;
  using PageReply = std::function<void(const QVariant& value)>;

  explicit EditorPageBridge(QObject* parent = nullptr);
  ~EditorPageBridge() override;

  // Made on first use, by the web module; none when the module cannot be loaded.
  WebPage* page();
  // What the page is made with (before its first use).
  WebPage::Settings& pageSettings() { return _settings; }
  EditorMediaScheme* mediaScheme() const { return _media; }
  // The page said "ready" since it last started loading.
  bool pageReady() const { return _pageReady; }

  void setHandler(const QString& name, Handler handler);
  // Loads the editor page from the assets.
  void load();
  // Loads another page of the assets that speaks the same bridge; `readyName` is the call
  // by which it says it can take page calls.
  void loadAsset(const QString& relative, const QString& readyName);

  // Evaluates "function(args...)"; `done` gets the value (invalid when the page is gone
  // before it answers). Calls made before the page reported "ready" wait
  // for it.
  void callPage(const QString& function, const QJsonArray& args = {}, PageReply done = {});
  static QString encodeCall(const QString& function, const QJsonArray& args);
  // ScriptPage: evaluates a script made by the caller.
  void runScript(const QString& script, Result done = {}) override;
  static QString jsonLiteral(const QJsonValue& value);
  // A list argument of a page call. A QJsonValue, so that "{jsonList(x)}" is a call with one
  // list argument and not the list's elements as arguments.
  static QJsonValue jsonList(const QStringList& texts);

  // Once the page said it is ready, it is asked a trivial script every `everyMs`; a page
  // that leaves one unanswered over `stuckAfter` further rounds is stuck (an endless loop,
  // a parse that never ends) and is made anew: see renewPage(). Rounds, not a clock: a
  // GUI thread that was itself held up only counts one.
  void watchResponsiveness(int everyMs, int stuckAfter);
  // A page of its own (and profile) in place of the current one, loading the same asset.
  // Every answer the old page still owed is given as invalid, so that nothing waits for it.
  void renewPage();

 signals:
  // The page was made anew: a view shows page() instead of the old one, the app mounts
  // it again once it is ready.
  void pageRenewed();
  // Each page call, after its handler ran (tests and diagnostics).
  void handled(const QString& name);
  // The page went (its process ended, or it started loading anew): calls made before
  // get no answer from it.
  void pageLost();

 private:
  friend class EditorChannelEndpoint;
  void _makePage();
  void _dispatch(int id, const QString& name, const QJsonArray& args);
  void _sendReply(int id, const QJsonValue& value, const QString& error);
  void _ping();

  WebPage::Settings _settings;
  // A page of its own (and profile): the media scheme is answered for this page only, and
  // nothing the page stores outlives the run.
  std::unique_ptr<WebPage> _page;
  EditorMediaScheme* _media = nullptr;
  QObject* _endpoint = nullptr;
  QHash<QString, Handler> _handlers;
  // Calls made before the page reported "ready", in order.
  struct WaitingScript {
    QString script;
    Result done;
  };
  QList<WaitingScript> _waitingScripts;
  bool _pageReady = false;
  QString _readyName = QStringLiteral("ready");
  QString _asset;
  // The script answers the page owes, by call, in the order they were asked.
  QMap<quint64, Result> _owed;
  quint64 _calls = 0;
  QTimer* _pingTimer = nullptr;
  // The ping waiting for its answer (0: none) and the rounds it has waited.
  quint64 _pingWaiting = 0;
  int _pingRounds = 0;
  int _stuckAfter = 0;
};

// The one object the page sees on its channel: nothing but call().
class EditorChannelEndpoint : public QObject {
  Q_OBJECT
 public:
  explicit EditorChannelEndpoint(EditorPageBridge* bridge) : QObject(bridge), _bridge(bridge) {}

 public slots:
  void call(int id, const QString& name, const QJsonArray& args) { _bridge->_dispatch(id, name, args); }

 private:
  EditorPageBridge* _bridge;
};
