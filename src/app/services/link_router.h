#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

#include "app/models/server_link_prompt.h"

class CorvelClient;
class Messenger;

// The app links ("corvel://pair", "corvel://claim", "corvel://note/…") from the runner:
// it asks the runner for those it queued, tells the three forms apart, has the user
// confirm a link that would change the connection, and handles one link at a time, in
// arrival order. A link that fails in any way fails alone: the next one is handled.
class LinkRouter : public QObject {
  Q_OBJECT
 public:
  // How often, and how far apart, the runner is asked for the links it queued.
  static constexpr int kReadyAttempts = 20;
  static constexpr int kReadyRetryMs = 100;

  // What the links need of the window they arrive in.
  class Host {
   public:
    virtual ~Host() = default;
    // Asks the user before a link from outside changes the connection; `done` runs once
    // with the answer.
    virtual void confirmServerLink(const ServerLinkPrompt& prompt, std::function<void(bool)> done) = 0;
    // A pairing link was saved, or a claim link dealt with: the welcome is done and the
    // configuration reloads.
    virtual void connectionChanged() = 0;
    // A note link: the note opens in the main window.
    virtual void openNote(const QString& id) = 0;
    // The note is in this device's trash: a link does not open it.
    virtual bool noteInTrash(const QString& id) = 0;
    // A short message for the user about a link that cannot be used.
    virtual void tell(const QString& message) = 0;
  };

  // `host` outlives the router.
  LinkRouter(CorvelClient* client, Host* host, QObject* parent = nullptr);
  ~LinkRouter() override;

  // Handles "open" on "corvel/links" for the life of the process (ignored once the
  // router has gone), then asks the runner for the links it queued ("ready").
  void listen(Messenger* messenger);

  // Handles a link after those before it; fails when it could not be applied (a pairing
  // link that could not be saved, an unexpected failure).
  QFuture<void> handle(const QString& link);

 signals:
  // A link has been handled (also when it was refused, ignored or failed).
  void linkHandled(const QString& link);

 private:
  using Promise = std::shared_ptr<QPromise<void>>;
  struct PendingLink {
    QString text;
    Promise promise;
  };

  void fetchQueuedLinks(int attempt);
  void handleNext();
  void apply(const QString& link, const Promise& done);
  void applyPair(const QString& host, const QString& token, const Promise& done);
  void applyClaim(const QString& email, const QString& code, const QString& account, const Promise& done);
  // Runs `next` with `f` once it has finished, unless the router has gone; whatever `next`
  // throws fails `done`.
  template <typename T, typename F>
  void then(QFuture<T> f, const Promise& done, F next);
  // Runs `apply` once the user confirms; a refusal finishes `done` with nothing changed.
  void whenConfirmed(const ServerLinkPrompt& prompt, const Promise& done, std::function<void()> apply);

  Messenger* _messenger = nullptr;
  QPointer<CorvelClient> _client;
  Host* _host;
  std::deque<PendingLink> _links;
  bool _handling = false;
};
