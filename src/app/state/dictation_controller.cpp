/*
 * Hands a recording to the client and turns the outcome of its future into one signal, with the
 * error's message only when an ApiException brought it.
 */
#include "app/state/dictation_controller.h"

#include "app/api/api_exception.h"
#include "app/api/corvel_client.h"
#include "app/util/futures.h"

DictationController::DictationController(CorvelClient* client, QObject* parent) : QObject(parent), _client(client) {}

void DictationController::send(const QByteArray& audio, const QString& fileName, const QByteArray& contentType) {
  if (!_client) {
    emit failed(std::nullopt);
    return;
  }
  QPointer<DictationController> self(this);
  Futures::then(_client->dictate(audio, fileName, contentType), this, [self](QFuture<Note> answer) {
    if (!self) return;
    Note note;
    try {
      note = Futures::value(answer);
    } catch (const ApiException& e) {
      emit self->failed(e.message());
      return;
    } catch (...) {
      emit self->failed(std::nullopt);
      return;
    }
    // Emitted outside the try, so an exception from a slot is not reported as failed().
    emit self->dictated(note);
  });
}
