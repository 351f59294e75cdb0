#include "app/screens/settings/embedding_settings.h"

#include "app/api/corvel_client.h"

namespace {

AiProviderPanel::Calls embeddingCalls() {
  AiProviderPanel::Calls calls;
  calls.load = [](CorvelClient& client) { return client.getEmbeddingConfig(); };
  calls.save = [](CorvelClient& client, const Json& document) { return client.setEmbeddingConfig(document); };
  calls.document = &EmbeddingSettings::document;
  return calls;
}

AiProviderPanel::Texts embeddingTexts() {
  AiProviderPanel::Texts t;
  t.description = QStringLiteral(
      "Search your notes by meaning, not just keywords. The daemon embeds your notes with a provider you choose and "
      "ranks them on your machine. Keyword search always works offline; semantic search needs this set up and a "
      "connection. Your notes’ text is sent to the provider you pick.");
  t.enabledLabel = QStringLiteral("Semantic search is on");
  t.managedEnabled = QStringLiteral("Corvel Cloud provides semantic search for you. Nothing to configure.");
  t.keyLabel = QStringLiteral("OpenAI API key");
  t.keyPrefixHint = QStringLiteral("sk-…");
  t.modelHelper = QStringLiteral("Default: text-embedding-3-small (512-dim)");
  t.baseUrlHint = AiProviderPanel::kOpenAiBaseUrl;
  t.savedMessage = QStringLiteral("Saved. Indexing your notes in the background.");
  t.initialModel = EmbeddingSettings::kDefaultModel;
  return t;
}

}  // namespace

EmbeddingSettings::EmbeddingSettings(CorvelClient* client, QWidget* parent)
    : AiProviderPanel(client, embeddingTexts(), embeddingCalls(), parent) {
  setObjectName(QStringLiteral("embeddingSettings"));
}

Json EmbeddingSettings::document(const QString& key, const QString& model, const QString& baseUrl) {
  Json out = Json::object();
  out["provider"] = "openai";
  out["api_key"] = key.toStdString();
  out["model"] = (model.isEmpty() ? kDefaultModel : model).toStdString();
  out["base_url"] = baseUrl.toStdString();
  out["dim"] = kDimensions;
  return out;
}
