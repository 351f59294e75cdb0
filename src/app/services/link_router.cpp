/*
 * Applies links handed over by the platform side, either pushed through the "corvel/links" channel
 * or fetched as a batch after listen(). handle() queues each link and handleNext() takes them one
 * by one to apply(), which tells pairing, claim and note links apart. Pairing and claim links go
 * through whenConfirmed() first, then save the client's configuration, then record the library.
 * The queue moves on only when a link's `done` promise is settled, so each path through these
 * methods has to settle it.
 */
#include "app/services/link_router.h"

#include <QCborArray>
#include <QTimer>

#include "app/api/corvel_client.h"
#include "app/models/json_fields.h"
#include "app/models/note_link.h"
#include "app/services/libraries.h"
#include "app/util/app_links.h"
#include "app/util/futures.h"
#include "app/util/server_address.h"
#include "platform/method_channel.h"

namespace {

// The failure of a finished future, or null when it succeeded.
template <typename T>
std::exception_ptr failureOf(QFuture<T>& f) {
  // Meant for finished futures; on a running one this would block the calling thread.
  try {
    f.waitForFinished();  // rethrows the failure
    return nullptr;
  } catch (...) {
    return std::current_exception();
  }
}

// A promise is settled once: the first outcome holds.
void settle(const std::shared_ptr<QPromise<void>>& promise, std::exception_ptr error = nullptr) {
  if (promise->future().isFinished()) return;
  if (error) promise->setException(error);
  promise->finish();
}

}  // namespace

LinkRouter::LinkRouter(CorvelClient* client, Host* host, QObject* parent)
    : QObject(parent), _client(client), _host(host) {}

LinkRouter::~LinkRouter() {
  // Links still waiting in the queue finish without an error, so their callers are not left with a
  // future that never ends.
  for (PendingLink& link : _links) settle(link.promise);
  _links.clear();
}

template <typename T, typename F>
void LinkRouter::then(QFuture<T> f, const Promise& done, F next) {
  // `next` runs for failed futures too and has to check with failureOf() itself. Whatever it
  // throws settles `done`, so an exception in a later step cannot stall the queue.
  Futures::then(f, this, [done, next = std::move(next)](QFuture<T> finished) mutable {
    try {
      next(finished);
    } catch (...) {
      settle(done, std::current_exception());
    }
  });
}

void LinkRouter::listen(Messenger* messenger) {
  _messenger = messenger;
  // The handler stays installed for the life of the process; once the router has gone it
  // ignores what comes.
  const QPointer<LinkRouter> self(this);
  MethodChannel(_messenger, QStringLiteral("corvel/links"))
      .setMethodCallHandler([self](const MethodCall& call, MethodChannel::ResultCallback respond) {
        // Other methods and arguments that are not text get an empty answer, not an error.
        if (!self || call.method != QLatin1String("open") || !call.args.isString()) {
          respond(MethodResult::noValue());
          return;
        }
        Futures::then(self->handle(call.args.toString()), self.data(), [respond](QFuture<void> f) {
          if (!failureOf(f))
            respond(MethodResult::noValue());
          else
            respond(MethodResult::error(QStringLiteral("link"),
                                        QStringLiteral("The link could not be applied.")));
        });
      });
  // Asked only after the handler is in place, so links pushed from now on have a receiver.
  // Attempts count from 1.
  fetchQueuedLinks(1);
}

void LinkRouter::fetchQueuedLinks(int attempt) {
  const QPointer<LinkRouter> self(this);
  auto retry = [self, attempt] {
    // The attempt that just ran is compared with the limit: if that were 3, the third attempt
    // would be the last and its retry would do nothing.
    if (!self || attempt >= kReadyAttempts) return;
    QTimer::singleShot(kReadyRetryMs, self, [self, attempt] {
      if (self) self->fetchQueuedLinks(attempt + 1);
    });
  };
  MethodChannel(_messenger, QStringLiteral("corvel/links"))
      .invokeMethod(QStringLiteral("ready"), QCborValue(), [self, retry](const MethodResult& answer) {
        if (!self) return;
        // An answer without a value, or with one that is not a list, is tried again later. Null or
        // undefined means there is nothing to fetch and ends the asking.
        if (!answer.isValue()) return retry();
        const QCborValue value = answer.result();
        if (value.isNull() || value.isUndefined()) return;
        if (!value.isArray()) return retry();
        QList<QFuture<void>> handled;
        for (const QCborValue& item : value.toArray())
          handled << self->handle(item.isString() ? item.toString() : item.toVariant().toString());
        if (handled.isEmpty()) return;
        // Every link of the answer is handled, in order; a failed one asks again.
        Futures::then(QtFuture::whenAll(handled.begin(), handled.end()), self.data(),
                      [retry](const QList<QFuture<void>>& results) {
                        // Returns at the first failure, so several failed links lead to one new
                        // request and not to one each.
                        for (QFuture<void> f : results)
                          if (failureOf(f)) return retry();
                      });
      });
}

QFuture<void> LinkRouter::handle(const QString& link) {
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  _links.push_back({link, promise});
  // While a link is being handled a new one only joins the queue; the running chain reaches it
  // through handleNext().
  if (!_handling) handleNext();
  return promise->future();
}

void LinkRouter::handleNext() {
  if (_links.empty()) {
    _handling = false;
    return;
  }
  _handling = true;
  const PendingLink next = _links.front();
  _links.pop_front();
  // One link at a time, in arrival order: two pairing links never interleave their writes.
  auto applied = std::make_shared<QPromise<void>>();
  // `applied` ends the work on this link, while next.promise belongs to the caller of handle().
  // Keeping them apart lets the step below run between the two.
  applied->start();
  Futures::then(applied->future(), this, [this, next](QFuture<void> f) {
    // The caller's promise comes first, then the signal, then the next link. A failure goes to
    // this link's caller alone and does not stop the queue.
    settle(next.promise, failureOf(f));
    emit linkHandled(next.text);
    handleNext();
  });
  try {
    apply(next.text, applied);
  } catch (...) {
    // Has no effect when apply() settled the promise before it threw.
    settle(applied, std::current_exception());
  }
}

void LinkRouter::apply(const QString& link, const Promise& done) {
  // The order matters: a usable pairing link is taken first, so isPairLink() then catches only the
  // unusable ones, and the user is told instead of the link being dropped silently.
  if (const std::optional<PairResult> pair = parsePairLink(link)) return applyPair(pair->host, pair->token, done);
  if (isPairLink(link)) {
    _host->tell(QStringLiteral("This pairing link cannot be used: it needs an http or https server address and a token."));
    return settle(done);
  }
  if (const std::optional<ClaimLink> claim = parseClaimLink(link))
    return applyClaim(claim->email, claim->code, claim->account, done);
  // A note in the trash is reported and not opened. Text that is no known kind of link falls
  // through and settles without doing anything.
  if (const std::optional<QString> id = noteLinkId(link)) {
    if (_host->noteInTrash(*id))
      _host->tell(QStringLiteral("That linked note no longer exists."));
    else
      _host->openNote(*id);
  }
  settle(done);
}

void LinkRouter::whenConfirmed(const ServerLinkPrompt& prompt, const Promise& done, std::function<void()> apply) {
  // The user may answer after the router has gone, so `self` is tested before anything of the
  // router is used.
  const QPointer<LinkRouter> self(this);
  _host->confirmServerLink(prompt, [self, done, apply = std::move(apply)](bool confirmed) {
    // Refusing changes nothing, not even the welcome.
    if (!confirmed || !self || !self->_client) return settle(done);
    // After a confirmation `apply` takes over the duty to settle `done`; only what it throws
    // directly is settled here.
    try {
      apply();
    } catch (...) {
      settle(done, std::current_exception());
    }
  });
}

void LinkRouter::applyPair(const QString& host, const QString& token, const Promise& done) {
  ServerLinkPrompt prompt;
  prompt.title = QStringLiteral("Connect to this server?");
  prompt.address = ServerAddress::displayOrigin(host);
  prompt.asciiAddress = ServerAddress::asciiOrigin(host);
  prompt.detail = QStringLiteral("A pairing link asks to connect this device to the server above. "
                                 "Connect only if you opened this link yourself.");
  prompt.confirmLabel = QStringLiteral("Connect");
  prompt.insecure = ServerAddress::sendsInTheClear(host);
  whenConfirmed(prompt, done, [this, host, token, done] {
    // The steps run strictly in turn: a failed save leaves the registry untouched, and the host
    // hears of the new connection only after both have succeeded. Either failure reaches the
    // caller of handle().
    then(_client->saveConfig(host, token), done, [this, host, token, done](QFuture<void> saved) {
      if (std::exception_ptr error = failureOf(saved)) return settle(done, error);
      then(Libraries::upsert(host, token), done, [this, done](QFuture<void> recorded) {
        if (std::exception_ptr error = failureOf(recorded)) return settle(done, error);
        _host->connectionChanged();
        settle(done);
      });
    });
  });
}

void LinkRouter::applyClaim(const QString& email, const QString& code, const QString& account,
                            const Promise& done) {
  if (!_client) return settle(done);
  const QString cloud = _client->cloud().baseUrl();
  ServerLinkPrompt prompt;
  prompt.title = QStringLiteral("Claim this library?");
  prompt.address = ServerAddress::displayOrigin(cloud);
  // The library's name is left out of the text when the link gives none. Passing both values to
  // one arg() call fills them in a single pass, so a "%2" inside the name is not taken for a
  // placeholder.
  prompt.detail = (account.isEmpty() ? QStringLiteral("A claim link asks to connect this device to the library "
                                                      "prepared for %1 on the cloud service above.")
                                           .arg(email)
                                     : QStringLiteral("A claim link asks to connect this device to the library "
                                                      "\"%1\" prepared for %2 on the cloud service above.")
                                           .arg(account, email)) +
                  QStringLiteral(" Claim it only if you opened this link yourself.");
  prompt.confirmLabel = QStringLiteral("Claim");
  prompt.insecure = ServerAddress::sendsInTheClear(cloud);
  // In every case but a refusal of the dialog: the welcome is done, the configuration reloads.
  auto finished = [this, done] {
    _host->connectionChanged();
    settle(done);
  };
  whenConfirmed(prompt, done, [this, email, code, account, done, finished] {
    // A refused claim, a network error or an answer of the wrong shape is dropped.
    then(_client->claimCloud(account, code, email), done, [this, done, finished](QFuture<Json> claimed) {
      QString url, token, address;
      try {
        // A failed claim throws here and ends in the catch below, together with fields of the
        // wrong type.
        const Json answer = Futures::value(claimed);
        if (!answer.is_object()) return finished();
        auto text = [&answer](const char* key) {
          return json_fields::optText(answer, key).value_or(QString()).trimmed();
        };
        url = text("url");
        token = text("token");
        address = text("address");
      } catch (...) {
        // Refused, unreachable, or a field that is not text.
        return finished();
      }
      // The server address and the token are both required. `address` may be missing, as it only
      // serves as the label.
      if (url.isEmpty() || token.isEmpty()) return finished();
      then(_client->saveConfig(url, token), done, [this, url, token, address, done, finished](QFuture<void> saved) {
        if (failureOf(saved)) return finished();
        // Without a label upsert() keeps the name the library has, or makes one from its id.
        const std::optional<QString> label = address.isEmpty() ? std::nullopt : std::optional<QString>(address);
        then(Libraries::upsert(url, token, label), done, [finished](QFuture<void>) { finished(); });
      });
    });
  });
}
