/*
 * Drives one server build from request to saved file. start resets the state and asks for the
 * build; its answer supplies the id and starts the timer, whose ticks ask for the status until the
 * build is ready, fails or takes too long. fetch then hands the id and size to BackupDownload,
 * whose signals are passed on. The run number and the phase together decide whether an answer
 * still counts.
 */
#include "app/state/prepared_download.h"

#include <QTimer>

#include "app/api/api_exception.h"
#include "app/api/backup_download.h"
#include "app/api/corvel_client.h"
#include "app/api/json_counts.h"
#include "app/api/unauthorized.h"
#include "app/util/futures.h"
#include "app/util/time_utils.h"

namespace {
QString trimmedText(const Json& object, const char* key) { return ApiJson::stringMember(object, key).trimmed(); }
}  // namespace

PreparedDownload::PreparedDownload(CorvelClient* client, PrepareKind kind, QObject* parent)
    : QObject(parent), _client(client), _kind(kind), _fetch(new BackupDownload(client, this)) {
  _poll = new QTimer(this);
  connect(_poll, &QTimer::timeout, this, &PreparedDownload::tick);
  connect(_fetch, &BackupDownload::progress, this, &PreparedDownload::fetchProgress);
  connect(_fetch, &BackupDownload::finished, this, &PreparedDownload::fetched);
  connect(_fetch, &BackupDownload::failed, this, &PreparedDownload::fetchFailed);
}

void PreparedDownload::fetch(const QString& path) {
  // Does nothing before the server has named a download, or while a fetch is under way.
  if (_downloadId.isEmpty() || _fetch->running()) return;
  _fetch->start(_downloadId, path, _total);
}

void PreparedDownload::cancelFetch() { _fetch->cancel(); }

bool PreparedDownload::fetching() const { return _fetch->running(); }

void PreparedDownload::start() {
  _poll->stop();
  // Answers carry the number of the run that asked. If start is called twice, the first answer
  // holds 1 while _run is 2, and it is dropped.
  const int run = ++_run;
  _phase = Phase::building;
  _downloadId.clear();
  _fileName.clear();
  _createdAt.clear();
  _errorMessage.clear();
  _written = 0;
  _total = 0;
  _startedAt = currentUtc();
  emit changed();
  const QString couldNot = QStringLiteral("Could not start the build. Please try again.");
  // The handlers run from the narrowest type outwards; the std::exception one has to be last, as
  // it would otherwise hide the more precise messages.
  Futures::onFailed(
      Futures::onFailed(
          Futures::onFailed(
              Futures::then(
                  (_kind == PrepareKind::backup ? _client->prepareBackup() : _client->prepareExport()), this,
                  [this, run, couldNot](const Json& answer) {
                    if (run != _run) return;
                    const QString id = trimmedText(answer, "id");
                    if (id.isEmpty()) return fail(couldNot);
                    _downloadId = id;
                    _fileName = trimmedText(answer, "name");
                    emit changed();
                    // Polling begins once there is an id to ask about, so the first status request
                    // comes one interval after this answer.
                    _poll->start(_pollMs);
                  }),
              this,
              [this, run](const Unauthorized&) {
                if (run == _run) fail(QStringLiteral("A write token is required."));
              }),
          this,
          [this, run](const ApiException& e) {
            if (run == _run) fail(e.message());
          }),
      this, [this, run, couldNot](const std::exception&) {
        if (run == _run) fail(couldNot);
      });
}

void PreparedDownload::tick() {
  if (_downloadId.isEmpty() || _phase != Phase::building) return;
  // The limit is checked on ticks, in whole seconds since start: at 1200 the build goes on, at
  // 1201 it is given up.
  if (_startedAt && _startedAt->secsTo(currentUtc()) > kLimitSeconds)
    return fail(QStringLiteral("This is taking longer than expected. Please try again."));
  const int run = _run;
  Futures::onFailed(
      Futures::then(_client->downloadStatus(_downloadId), this,
                    [this, run](const Json& answer) {
                      // The timer does not wait for answers, so two requests of the same run can
                      // overlap. The phase check drops the later answer once the first has ended
                      // the build.
                      if (run != _run || _phase != Phase::building) return;
                      const QString state = ApiJson::stringMember(answer, "state");
                      const std::optional<qint64> written = JsonCounts::optWhole(answer, "written");
                      if (state == QLatin1String("ready")) {
                        _poll->stop();
                        if (written) _written = *written;
                        const qint64 size = JsonCounts::whole(answer, "size");
                        // A size below 1 falls back to the bytes written: size 0 with 5120 written
                        // gives a total of 5120.
                        _total = size >= 1 ? size : _written;
                        const QString name = trimmedText(answer, "name");
                        if (!name.isEmpty()) _fileName = name;
                        _createdAt = trimmedText(answer, "created_at");
                        _phase = Phase::ready;
                        emit changed();
                      } else if (state == QLatin1String("error")) {
                        const QString message = trimmedText(answer, "error");
                        fail(message.isEmpty() ? QStringLiteral("The build failed. Please try again.")
                                               : message);
                      } else if (written) {
                        _written = *written;
                        emit changed();
                      }
                    }),
      this, [](const std::exception&) {
        // The next tick asks again.
      });
}

// Ends the build but leaves _run alone; leaving the building phase is what makes outstanding
// status answers void.
void PreparedDownload::fail(const QString& message) {
  _poll->stop();
  _phase = Phase::error;
  _errorMessage = message;
  emit changed();
}
