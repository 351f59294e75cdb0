#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "app/state/ai_provider_settings.h"

class CorvelClient;

// The conversation behind one AI provider's settings: one of the server's capabilities
// ("llm", "tts", "stt", "vision") or the embedding provider of semantic search. Reads what
// the server holds and writes a typed key, model and base address. Without a client both
// calls fail at once.
class AiProviderController : public QObject {
  Q_OBJECT
 public:
  static inline const QString kEmbeddingModel = QStringLiteral("text-embedding-3-small");
  static constexpr int kEmbeddingDimensions = 512;

  // A capability's provider.
  AiProviderController(CorvelClient* client, const QString& capability, QObject* parent = nullptr);
  // The embedding provider.
  explicit AiProviderController(CorvelClient* client, QObject* parent = nullptr);

  QFuture<AiProviderSettings> load();
  // From the trimmed texts; an empty key leaves the stored one in place.
  QFuture<void> save(const QString& key, const QString& model, const QString& baseUrl);

  // A capability's document: the three texts, all always present.
  static json_fields::Json capabilityDocument(const QString& key, const QString& model, const QString& baseUrl);
  // The embedding provider's: always "openai" and kEmbeddingDimensions; an empty model is
  // kEmbeddingModel.
  static json_fields::Json embeddingDocument(const QString& key, const QString& model, const QString& baseUrl);

 private:
  QPointer<CorvelClient> _client;
  // None: the embedding provider.
  std::optional<QString> _capability;
};
