#pragma once

#include <QString>

#include "app/screens/settings/ai_provider_panel.h"

class CorvelClient;

// The configuration of one of the server's AI capabilities ("llm", "tts", "stt",
// "vision"): its provider key, model and API base address, kept on the server.
class AICapabilitySettings : public AiProviderPanel {
  Q_OBJECT
 public:
  AICapabilitySettings(CorvelClient* client, const QString& capability, const QString& description,
                       const QString& enabledLabel, const QString& keyLabel, const QString& modelHint,
                       const QString& baseUrlHint, QWidget* parent = nullptr);

  QString capability() const { return _capability; }

 private:
  QString _capability;
};
