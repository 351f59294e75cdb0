#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "app/api/api_json.h"
#include "app/api/cloud_settings.h"
#include "app/api/http_request.h"
#include "app/api/url_encoding.h"
#include "app/models/agent_link.h"
#include "app/models/agent_profile.h"
#include "app/models/asset.h"
#include "app/models/catalog_pack.h"
#include "app/models/cloud_account.h"
#include "app/models/domain.h"
#include "app/models/hosting_info.h"
#include "app/models/installed_pack.h"
#include "app/models/library_merge.h"
#include "app/models/new_token.h"
#include "app/models/note.h"
#include "app/models/note_version.h"
#include "app/models/pack_install.h"
#include "app/models/pending_agent.h"
#include "app/models/share_link_info.h"
#include "app/models/share_state.h"
#include "app/models/site_identity.h"
#include "app/models/token.h"
#include "app/models/vhost.h"
#include "app/models/vhost_check.h"

class KeyValueStore;
class SecretStore;
class TokenHolder;

// The client of the connected server's HTTP API (and of the hosted cloud service's
// sign-up calls). One per process; screens and services are handed it and never own it.
//
// Calling style: every server call returns a QFuture that resolves on the GUI thread.
// Attach continuations through the caller (Futures::then, Futures::onFailed) so that nothing runs after the
// caller is gone, and test for Unauthorized before ApiException:
//
//   auto made = Futures::then(client->createNote(body, tags), this, [this](const Note& note) { ... });
//   made = Futures::onFailed(made, this, [this](const Unauthorized& e) { ... });
//   made = Futures::onFailed(made, this, [this](const ApiException& e) { show(e.message()); });
//   Futures::onFailed(made, this, [this](const std::exception&) { ... });  // FormatError and others
//
// Failures: Unauthorized (HTTP 401), ApiException (any other failure, with the status
// when an answer came), FormatError (an answer that is not the JSON the call needs).
// The client retries nothing and logs nothing. The base URL is read from the preference
// store on every request and the token from its TokenHolder, so a saved change applies
// to the next request.
class CorvelClient : public QObject {
  Q_OBJECT
 public:
  using Header = HttpRequest::Header;
  using Query = UrlEncoding::Query;

  static constexpr int kBoundedTimeoutMs = 10000;

  // The largest answers taken. Feed pages, note and tag batches and note lists carry whole
  // notes; every other call answers a few fields. Byte downloads (exports, speech) are
  // whole files.
  static constexpr qint64 kLargeAnswerBytes = qint64(256) << 20;
  static constexpr qint64 kSmallAnswerBytes = qint64(8) << 20;
  static constexpr qint64 kDownloadBytes = qint64(1) << 30;
  // The cap of the request core's answer to this path.
  static qint64 answerCap(const QString& path);

  // Deadlines for the complete answer, in milliseconds.
  struct Timeouts {
    int shortMs = 20000;                  // GET, DELETE
    int longMs = 120000;                  // POST, PUT, PATCH; each phase of a multipart upload
    int boundedMs = kBoundedTimeoutMs;    // the cloud calls and the token revocation at removal
  };

  static QString baseUrlKey();  // "corvel.baseUrl"

  // Opens the client on the preference and credential stores and loads the token.
  static QFuture<CorvelClient*> create(KeyValueStore* prefs, SecretStore* secrets, QObject* parent = nullptr);

  // Made unloaded: call loadToken() (create() does) before the first request.
  CorvelClient(KeyValueStore* prefs, SecretStore* secrets, QObject* parent = nullptr);
  ~CorvelClient() override;

  QFuture<void> loadToken();

  QString baseUrl() const;
  QString token() const;
  bool isConfigured() const;

  // Stores the base URL (trimmed, trailing "/" removed) and the trimmed token, then
  // tells configSaved().
  QFuture<void> saveConfig(const QString& baseUrl, const QString& token);

  void setTimeouts(const Timeouts& timeouts) { _timeouts = timeouts; }
  const Timeouts& timeouts() const { return _timeouts; }
  CloudSettings cloud() const { return CloudSettings(_prefs); }

  // URL of a path of the API ("/..."), with the query form-encoded in the given order.
  QUrl uri(const QString& path, const std::optional<Query>& query = std::nullopt) const;
  // Authorization, Content-Type, Accept.
  QList<Header> headers() const;
  // "Authorization" = "Bearer " and the token as it is now.
  Header authorizationHeader() const;
  // The request core: the decoded JSON answer, or null for an empty body.
  QFuture<Json> send(const QByteArray& method, const QString& path, const std::optional<Json>& body = std::nullopt,
                     const std::optional<Query>& query = std::nullopt);
  // The same, with the answer handed to `shape` while it is still the request's own, so a
  // reshaped answer (a feed page of 500 changes) is not copied out of the finished future.
  QFuture<Json> send(const QByteArray& method, const QString& path, const std::optional<Json>& body,
                     const std::optional<Query>& query, Json (*shape)(Json&&));

  static JsonList asList(const Json& value) { return ApiJson::asList(value); }
  // Empty text, text that is not JSON and JSON that is not an object give {}.
  static Json decodeMap(const QByteArray& text);

  QUrl streamUri() const;
  QString resolveImageUrl(const QString& urlOrPath) const;
  QString publicUrl(const QString& path) const;

  // --- Sync -------------------------------------------------------------------------
  QFuture<qint64> syncHead();
  QFuture<Json> syncChanges(qint64 cursor);
  QFuture<Json> syncPush(const JsonList& notePayloads, const JsonList& taskPayloads);
  QFuture<QList<Note>> getNotesBatch(const QStringList& ids);
  // The same, with the number of the answer's entries that were no readable note (left out).
  struct NotesBatch {
    QList<Note> notes;
    int unreadable = 0;
  };
  QFuture<NotesBatch> readNotesBatch(const QStringList& ids);
  QFuture<JsonList> getTagsBatch(const QStringList& ids);
  QFuture<JsonList> fetchTagTree();

  // --- Notes and media --------------------------------------------------------------
  QFuture<Note> createNote(const QString& body, const QStringList& tags);
  QFuture<Note> updateNote(const QString& id, const QString& body, const QStringList& tags);
  QFuture<Note> capture(const Json& captureObject);
  QFuture<QList<Note>> searchNotes(const QString& query);
  QFuture<QList<Note>> listTrash();
  QFuture<Note> restoreNote(const QString& id);
  QFuture<void> purgeNote(const QString& id);
  // Only the map entries of the list count: the rest, or an answer that is no list, give none.
  QFuture<QList<NoteVersion>> listVersions(const QString& id);
  QFuture<Note> restoreVersion(const QString& id, qint64 version);
  QFuture<Json> noteIndexStatus(const QString& id);
  QFuture<void> reembedNote(const QString& id);
  QFuture<void> reextractAttachment(const QString& attachmentId);
  QFuture<void> testConnection();
  QFuture<Asset> uploadAsset(const QByteArray& bytes, const QString& contentType, const QString& fileName,
                             const QString& noteId = QString());
  // The recording goes up as "dictation.m4a" ("audio/mp4") unless recorded in another format.
  QFuture<Note> dictate(const QByteArray& audio, const QString& fileName = QStringLiteral("dictation.m4a"),
                        const QByteArray& contentType = "audio/mp4");
  QFuture<QByteArray> noteSpeech(const QString& id, const QString& voice);

  // --- Tags and pinned tags ---------------------------------------------------------
  QFuture<QString> createTag(const QString& path);
  QFuture<void> moveTag(const QString& id, const std::optional<QString>& parentId, bool toRoot);
  QFuture<void> deleteTag(const QString& id);
  QFuture<QStringList> getCanopy();
  QFuture<void> setCanopy(const QStringList& paths);

  // --- Sharing ----------------------------------------------------------------------
  QFuture<QString> shareNote(const QString& id);
  QFuture<ShareState> listShares(const QString& id);
  QFuture<ShareLinkInfo> createShare(const QString& id, const QString& permission);
  QFuture<void> revokeShare(const QString& shareId);
  QFuture<QSet<QString>> sharedNoteIds();  // never fails: any failure gives an empty set
  QFuture<bool> getSharingEnabled();
  QFuture<void> setSharingEnabled(bool enabled);

  // --- Device tokens and agents -----------------------------------------------------
  // The entries that are records, decoded off the GUI thread: a server may list a
  // hundred thousand.
  QFuture<QList<Token>> listTokens();
  QFuture<NewToken> createToken(const QString& label, const QString& scope);
  QFuture<void> revokeToken(const QString& tokenId);
  // Gives up a removed library's token on its own host: the given token, not the stored
  // one. Never fails; bounded by Timeouts::boundedMs.
  static QFuture<void> revokeSelfAt(const QString& host, const QString& token,
                                    int timeoutMs = kBoundedTimeoutMs);
  QFuture<QList<AgentLink>> listConnectCodes();
  QFuture<AgentLink> createConnectCode();
  QFuture<void> revokeConnectCode(const QString& code);
  QFuture<QList<PendingAgent>> listPendingAgents();
  QFuture<void> approveAgent(const QString& id);
  QFuture<void> denyAgent(const QString& id);

  // --- Public site and account ------------------------------------------------------
  QFuture<Json> getSite();
  QFuture<void> updateSite(const Json& site);
  // The site record read as its identity; a record that is not an object, or a field
  // that is neither text nor null, fails with FormatError.
  QFuture<SiteIdentity> siteIdentity();
  QFuture<void> saveSiteIdentity(const SiteIdentity& identity);
  QFuture<Vhost> getVhost();
  QFuture<void> setVhost(const QString& name);
  QFuture<VhostCheck> checkVhost(const QString& name);
  // The domains that are records; other entries of the list are left out.
  QFuture<QList<Domain>> listDomains();
  QFuture<void> addDomain(const QString& domain);
  // True once the domain is verified.
  QFuture<bool> verifyDomain(const QString& domain);
  QFuture<void> removeDomain(const QString& domain);
  QFuture<AgentProfile> getProfile();
  QFuture<void> setProfile(const Json& profile);
  // The four parts of the profile, as they are.
  QFuture<void> saveAgentProfile(const AgentProfile& profile);
  QFuture<Json> getEmailAddress();
  // The address as the server gives it: "" when it names none, none when it is not a text.
  QFuture<std::optional<QString>> inboxAddress();
  QFuture<Json> regenerateEmailAddress();
  // The new address, trimmed; "" when the answer names none as a text.
  QFuture<QString> regenerateInboxAddress();

  // --- Server settings --------------------------------------------------------------
  QFuture<Json> getAppearance();  // never fails: any failure gives {}
  QFuture<void> setAppearance(const Json& appearance);
  QFuture<Json> getAISettings(const QString& capability);
  QFuture<void> setAISettings(const QString& capability, const Json& settings);
  QFuture<Json> getEmbeddingConfig();
  QFuture<void> setEmbeddingConfig(const Json& config);
  QFuture<Json> getBackupConfig();
  QFuture<void> setBackupConfig(const Json& config);

  // --- Backups, exports, imports and knowledge packs --------------------------------
  QFuture<Json> prepareBackup();
  QFuture<Json> prepareExport();
  QFuture<Json> downloadStatus(const QString& downloadId);
  QFuture<QByteArray> exportLibrary(const QString& scope = QString());
  QFuture<Json> importLibrary(const QByteArray& zip, const QString& tag = QString());
  // An untagged import of an export, its answer read as what it added.
  QFuture<LibraryMerge> mergeExport(const QByteArray& zip);
  QFuture<Json> importFiles(const QByteArray& zip, const QString& tag = QString());
  QFuture<Json> importPack(const QByteArray& bytes, const QString& fileName);
  // The same answer read as its counts.
  QFuture<PackInstall> importPackFile(const QByteArray& bytes, const QString& fileName);
  // The entries that are records; a blank search asks the whole catalog.
  QFuture<QList<InstalledPack>> listInstalledPacks();
  QFuture<QList<CatalogPack>> listPackCatalog(const QString& search);
  QFuture<PackInstall> installPack(const QString& slug);

  // --- Server information (never fail) ----------------------------------------------
  QFuture<std::optional<QString>> daemonVersion();
  QFuture<Json> hostingInfo();
  QFuture<HostingInfo> hostingSummary();

  // --- Hosted cloud service (no token) ----------------------------------------------
  // A failure to reach the service is a TransportError; another status an ApiException.
  QFuture<Json> signupStart(const QString& code, const QString& email, const QString& handle);
  QFuture<Json> signupOneShot(const QString& code, const QString& email, const QString& handle);
  QFuture<Json> signupVerify(const QString& email, const QString& code);
  QFuture<Json> claimCloud(const QString& account, const QString& code, const QString& email);
  // Trimmed, lower-cased, the cloud domain's suffix ("." + domain) cut off.
  QString normalizeCloudAccount(const QString& account) const;
  // GET "/signup/check?handle=…": the verdict on an address, whatever the status. An
  // answer that is no JSON object is a FormatError.
  QFuture<Json> signupCheck(const QString& handle);
  // POST "/register" without a body: reserves a permanent host for a self-hosted server.
  // A 200 answer's object ("account", "host", "token"); another status is an ApiException
  // with that status; an answer that is no JSON object a FormatError.
  QFuture<Json> registerSelfHost();
  // GET "/install.sh": the install script the self-host instructions download, to show its
  // checksum. Another status than 200 is an ApiException.
  QFuture<QByteArray> cloudInstallScript();
  // The same calls with their answers decoded (a text member of another type is a
  // FormatError).
  QFuture<CloudConnection> claimCloudConnection(const QString& account, const QString& code, const QString& email);
  QFuture<SignupStart> startSignup(const QString& code, const QString& email, const QString& handle);
  QFuture<CloudConnection> signupInOneStep(const QString& code, const QString& email, const QString& handle);
  QFuture<CloudConnection> verifySignup(const QString& email, const QString& code);
  // Only a JSON true is available; the reason only when a text.
  QFuture<VhostCheck> checkSignupHandle(const QString& handle);
  QFuture<SelfHostReservation> reserveSelfHost();

 signals:
  // A new base URL and token are stored.
  void configSaved();

 private:
  HttpRequest::Spec requestSpec(const QByteArray& method, const QString& path, const std::optional<Json>& body,
                                const std::optional<Query>& query) const;
  // send(), decoding the answer on a pool thread: the answers that carry note bodies run to
  // megabytes, too long for the GUI thread. What is chained to the result without a
  // context object runs there too.
  QFuture<Json> sendDecodedAside(const QByteArray& method, const QString& path, const std::optional<Json>& body,
                                 const std::optional<Query>& query, Json (*shape)(Json&&));
  QFuture<Json> sendObject(const QByteArray& method, const QString& path, const std::optional<Json>& body = std::nullopt,
                           const std::optional<Query>& query = std::nullopt);
  QFuture<Json> sendObjectOrEmpty(const QByteArray& method, const QString& path,
                                  const std::optional<Json>& body = std::nullopt,
                                  const std::optional<Query>& query = std::nullopt);
  QFuture<void> sendNone(const QByteArray& method, const QString& path, const std::optional<Json>& body = std::nullopt,
                         const std::optional<Query>& query = std::nullopt);
  QFuture<JsonList> sendList(const QByteArray& method, const QString& path,
                             const std::optional<Query>& query = std::nullopt);
  QFuture<Note> sendNote(const QByteArray& method, const QString& path, const std::optional<Json>& body = std::nullopt);
  QFuture<QList<Note>> sendNotes(const QByteArray& method, const QString& path,
                                 const std::optional<Query>& query = std::nullopt);

  // The special request kinds: their own headers, their own failure message.
  struct Special {
    QByteArray method;
    QString path;
    std::optional<Query> query;
    QByteArray body;
    bool hasBody = false;
    QByteArray contentType;  // raw and multipart uploads
    bool acceptJson = false;  // raw upload only
    int timeoutMs = 0;
    int headTimeoutMs = 0;
    int bodyTimeoutMs = 0;
    qint64 maxBodyBytes = kSmallAnswerBytes;
    QString failurePrefix;     // "Upload failed" -> "Upload failed (413)."
    bool errorMemberWins = false;  // a non-empty "error" text replaces the message
  };
  QFuture<QByteArray> sendSpecial(const Special& request);
  QFuture<QByteArray> sendMultipart(const QString& path, const std::optional<Query>& query, const QByteArray& bytes,
                                    const QString& fileName, const QByteArray& contentType,
                                    const std::optional<QString>& tagField, const QString& failurePrefix,
                                    bool errorMemberWins);
  QFuture<Json> sendCloud(const QString& path, const Json& body, const QString& defaultMessage,
                          bool unavailableOn503);

  KeyValueStore* _prefs;
  TokenHolder* _token;
  Timeouts _timeouts;
};
