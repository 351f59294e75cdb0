/*
 * Builds the addresses by appending to the base URL and the editor entries by filling a JSON
 * object and dumping it, which leaves the escaping of quotes to the library. The ordered JSON type
 * writes keys in the order they are set here. The install links then encode the compact dump to
 * fit it into a query.
 */
#include "app/util/agent_links.h"

#include <QUrl>
#include <nlohmann/json.hpp>

namespace {
using Json = nlohmann::ordered_json;

std::string agentUtf8(const QString& s) { return s.toStdString(); }
QString agentText(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

namespace AgentLinks {

// The base must not end in a slash, or the result holds "//mcp".
QString mcpEndpoint(const QString& baseUrl) { return baseUrl + QStringLiteral("/mcp"); }

QString agentIntroUrl(const QString& baseUrl) { return baseUrl + QStringLiteral("/agent.md"); }

QString geminiSnippet(const QString& mcpEndpoint) {
  Json corvel = Json::object();
  corvel["httpUrl"] = agentUtf8(mcpEndpoint);
  corvel["headers"] = Json{{"Authorization", "Bearer <token>"}};
  Json servers = Json::object();
  servers["corvel"] = corvel;
  Json root = Json::object();
  root["mcpServers"] = servers;
  return agentText(root.dump(2));
}

// dump() without an indent adds no blanks, so the encoded part starts with %7B%22name%22%3A.
QString vscodeInstallLink(const QString& mcpEndpoint) {
  Json config = Json::object();
  config["name"] = "corvel";
  config["type"] = "http";
  config["url"] = agentUtf8(mcpEndpoint);
  // What encodeURIComponent leaves as it is: the unreserved set and !*'().
  return QStringLiteral("vscode://mcp/install?") +
         QString::fromLatin1(QUrl::toPercentEncoding(agentText(config.dump()), "!*'()"));
}

QString cursorInstallLink(const QString& mcpEndpoint) {
  Json config = Json::object();
  config["url"] = agentUtf8(mcpEndpoint);
  return QStringLiteral("cursor://anysphere.cursor-deeplink/mcp/install?name=Corvel&config=") +
         QString::fromLatin1(QByteArray::fromStdString(config.dump()).toBase64());
}

}  // namespace AgentLinks
