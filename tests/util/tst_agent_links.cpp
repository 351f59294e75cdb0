/*
 * Checks the texts that connect other tools to a notes server: the endpoint made from the server's
 * address, a JSON snippet to paste, and two install links that carry JSON inside a URL. The links
 * are decoded again, so the tests hold both the escaping and the exact object.
 */
#include <QtTest>

#include "app/util/agent_links.h"

class TestAgentLinks : public QObject {
  Q_OBJECT
 private slots:
  void theSnippetNamesTheEndpointInPlace() {
    const QString mcp = AgentLinks::mcpEndpoint(QStringLiteral("https://notes.example.com"));
    QCOMPARE(mcp, QStringLiteral("https://notes.example.com/mcp"));
    QCOMPARE(AgentLinks::agentIntroUrl(QStringLiteral("https://notes.example.com")),
             QStringLiteral("https://notes.example.com/agent.md"));
    // Compared as whole text, so indentation, key order and the literal <token> placeholder count,
    // and no line break follows the last brace.
    QCOMPARE(AgentLinks::geminiSnippet(mcp), QStringLiteral("{\n"
                                                            "  \"mcpServers\": {\n"
                                                            "    \"corvel\": {\n"
                                                            "      \"httpUrl\": \"https://notes.example.com/mcp\",\n"
                                                            "      \"headers\": {\n"
                                                            "        \"Authorization\": \"Bearer <token>\"\n"
                                                            "      }\n"
                                                            "    }\n"
                                                            "  }\n"
                                                            "}"));
  }

  void theEditorLinksCarryTheWholeObject() {
    // The address has its own ?, = and &, which would end or split the link's query if they were
    // not escaped.
    const QString mcp = QStringLiteral("https://a.example/x?y=1&z/mcp");
    const QString vscode = AgentLinks::vscodeInstallLink(mcp);
    QVERIFY(vscode.startsWith(QStringLiteral("vscode://mcp/install?")));
    const QString encoded = vscode.mid(QStringLiteral("vscode://mcp/install?").size());
    // Nothing of the JSON is left bare that would break the query apart.
    for (QChar c : {u'&', u'=', u'/', u'?', u'"', u'{', u':', u' '}) QVERIFY2(!encoded.contains(c), qPrintable(encoded));
    QCOMPARE(QUrl::fromPercentEncoding(encoded.toLatin1()),
             QStringLiteral("{\"name\":\"corvel\",\"type\":\"http\",\"url\":\"https://a.example/x?y=1&z/mcp\"}"));

    // {"url":"https://a.b/mcp"} is 25 bytes: its base64 ends in "==".
    const QString cursor = AgentLinks::cursorInstallLink(QStringLiteral("https://a.b/mcp"));
    const QString prefix = QStringLiteral("/mcp/install?name=Corvel&config=");
    QVERIFY(cursor.startsWith(QStringLiteral("cursor://")));
    const QString b64 = cursor.mid(cursor.indexOf(prefix) + prefix.size());
    // 25 bytes are eight groups of three and one over, hence two padding signs. They stand in the
    // link as they are, not as %3D.
    QVERIFY(b64.endsWith(QStringLiteral("==")));
    QCOMPARE(QByteArray::fromBase64(b64.toLatin1()), QByteArray("{\"url\":\"https://a.b/mcp\"}"));
  }
};

QTEST_APPLESS_MAIN(TestAgentLinks)
#include "tst_agent_links.moc"
