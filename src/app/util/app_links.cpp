/*
 * Builds and reads the app's own links. Reading goes through parse(), which splits a URL into
 * lower-case scheme and host and a decoded query; each caller then checks the kind of link and
 * trims the values it needs. Text that does not fit gives nullopt rather than an error.
 * formEncode() and formDecode() mirror each other, so built values survive the way back.
 */
#include "app/util/app_links.h"

#include <QHash>
#include <QUrl>

#include "app/util/server_address.h"

namespace {
struct ParsedLink {
  QString scheme;
  QString host;
  QHash<QString, QString> query;  // first value of each key, form-decoded
};

// Query values are form-encoded: "+" is a blank and "%2B" a plus, as every standard
// encoder writes them.
QString formDecode(QString part) {
  // Must precede the percent-decoding, or a "%2B" turned into a plus would become a blank:
  // "a%2Bb+c" gives "a+b c".
  part.replace(QLatin1Char('+'), QLatin1Char(' '));
  return QUrl::fromPercentEncoding(part.toUtf8());
}

std::optional<ParsedLink> parse(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
  ParsedLink out{url.scheme().toLower(), url.host().toLower(), {}};
  // Splitting needs the escaped form: in "token=a%26b" a decoded "&" would cut the value in two.
  const QString query = url.query(QUrl::FullyEncoded);
  for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    // Only the first "=" separates, so "a=b=c" gives the value "b=c"; a pair without one is a key
    // with an empty value.
    const qsizetype eq = pair.indexOf(QLatin1Char('='));
    const QString key = formDecode(eq < 0 ? pair : pair.left(eq));
    const QString value = eq < 0 ? QString() : formDecode(pair.mid(eq + 1));
    if (!out.query.contains(key)) out.query.insert(key, value);
  }
  return out;
}
QString formEncode(const QString& value) {
  // Blanks are spared here and become "+" below, when a real plus is already "%2B": "a b+c" gives
  // "a+b%2Bc".
  QString out = QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArrayLiteral(" ")));
  out.replace(QLatin1Char(' '), QLatin1Char('+'));
  return out;
}
}  // namespace

QString buildPairLink(const QString& host, const QString& token) {
  return QStringLiteral("corvel://pair?host=") + formEncode(host) + QStringLiteral("&token=") + formEncode(token);
}

bool isPairLink(const QString& text) {
  const auto link = parse(text);
  return link && link->scheme == QLatin1String("corvel") && link->host == QLatin1String("pair");
}

std::optional<PairResult> parsePairLink(const QString& text) {
  const auto link = parse(text);
  if (!link || link->scheme != QLatin1String("corvel") || link->host != QLatin1String("pair"))
    return std::nullopt;
  const QString host = link->query.value(QStringLiteral("host")).trimmed();
  const QString token = link->query.value(QStringLiteral("token")).trimmed();
  if (token.isEmpty() || !ServerAddress::isWebAddress(host)) return std::nullopt;
  return PairResult{host, token};
}

std::optional<ClaimLink> parseClaimLink(const QString& text) {
  const auto link = parse(text);
  if (!link || link->scheme != QLatin1String("corvel") || link->host != QLatin1String("claim"))
    return std::nullopt;
  const QString email = link->query.value(QStringLiteral("email")).trimmed();
  const QString code = link->query.value(QStringLiteral("code")).trimmed();
  if (email.isEmpty() || code.isEmpty()) return std::nullopt;
  // A missing account gives an empty string and does not reject the link.
  return ClaimLink{email, code, link->query.value(QStringLiteral("account")).trimmed()};
}
