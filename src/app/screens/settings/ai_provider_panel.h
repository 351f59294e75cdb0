#pragma once

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/api/api_json.h"

class CorvelClient;
class QLabel;
class QLineEdit;
class QPushButton;

// The panel of one AI provider that the server uses: an API key, a model and an
// optional API base address. The server never gives a key back, only whether it holds
// one; the typed key goes to the server and nowhere else, and leaves the field once the
// server has it. When the cloud service provides the feature the panel only says so.
class AiProviderPanel : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kXaiBaseUrl = QStringLiteral("https://api.x.ai/v1");
  static inline const QString kOpenAiBaseUrl = QStringLiteral("https://api.openai.com/v1");
  static inline const QString kSaveFailed = QStringLiteral("Could not save. Check your daemon connection.");
  static inline const QString kKeyStoredHint = QStringLiteral("Stored — leave blank to keep");

  struct Texts {
    QString description;
    QString enabledLabel;     // the status row while the feature works
    QString managedEnabled;   // the managed box while the cloud service provides it
    QString keyLabel;
    QString keyPrefixHint;    // the key field's hint while the server holds no key
    QString modelHint;
    QString modelHelper;      // the line under the model field, if any
    QString baseUrlHint;
    QString savedMessage;
    QString initialModel;
  };
  // How the panel reads and writes its document on the server.
  struct Calls {
    std::function<QFuture<Json>(CorvelClient&)> load;
    std::function<QFuture<void>(CorvelClient&, const Json&)> save;
    // The document to store, from the trimmed key, model and base address.
    std::function<Json(const QString& key, const QString& model, const QString& baseUrl)> document;
  };

  AiProviderPanel(CorvelClient* client, Texts texts, Calls calls, QWidget* parent = nullptr);

  bool loading() const { return _loading; }
  bool saving() const { return _saving; }
  bool enabled() const { return _enabled; }
  bool managed() const { return _managed; }
  bool hasKey() const { return _hasKey; }
  std::optional<QString> message() const { return _message; }

 signals:
  // The state above changed (a load or a save finished, a save started).
  void stateChanged();

 private:
  void load(std::function<void()> then = {});
  void save();
  void render();
  QWidget* buildForm();
  QWidget* buildManagedBox();

  QPointer<CorvelClient> _client;
  Texts _texts;
  Calls _calls;
  bool _loading = true;
  bool _saving = false;
  bool _enabled = false;
  bool _managed = false;
  bool _hasKey = false;
  std::optional<QString> _message;

  QWidget* _spinnerBox = nullptr;
  QWidget* _managedBox = nullptr;
  QWidget* _managedIcon = nullptr;
  QLabel* _managedText = nullptr;
  QWidget* _form = nullptr;
  QWidget* _statusIcon = nullptr;
  QLabel* _statusText = nullptr;
  QLineEdit* _key = nullptr;
  QLineEdit* _model = nullptr;
  QLineEdit* _baseUrl = nullptr;
  QPushButton* _saveButton = nullptr;
  QWidget* _messageGap = nullptr;
  QLabel* _messageText = nullptr;
};
