#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>
#include <optional>

// Answers the editor page's "corvelmedia://m/attachments/..." requests from the attachment
// cache. A request the cache cannot serve fails; there is no placeholder. The engine's
// handler (in the web module, which sees no more of the app than this header) hands each
// request to serve().
class EditorMediaScheme : public QObject {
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

  explicit EditorMediaScheme(QObject* parent = nullptr) : QObject(parent) {}
  void setLookup(Lookup lookup) { _lookup = std::move(lookup); }
  const Lookup& lookup() const { return _lookup; }

  // A request of the page; `done` gets nothing when it cannot be served.
  void serve(const QUrl& url, Done done) const {
    if (!_lookup) return done(std::nullopt);
    _lookup(url.path(), intQueryValue(url, QStringLiteral("w")), intQueryValue(url, QStringLiteral("page")),
            std::move(done));
  }

  // A query value as a whole number; none when missing or not a number.
  static std::optional<int> intQueryValue(const QUrl& url, const QString& key) {
    const QUrlQuery query(url);
    if (!query.hasQueryItem(key)) return std::nullopt;
    bool ok = false;
    const int value = query.queryItemValue(key).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
  }
 private:
  Lookup _lookup;
};
