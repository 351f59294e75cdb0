#pragma once

#include "app/screens/settings/ai_provider_panel.h"

class CorvelClient;

// The provider of semantic search: the server embeds the notes with an OpenAI (or an
// OpenAI-compatible) model and ranks them itself.
class EmbeddingSettings : public AiProviderPanel {
  Q_OBJECT
 public:
  static inline const QString kDefaultModel = QStringLiteral("text-embedding-3-small");
  static constexpr int kDimensions = 512;

  explicit EmbeddingSettings(CorvelClient* client, QWidget* parent = nullptr);

  // The document a save sends: always the "openai" provider and 512 dimensions; an
  // empty model is the default one, an empty key leaves the stored one in place.
  static Json document(const QString& key, const QString& model, const QString& baseUrl);
};
