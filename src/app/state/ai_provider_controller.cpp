/*
 * Reads and writes the settings of one AI provider, chosen by the constructor used. With a
 * capability name load() and save() go to that capability's settings; without one they go to the
 * embedding configuration, which has a document shape of its own. Answers and failures travel in
 * the returned futures, and nothing is kept here between calls.
 */
#include "app/state/ai_provider_controller.h"

#include <stdexcept>

#include "app/api/corvel_client.h"
#include "app/util/futures.h"

AiProviderController::AiProviderController(CorvelClient* client, const QString& capability, QObject* parent)
    : QObject(parent), _client(client), _capability(capability) {}

AiProviderController::AiProviderController(CorvelClient* client, QObject* parent)
    : QObject(parent), _client(client) {}

QFuture<AiProviderSettings> AiProviderController::load() {
  if (!_client)
    return Futures::failed<AiProviderSettings>(std::make_exception_ptr(std::runtime_error("no server")));
  // The conversion captures nothing, so it does not depend on the controller still being there. A
  // failed request skips it and reaches the caller as a failure.
  return (_capability ? _client->getAISettings(*_capability) : _client->getEmbeddingConfig())
      .then([](const Json& document) { return AiProviderSettings::fromDocument(document); });
}

QFuture<void> AiProviderController::save(const QString& key, const QString& model, const QString& baseUrl) {
  if (!_client) return Futures::failed<void>(std::make_exception_ptr(std::runtime_error("no server")));
  return _capability ? _client->setAISettings(*_capability, capabilityDocument(key, model, baseUrl))
                     : _client->setEmbeddingConfig(embeddingDocument(key, model, baseUrl));
}

Json AiProviderController::capabilityDocument(const QString& key, const QString& model, const QString& baseUrl) {
  Json out = Json::object();
  out["api_key"] = key.toStdString();
  out["model"] = model.toStdString();
  out["base_url"] = baseUrl.toStdString();
  return out;
}

Json AiProviderController::embeddingDocument(const QString& key, const QString& model, const QString& baseUrl) {
  Json out = Json::object();
  out["provider"] = "openai";
  out["api_key"] = key.toStdString();
  out["model"] = (model.isEmpty() ? kEmbeddingModel : model).toStdString();
  out["base_url"] = baseUrl.toStdString();
  // Sent as 512 with a typed model too, not just with the default one.
  out["dim"] = kEmbeddingDimensions;
  return out;
}
