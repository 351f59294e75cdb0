#pragma once

#include "app/screens/settings/ai_provider_panel.h"

class CorvelClient;

// The provider of semantic search: the server embeds the notes with an OpenAI (or an
// OpenAI-compatible) model and ranks them itself.
class EmbeddingSettings : public AiProviderPanel {
  Q_OBJECT
 public:
  explicit EmbeddingSettings(CorvelClient* client, QWidget* parent = nullptr);
};
