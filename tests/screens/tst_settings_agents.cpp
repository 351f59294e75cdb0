// test-options: WEBENGINE TIMEOUT 300 LIBS corvel_runner corvel_app_harness
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QToolButton>
#include <QtTest>

#include "app/screens/onboarding/pair_show_screen.h"
#include "app/screens/settings/connect_agent_screen.h"
#include "app/screens/settings/settings_token_list.h"
#include "app/widgets/copy_field.h"
#include "app/widgets/settings_page.h"
#include "app/widgets/theme_colors.h"
#include "settings_env.h"
#include "support/peak_memory.h"
#include "support/test_wait.h"
#include "support/text_ink.h"

using Response = TestHttpServer::Response;

// A one-time token as long as the server's are.
const QString kToken = QStringLiteral("crv_7f3a9c2e41b84d0f9a6e5c1b2d3f4a5b6c7d8e9f0a1b2c3d");

// The devices and AI agents sections and the agent connection page, against a server
// that lists tokens, links and agents waiting for approval.
class TestSettingsAgents : public QObject {
  Q_OBJECT
  MemorySecretStore _secrets;

  // Sets the preference, the server's address and the device token before start(), so the
  // application comes up already configured. It returns null when the settings or the section do
  // not open. QVERIFY cannot report that here, because its bare return does not compile in a
  // function with a result, so the caller verifies the pointer.
  static SettingsScreen* openAt(AppEnv& env, SettingsServer& server, const QString& section) {
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.configure(server.http.baseUrl(), QStringLiteral("device-token"));
    env.start();
    env.window->resize(1100, 800);
    SettingsScreen* settings = SettingsUi::open(env);
    if (!settings || !SettingsUi::openSection(settings, section)) return nullptr;
    return settings;
  }
  // "Connect an agent" from the section, on the page it pushes.
  static ConnectAgentScreen* openConnectAgent(AppEnv& env, SettingsServer& server) {
    SettingsScreen* settings = openAt(env, server, QStringLiteral("agents"));
    if (!settings || !SettingsUi::click(settings->sectionBody(QStringLiteral("agents")), QStringLiteral("connectAgentButton")))
      return nullptr;
    // The pointer is assigned inside the wait. On a timeout the last cast has left it null, so the
    // result of until() can be dropped and the caller's QVERIFY still notices.
    ConnectAgentScreen* page = nullptr;
    (void)TestWait::until([&] { return (page = qobject_cast<ConnectAgentScreen*>(env.nav()->top())) != nullptr; }, 5000);
    return page;
  }
  // Null when the list holds no such view. labels() checks for that, but isCurrent() and
  // clickBin() do not, so call those two only after a comparison of labels() has passed.
  static QListView* rowsOf(QWidget* list) { return list->findChild<QListView*>(QStringLiteral("tokenRows")); }
  // Reads the rows from the model, not from widgets. A missing or hidden view gives an empty list,
  // so a QTRY_COMPARE on the result keeps retrying until the rows are really shown.
  static QStringList labels(QWidget* list) {
    QStringList out;
    QListView* view = rowsOf(list);
    if (!view || !view->isVisible()) return out;
    for (int i = 0; i < view->model()->rowCount(); ++i) {
      const QModelIndex index = view->model()->index(i, 0);
      // One text per row, the label and the subtitle joined, as in "Phone | write · used 5m ago".
      out << index.data().toString() + QStringLiteral(" | ") + index.data(SettingsTokenList::SubtitleRole).toString();
    }
    return out;
  }
  static bool isCurrent(QWidget* list, int row) {
    return rowsOf(list)->model()->index(row, 0).data(SettingsTokenList::CurrentRole).toBool();
  }
  // Clicks the bin at the end of a row, as a user does.
  static void clickBin(QWidget* list, int row) {
    QListView* view = rowsOf(list);
    // visualRect() answers in viewport coordinates, which is why the click goes to the viewport
    // and not to the view.
    const QRect r = view->visualRect(view->model()->index(row, 0));
    // The point lies 26 pixels in from the right edge and halfway down the row without its last 8
    // pixels. A row with right edge 499, top 56 and height 56 is clicked at x 473, y 80. A change
    // to the row's layout has to be followed here.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 8 - 18, r.top() + (r.height() - 8) / 2));
  }

 private slots:
  void tokensAreSplitByKind() {
    SettingsServer server;
    // The ids are numbers and texts mixed, one token has no label and the last entry is no object
    // at all. The first two belong to the devices, the third to the agents, and the text must show
    // up in neither list.
    server.tokens = QJsonArray{
        QJsonObject{{"id", 1}, {"label", "This laptop"}, {"scope", "write"}, {"current", true}, {"kind", "device"}},
        QJsonObject{{"id", "2"}, {"label", "Phone"}, {"scope", "write"}, {"kind", "device"},
                    {"last_used_at", QDateTime::currentDateTimeUtc().addSecs(-300).toString(Qt::ISODate)}},
        QJsonObject{{"id", 3}, {"scope", "read"}, {"kind", "agent"}},
        QStringLiteral("not a token")};
    AppEnv env(&_secrets);
    SettingsScreen* settings = openAt(env, server, QStringLiteral("devices"));
    QVERIFY(settings);
    QWidget* devices = settings->sectionBody(QStringLiteral("devices"))->findChild<QWidget*>("deviceTokens");
    // The laptop has no last use and reads "never used"; the phone was used 300 seconds ago, which
    // makes "5m ago". The comparison retries because the list comes from the server after the
    // section has opened.
    QTRY_COMPARE(labels(devices), (QStringList{"This laptop | write · never used", "Phone | write · used 5m ago"}));
    // This device's own token: marked, no way to revoke it; the other's bin asks first.
    QVERIFY(isCurrent(devices, 0));
    QVERIFY(!isCurrent(devices, 1));
    {
      // Its "This device" badge (drawn in the primary colour) sits beside the label, not
      // at the row's far end.
      QListView* view = rowsOf(devices);
      const QRect row = view->visualRect(view->model()->index(0, 0));
      const QImage shot = view->viewport()->grab(row).toImage();
      const QColor primary = ThemeColors::current().primary;
      // Starts at the full width, so a badge that is not found at all fails the check below as
      // well.
      int first = shot.width();
      // The margins leave out the row's edges and the last 60 pixels on the right. A badge drawn
      // only in that strip is not seen, which leaves the start value in place and fails the check
      // too.
      for (int y = 4; y < shot.height() - 12; ++y)
        for (int x = 4; x < shot.width() - 60; ++x) {
          const QColor c = shot.pixelColor(x, y);
          // The three channel differences are added up, so blended edge pixels still match. Off by
          // 15 in each channel makes 45 and counts; off by 20 in each makes 60 and does not.
          if (std::abs(c.red() - primary.red()) + std::abs(c.green() - primary.green()) +
                  std::abs(c.blue() - primary.blue()) < 60)
            first = std::min(first, x);
        }
      // The leftmost matching pixel has to lie in the first third of the row. On failure the
      // message gives both numbers, such as "700/760".
      QVERIFY2(first < shot.width() / 3, qPrintable(QString::number(first) + u'/' + QString::number(shot.width())));
    }
    QVERIFY(!devices->findChild<QWidget*>(QStringLiteral("tokensMore"))->isVisible());
    // The same spot that holds the bin in other rows is clicked in the current device's row. That
    // no dialog opens cannot be polled for, so a fixed wait gives a wrong one time to appear.
    clickBin(devices, 0);
    TestWait::run(100);
    QVERIFY(!env.dialog());
    clickBin(devices, 1);
    QVERIFY(SettingsUi::dialogText(SettingsUi::dialog(env)).contains(QStringLiteral("Revoke \"Phone\"?")));
    QVERIFY(SettingsUi::answer(env, false));
    // The pairing code page opens from here.
    QVERIFY(SettingsUi::click(settings, QStringLiteral("showPairingCodeButton")));
    QTRY_VERIFY(qobject_cast<PairShowScreen*>(env.nav()->top()));
    env.nav()->top()->close();
    // The settings must be on top again before the next section is opened, or the click on its row
    // could meet the page that is leaving.
    QTRY_COMPARE(env.nav()->top(), settings);

    QVERIFY(SettingsUi::openSection(settings, QStringLiteral("agents")));
    QWidget* agents = settings->sectionBody(QStringLiteral("agents"))->findChild<QWidget*>("agentTokens");
    // The token without a label is shown as "token". It is the only row, so neither the devices
    // nor the stray text got into this list.
    QTRY_COMPARE(labels(agents), (QStringList{"token | read · never used"}));
  }

  // A server that lists a hundred thousand tokens (megabytes, under the cap): the answer
  // is read off the window's thread, the first rows show in one view (no widget per row)
  // and a line counts the rest; memory stays within a bound.
  void aLongTokenListShowsTheFirstAndCountsTheRest() {
    SettingsServer server;
    const int count = 100000;
    // Only the first token is the current one, and the single agent token is appended after all
    // the devices, so it is found only if the whole answer is gone through.
    for (int i = 0; i < count; ++i)
      server.tokens.append(QJsonObject{{"id", i}, {"label", QStringLiteral("Device %1").arg(i)}, {"scope", "write"},
                                       {"kind", "device"}, {"current", i == 0}});
    server.tokens.append(QJsonObject{{"id", "a"}, {"label", "Agent"}, {"scope", "read"}, {"kind", "agent"}});
    AppEnv env(&_secrets);
    // The same preparation as in openAt(), written out because the memory baseline has to be taken
    // between the start of the window and the opening of the settings.
    env.prefs.setBool(QStringLiteral("welcomeSeen"), true);
    env.configure(server.http.baseUrl(), QStringLiteral("device-token"));
    env.start();
    env.window->resize(1100, 800);
    // The reset comes after the token list has been built, so that the peak of building it does
    // not hide what loading and showing it adds.
    PeakMemory::reset();
    const qint64 before = PeakMemory::bytes();
    SettingsScreen* settings = SettingsUi::open(env);
    QVERIFY(settings);
    QVERIFY(SettingsUi::openSection(settings, QStringLiteral("devices")));
    QWidget* devices = settings->sectionBody(QStringLiteral("devices"))->findChild<QWidget*>("deviceTokens");
    // Compares the size alone, which keeps a failure from printing a long list. The minute allows
    // for sending and parsing the large answer.
    QTRY_VERIFY_WITH_TIMEOUT(labels(devices).size() == SettingsTokenList::kMaxShown, 60000);
    QCOMPARE(labels(devices).first(), QStringLiteral("Device 0 | write · never used"));
    // Labels count from 0, so the last one shown is one below the limit. With a limit of 200 it
    // would be "Device 199", and the line below would count 99800 more.
    QCOMPARE(labels(devices).last(), QStringLiteral("Device %1 | write · never used").arg(SettingsTokenList::kMaxShown - 1));
    QVERIFY(isCurrent(devices, 0));
    auto* more = devices->findChild<QLabel*>(QStringLiteral("tokensMore"));
    QVERIFY(more->isVisible());
    QCOMPARE(more->text(), SettingsTokenList::moreText(count - SettingsTokenList::kMaxShown));
    // The ring, the view with its viewport, the count and the empty line: no widget per row.
    QVERIFY2(devices->findChildren<QWidget*>().size() < 20, qPrintable(QString::number(devices->findChildren<QWidget*>().size())));
    // The answer, its parsed form and the rows shown: a few hundred megabytes at most, where
    // a tile per token took more than a gigabyte.
    const qint64 grown = PeakMemory::bytes() - before;
    // Shifting by 20 bits turns bytes into units of 1048576, so 157286400 bytes print as 150.
    qInfo("peak grew by %lld MB showing %d tokens", grown >> 20, count);
    QVERIFY2(grown < (qint64(400) << 20), qPrintable(QStringLiteral("peak grew by %1 MB").arg(grown >> 20)));
    // The other kind is counted on its own.
    QVERIFY(SettingsUi::openSection(settings, QStringLiteral("agents")));
    QWidget* agents = settings->sectionBody(QStringLiteral("agents"))->findChild<QWidget*>("agentTokens");
    // The agent shows although a hundred thousand devices come before it in the answer: the limit
    // applies after the split by kind, not before it.
    QTRY_COMPARE(labels(agents), (QStringList{"Agent | read · never used"}));
    QVERIFY(!agents->findChild<QLabel*>(QStringLiteral("tokensMore"))->isVisible());
  }

  void createShowsTheTokenOnceAndRevokeAsksFirst() {
    SettingsServer server;
    // The slash and the question mark in the id would change the meaning of an address if they
    // were put there unescaped. The end of this test checks how they are sent.
    server.tokens = QJsonArray{QJsonObject{{"id", "k/1?x"}, {"label", "Claude"}, {"scope", "write"}, {"kind", "agent"}}};
    server.http.route("POST", QStringLiteral("/api/tokens"), [](const TestHttpServer::Request&) {
      // The answer holds the token alone, and server.tokens is left as it is, so the list further
      // down still shows just "Claude".
      return Response::json(QJsonObject{{"token", kToken}});
    });
    server.http.routePrefix("DELETE", QStringLiteral("/api/tokens/"), [](const TestHttpServer::Request&) {
      return Response::json(QByteArray("{}"));
    });
    AppEnv env(&_secrets);
    SettingsScreen* settings = openAt(env, server, QStringLiteral("agents"));
    QVERIFY(settings);
    QWidget* body = settings->sectionBody(QStringLiteral("agents"));
    QCOMPARE(body->findChild<CopyField*>(QStringLiteral("mcpEndpoint"))->value(),
             server.http.baseUrl() + QStringLiteral("/mcp"));

    // Cancelling the new token sends nothing.
    QVERIFY(SettingsUi::click(body, QStringLiteral("newTokenButton")));
    QVERIFY(SettingsUi::answer(env, false));
    TestWait::run(100);
    // Makes sure the loop below has something to look at. With no request recorded it would pass
    // without checking any.
    QVERIFY(server.http.requestsTo(QStringLiteral("/api/tokens")).size() >= 1);
    for (const auto& r : server.http.requestsTo(QStringLiteral("/api/tokens"))) QCOMPARE(r.method, QByteArray("GET"));

    QVERIFY(SettingsUi::click(body, QStringLiteral("newTokenButton")));
    ModalLayer* layer = SettingsUi::dialog(env);
    QVERIFY(layer);
    auto* label = layer->content()->findChild<QLineEdit*>(QStringLiteral("tokenLabelField"));
    // The spaces around the name are typed on purpose; the body checked below holds "Cursor"
    // without them.
    QTest::keyClicks(label, QStringLiteral("  Cursor "));
    layer->content()->findChild<QComboBox*>(QStringLiteral("tokenScopeField"))->setCurrentIndex(1);
    // Return in the field submits the form, so no button is pressed here.
    QTest::keyClick(label, Qt::Key_Return);
    ModalLayer* created = nullptr;
    // The form may still be the dialog on top for a moment, so a different layer is waited for. It
    // must also have settled, because the text widths measured below need its final geometry.
    QTRY_VERIFY((created = env.dialog()) && created != layer && created->isSettled());
    QList<TestHttpServer::Request> posts;
    // The list is fetched from the same path with GET, so the creating requests are picked out by
    // method. Exactly one shows that Return did not submit twice.
    for (const auto& r : server.http.requestsTo(QStringLiteral("/api/tokens")))
      if (r.method == "POST") posts << r;
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts.first().body, QByteArray(R"({"label":"Cursor","scope":"read"})"));
    QCOMPARE(created->content()->findChild<CopyField*>(QStringLiteral("createdToken"))->value(),
             kToken);
    // No "mcp_url" in the answer: the endpoint of the base URL.
    QCOMPARE(created->content()->findChild<CopyField*>(QStringLiteral("createdMcpUrl"))->value(),
             server.http.baseUrl() + QStringLiteral("/mcp"));
    // Both values show whole, on one line each, at their full height, and can be selected.
    for (const char* name : {"createdMcpUrl", "createdToken"}) {
      auto* shown = created->content()->findChild<CopyField*>(QLatin1String(name))->findChild<QLabel*>(
          QStringLiteral("copyFieldValue"));
      // Compares the width of the whole text with the room inside the label, which catches a text
      // that is cut off at the side.
      QVERIFY2(QFontMetrics(shown->font()).horizontalAdvance(shown->text()) <= shown->contentsRect().width(), name);
      QVERIFY(shown->textInteractionFlags() & Qt::TextSelectableByMouse);
      QVERIFY2(showsWholeText(shown), name);
    }
    created->content()->findChild<QPushButton*>(QStringLiteral("doneButton"))->click();
    QTRY_VERIFY(!env.dialog() || env.dialog()->isClosing());
    // The dialog may still be closing at this point. The wait lets it go before the window is
    // searched for fields that hold the token.
    TestWait::run(400);
    // Once closed, the token is nowhere on screen.
    for (CopyField* f : env.window->findChildren<CopyField*>()) QVERIFY(f->value() != kToken);

    QWidget* agents = body->findChild<QWidget*>(QStringLiteral("agentTokens"));
    QTRY_COMPARE(labels(agents), (QStringList{"Claude | write · never used"}));
    clickBin(agents, 0);
    // Fetched anew, since the layer from the creation form is closed by now and must not be used
    // again.
    layer = SettingsUi::dialog(env);
    QVERIFY(SettingsUi::dialogText(layer).contains(QStringLiteral("Revoke \"Claude\"?")));
    QVERIFY(SettingsUi::answer(env, true));
    // requestsTo() is asked with the decoded path, while rawPath keeps the bytes as sent. There
    // the id "k/1?x" must read "k%2F1%3Fx", or the server would see a longer path and a query.
    QTRY_VERIFY(!server.http.requestsTo(QStringLiteral("/api/tokens/k/1?x")).isEmpty());
    QCOMPARE(server.http.requestsTo(QStringLiteral("/api/tokens/k/1?x")).first().rawPath,
             QByteArray("/api/tokens/k%2F1%3Fx"));
  }

  void theConnectPagePollsApprovalsWhileShown() {
    SettingsServer server;
    const QString id = QStringLiteral("req/1?all");
    // Shared by two routes: the approving POST sets it, and from then on the list of waiting
    // agents is answered empty.
    bool approved = false;
    server.http.route("GET", QStringLiteral("/oauth/pending"), [&](const TestHttpServer::Request&) {
      if (approved) return Response::json(QJsonArray{});
      // The second entry has an id and nothing else, which leads to the title "An app wants
      // access" below.
      return Response::json(QJsonArray{QJsonObject{{"id", id}, {"client_name", "Claude"}, {"code", "K7"}},
                                       QJsonObject{{"id", 2}}});
    });
    // One link without an expiry, one already claimed and one with an expiry. Only two expiry
    // texts are expected later, so the claimed link must not be listed.
    server.http.route("GET", QStringLiteral("/api/connect/codes"), [](const TestHttpServer::Request&) {
      return Response::json(QJsonArray{QJsonObject{{"id", "c1"}, {"url", "https://x/1"}},
                                       QJsonObject{{"id", "c2"}, {"url", "https://x/2"}, {"claimed_at", "2026-01-01"}},
                                       QJsonObject{{"id", "c3"}, {"url", "https://x/3"}, {"expires_at", "in an hour"}}});
    });
    server.http.routePrefix("POST", QStringLiteral("/oauth/pending/"), [&](const TestHttpServer::Request&) {
      approved = true;
      return Response::json(QByteArray("{}"));
    });
    AppEnv env(&_secrets);
    ConnectAgentScreen* page = openConnectAgent(env, server);
    QVERIFY(page);
    // A short interval makes the fixed waits below span several polls: 400 ms is four of them.
    page->setPollIntervalMs(100);
    QTRY_VERIFY(page->polling());
    // The cast to int gives both sides of the comparison one type, which QCOMPARE needs.
    QTRY_COMPARE(int(page->pending().size()), 2);
    QTRY_COMPARE(int(page->findChildren<QWidget*>(QStringLiteral("pendingTile")).size()), 2);
    QStringList titles;
    for (QLabel* l : page->findChildren<QLabel*>(QStringLiteral("pendingTitle"))) titles << l->text();
    QCOMPARE(titles, (QStringList{"Claude wants access", "An app wants access"}));
    QStringList expiries;
    for (QLabel* l : page->findChildren<QLabel*>(QStringLiteral("linkExpiry"))) expiries << l->text();
    QCOMPARE(expiries, (QStringList{"Unused link", "Expires in an hour"}));

    // Covered by another page, it asks no more; shown again, it does.
    auto* cover = new SettingsPage(QStringLiteral("Cover"));
    env.nav()->push(cover);
    QTRY_VERIFY(!page->polling());
    // A request sent just before the polling stopped may still be on its way. It gets time to
    // arrive before the count is taken, or it would look like a poll made while covered.
    TestWait::run(150);
    const qsizetype asked = server.http.requestsTo(QStringLiteral("/oauth/pending")).size();
    TestWait::run(400);
    QCOMPARE(server.http.requestsTo(QStringLiteral("/oauth/pending")).size(), asked);
    cover->close();
    QTRY_VERIFY(page->polling());
    // Being marked as polling is not enough; a further request has to reach the server.
    QTRY_VERIFY(server.http.requestsTo(QStringLiteral("/oauth/pending")).size() > asked);

    // The approval's id stays one path segment.
    QTRY_VERIFY(SettingsUi::find(page, QStringLiteral("approveButton")));
    QVERIFY(SettingsUi::click(page, QStringLiteral("approveButton")));
    QTRY_COMPARE(SettingsUi::lastNotice(env), QStringLiteral("Approved — the agent is connecting."));
    QList<TestHttpServer::Request> approvals;
    for (const auto& r : server.http.requests())
      if (r.method == "POST" && r.rawPath.startsWith("/oauth/pending/")) approvals << r;
    QCOMPARE(approvals.size(), 1);
    // Unescaped, the question mark in the id would end the path and turn "all/approve" into the
    // query, so the approval would go to another address.
    QCOMPARE(approvals.first().rawPath, QByteArray("/oauth/pending/req%2F1%3Fall/approve"));
    QTRY_VERIFY(page->pending().empty());
  }

  void aLinkMintedForAClosedPageIsRevoked() {
    SettingsServer server;
    server.http.route("POST", QStringLiteral("/api/connect/codes"), [](const TestHttpServer::Request&) {
      // The delay leaves time to close the page before the answer arrives. The id needed for
      // revoking is known only from that answer, so the DELETE has to be sent after the page was
      // closed.
      Response r = Response::json(QJsonObject{{"id", "late/1"}, {"url", "https://x/late"}});
      r.delayMs = 600;
      return r;
    });
    server.http.routePrefix("DELETE", QStringLiteral("/api/connect/codes/"), [](const TestHttpServer::Request&) {
      return Response::json(QByteArray("{}"));
    });
    AppEnv env(&_secrets);
    ConnectAgentScreen* page = openConnectAgent(env, server);
    QVERIFY(page);
    QVERIFY(SettingsUi::click(page, QStringLiteral("mintLinkButton")));
    QTRY_VERIFY(!server.http.requestsTo(QStringLiteral("/api/connect/codes")).isEmpty());
    page->close();
    QTRY_VERIFY(!server.http.requestsTo(QStringLiteral("/api/connect/codes/late/1")).isEmpty());
    const auto revoked = server.http.requestsTo(QStringLiteral("/api/connect/codes/late/1")).first();
    QCOMPARE(revoked.method, QByteArray("DELETE"));
    // The slash inside the id is escaped here too, so that the id remains one segment of the path.
    QCOMPARE(revoked.rawPath, QByteArray("/api/connect/codes/late%2F1"));
  }
};

// The moc file included below is needed because the class with Q_OBJECT is declared in a source
// file; without it the class has no meta-object and the program does not link.
CORVEL_APP_TEST_MAIN(TestSettingsAgents)
#include "tst_settings_agents.moc"
