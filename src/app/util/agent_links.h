#pragma once

#include <QString>

// The addresses and snippets an AI agent is connected with, all built from the server's
// base URL; the one-click links of the code editors carry the endpoint in the forms
// those editors read.
namespace AgentLinks {

// base + "/mcp"
QString mcpEndpoint(const QString& baseUrl);
// base + "/agent.md"
QString agentIntroUrl(const QString& baseUrl);
// The Gemini CLI's server entry, indented by two spaces, "<token>" left for the user.
QString geminiSnippet(const QString& mcpEndpoint);
// "vscode://mcp/install?" + the URI-component encoding of {"name","type","url"}.
QString vscodeInstallLink(const QString& mcpEndpoint);
// "cursor://…/mcp/install?name=Corvel&config=" + base64 of {"url"} (padding kept).
QString cursorInstallLink(const QString& mcpEndpoint);

}  // namespace AgentLinks
