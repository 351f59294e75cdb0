#include "app/screens/settings/ai_capability_settings.h"

#include "app/api/corvel_client.h"

namespace {

AiProviderPanel::Calls capabilityCalls(const QString& capability) {
  AiProviderPanel::Calls calls;
  calls.load = [capability](CorvelClient& client) { return client.getAISettings(capability); };
  calls.save = [capability](CorvelClient& client, const Json& document) {
    return client.setAISettings(capability, document);
  };
  calls.document = &AICapabilitySettings::document;
  return calls;
}

AiProviderPanel::Texts capabilityTexts(const QString& description, const QString& enabledLabel,
                                       const QString& keyLabel, const QString& modelHint,
                                       const QString& baseUrlHint) {
  AiProviderPanel::Texts texts;
  texts.description = description;
  texts.enabledLabel = enabledLabel;
  texts.managedEnabled = QStringLiteral("Corvel Cloud provides this for you. Nothing to configure.");
  texts.keyLabel = keyLabel;
  // How the provider's secret keys usually begin.
  texts.keyPrefixHint = baseUrlHint == AiProviderPanel::kXaiBaseUrl ? QStringLiteral("xai-…") : QStringLiteral("sk-…");
  texts.modelHint = modelHint;
  texts.baseUrlHint = baseUrlHint;
  texts.savedMessage = QStringLiteral("Saved.");
  return texts;
}

}  // namespace

AICapabilitySettings::AICapabilitySettings(CorvelClient* client, const QString& capability,
                                           const QString& description, const QString& enabledLabel,
                                           const QString& keyLabel, const QString& modelHint,
                                           const QString& baseUrlHint, QWidget* parent)
    : AiProviderPanel(client, capabilityTexts(description, enabledLabel, keyLabel, modelHint, baseUrlHint),
                      capabilityCalls(capability), parent),
      _capability(capability) {
  setObjectName(QStringLiteral("aiCapability_") + capability);
}

Json AICapabilitySettings::document(const QString& key, const QString& model, const QString& baseUrl) {
  Json out = Json::object();
  out["api_key"] = key.toStdString();
  out["model"] = model.toStdString();
  out["base_url"] = baseUrl.toStdString();
  return out;
}
