#pragma once

#include <QByteArray>
#include <QString>
#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <optional>

// Answers the editor page's "corvelmedia://m/attachments/..." requests from the attachment
// cache. A request the cache cannot serve fails; there is no placeholder.
class EditorMediaScheme : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  static constexpr auto kScheme = "corvelmedia";
  static constexpr auto kMediaBase = "corvelmedia://m";

  struct Resource {
    QByteArray bytes;
    QString contentType;
  };
  using Done = std::function<void(std::optional<Resource>)>;
  // The cache lookup: path, wanted width, preview page; answers once, possibly later.
  using Lookup =
      std::function<void(const QString& path, std::optional<int> width, std::optional<int> page, Done done)>;

  explicit EditorMediaScheme(QObject* parent = nullptr);
  void setLookup(Lookup lookup);
  const Lookup& lookup() const { return _lookup; }

  void requestStarted(QWebEngineUrlRequestJob* job) override;

  // A query value as a whole number; none when missing or not a number.
  static std::optional<int> intQueryValue(const QUrl& url, const QString& key);

 private:
  Lookup _lookup;
};
