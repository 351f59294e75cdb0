/*
 * Runs a full replace or a merge of an export, one at a time, and keeps the outcome as state read
 * after changed(). A replace is handed to the upload object, whose three signals move this state
 * on; a merge is a single request with the whole file in memory. The handlers settle the fields
 * before they emit, so a listener that asks idle() or error() sees the new state.
 */
#include "app/state/library_restore_controller.h"

#include <QFile>

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/api/restore_upload.h"
#include "app/api/unauthorized.h"
#include "app/util/count_texts.h"
#include "app/util/futures.h"

LibraryRestoreController::LibraryRestoreController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client), _upload(new RestoreUpload(client, this)) {
  connect(_upload, &RestoreUpload::progress, this, [this](qint64 sent, qint64 total) {
    // Sending 3 of 4 bytes gives 0.75; a total of zero counts as complete, which also avoids a
    // division by zero.
    _progress = total > 0 ? double(sent) / double(total) : 1;
    emit changed();
  });
  connect(_upload, &RestoreUpload::committed, this, [this] {
    _uploading = false;
    _replaced = true;
    emit changed();
    emit replaceCommitted();
  });
  connect(_upload, &RestoreUpload::failed, this, [this](const QString& message) {
    _uploading = false;
    _error = message;
    emit changed();
    emit replaceFailed(message);
  });
}

bool LibraryRestoreController::configured() const { return _client->isConfigured(); }

void LibraryRestoreController::clearResults() {
  _replaced = false;
  _mergeResult.reset();
  _error.reset();
}

void LibraryRestoreController::startReplace(const QString& path) {
  if (!idle()) return;
  clearResults();
  _uploading = true;
  _progress = 0;
  emit changed();
  _upload->start(path);
}

void LibraryRestoreController::cancelReplace() {
  _upload->cancel();
  // The flag is dropped here and not left to a signal of the upload.
  _uploading = false;
  emit changed();
}

// Emits changed(), so a caller sets _mergeResult or _error first.
void LibraryRestoreController::finishMerge() {
  _merging = false;
  emit changed();
}

void LibraryRestoreController::startMerge(const QString& path) {
  if (!idle()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    _error = QStringLiteral("Could not read that file.");
    emit changed();
    return;
  }
  const QByteArray bytes = file.readAll();
  clearResults();
  _merging = true;
  emit changed();
  // The handlers run from the innermost out: Unauthorized first, then other API errors with their
  // message, then whatever is left. Each ends in finishMerge(), without which idle() would stay
  // false and block the next start.
  Futures::onFailed(
      Futures::onFailed(Futures::onFailed(Futures::then(_client->mergeExport(bytes), this,
                                                        [this](const LibraryMerge& merged) {
                                                          _mergeResult = CountTexts::mergeSummary(
                                                              merged.notes, merged.attachments);
                                                          finishMerge();
                                                        }),
                                          this,
                                          [this](const Unauthorized&) {
                                            _error = QStringLiteral("A write token is required to import.");
                                            finishMerge();
                                          }),
                        this,
                        [this](const ApiException& e) {
                          _error = QStringLiteral("Import failed: ") + e.message();
                          finishMerge();
                        }),
      this, [this](const std::exception&) {
        _error = QStringLiteral("Import failed, please try again.");
        finishMerge();
      });
}
