/*
 * Turns the wording of one AI capability into the texts of a generic provider panel and hands
 * them, with a controller made for that capability, to the base class, which does the loading,
 * drawing and saving.
 */
#include "app/screens/settings/ai_capability_settings.h"

#include "app/state/ai_provider_controller.h"

namespace {

AiProviderPanel::Texts capabilityTexts(const QString& description, const QString& enabledLabel,
                                       const QString& keyLabel, const QString& modelHint,
                                       const QString& baseUrlHint) {
  // modelHelper and initialModel are left empty here, so the panel adds no line under the model
  // field and starts that field blank until a load fills it.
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
    : AiProviderPanel(new AiProviderController(client, capability),
                      capabilityTexts(description, enabledLabel, keyLabel, modelHint, baseUrlHint), parent),
      _capability(capability) {
  // Replaces the general name given by the base constructor; the panel for "tts" becomes
  // aiCapability_tts.
  setObjectName(QStringLiteral("aiCapability_") + capability);
}
