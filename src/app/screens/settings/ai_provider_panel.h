#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class AiProviderController;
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
  // The panel takes `provider` as its child.
  AiProviderPanel(AiProviderController* provider, Texts texts, QWidget* parent = nullptr);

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

  AiProviderController* _provider;
  Texts _texts;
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
