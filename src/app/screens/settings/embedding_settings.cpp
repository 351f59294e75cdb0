/*
 * Sets up the shared provider panel for semantic search: one function supplies its texts and
 * starting values, and the base class does the rest with the controller it is handed.
 */
#include "app/screens/settings/embedding_settings.h"

#include "app/state/ai_provider_controller.h"

namespace {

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
  // Names the default model in plain text, while initialModel below comes from a constant:
  // changing the constant does not change this line, so keep the two in step.
  t.modelHelper = QStringLiteral("Default: text-embedding-3-small (512-dim)");
  t.baseUrlHint = AiProviderPanel::kOpenAiBaseUrl;
  t.savedMessage = QStringLiteral("Saved. Indexing your notes in the background.");
  t.initialModel = AiProviderController::kEmbeddingModel;
  return t;
}

}  // namespace

EmbeddingSettings::EmbeddingSettings(CorvelClient* client, QWidget* parent)
    : AiProviderPanel(new AiProviderController(client), embeddingTexts(), parent) {
  setObjectName(QStringLiteral("embeddingSettings"));
}
