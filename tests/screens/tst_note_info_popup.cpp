/*
 * Opens the note info popup in a shown window and checks its rows, its index and location
 * sections, and the callbacks behind them. Tests fill a NoteInfoInputs, mostly starting from
 * saved(), and open() hands back the card built from it. Clicks on the card run the callbacks, and
 * their outcome is read from the card or, through notice(), from the window's notice area. Index
 * status and map images come from a local test server and positions from a fake geolocation, both
 * renewed by init() before the window exists. Answers arrive later, so those checks poll with the
 * QTRY macros.
 */
#include <QCalendarWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/screens/editor/note_index_section.h"
#include "app/screens/editor/note_info_popup.h"
#include "app/screens/editor/note_info_row.h"
#include "app/services/location_capture.h"
#include "app/util/futures.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/notice_area.h"
#include "platform/stand_ins.h"
#include "support/api_test_env.h"
#include "support/fake_geolocation.h"
#include "support/fixed_zone.h"
#include "support/test_images.h"
#include "support/test_wait.h"

namespace {
// The short ID is "#" and the last six characters, here #9ABCDE. The server routes below are built
// from the full ID.
const QString kId = QStringLiteral("01HZX3K9QJ8V2M4T6W7Y9ABCDE");

// An already finished future, for callbacks that should succeed at once. It has nothing to do with
// ModalLayer::isSettled().
QFuture<void> settled() { return Futures::ready(); }
}  // namespace

class TestNoteInfoPopup : public QObject {
  Q_OBJECT

  std::unique_ptr<ApiTestEnv> _api;
  std::unique_ptr<QWidget> _window;
  // Replaced for each test. It has the test object as parent, but cleanup() deletes it, which also
  // takes it off the parent's list, so it is not deleted twice.
  FakeGeolocation* _geo = nullptr;

  // The inputs are taken by value and moved on, so a caller can change its own copy and open it
  // again, as mapPreview() does. The closed pointer is kept by the close callback, so the flag
  // must live until the popup has closed.
  NoteInfoCard* open(NoteInfoInputs in, bool* closed = nullptr) {
    ModalLayer* layer = showNoteInfoPopup(_window.get(), std::move(in), [closed] {
      if (closed) *closed = true;
    });
    return qobject_cast<NoteInfoCard*>(layer->content());
  }
  // A full stop is added to each row that reports isLast(), so one list comparison checks the
  // order of the rows and also that the final row alone carries the mark.
  static QStringList labels(const QList<NoteInfoRow*>& rows) {
    QStringList out;
    for (NoteInfoRow* r : rows) out << r->label() + (r->isLast() ? "." : "");
    return out;
  }
  static QStringList rowTexts(NoteInfoCard* card) {
    QStringList out;
    for (NoteInfoRow* r : card->rows()) out << r->label() + "=" + r->value() + (r->isLast() ? "." : "");
    return out;
  }
  // Gives an empty string when no notice is up, so a test can poll it before the notice appears.
  QString notice() {
    NoticeArea* area = NoticeArea::of(_window.get());
    return area->isShowingNotice() ? area->current().text : QString();
  }
  NoteInfoInputs saved() {
    NoteInfoInputs in;
    in.body = QStringLiteral("one two three");
    in.noteId = kId;
    in.tagCount = 2;
    // Late in the evening, with seconds and milliseconds, so that a lost time or a slip into
    // another day would show in creationDateKeepsTheTime().
    in.created = QDateTime(QDate(2025, 3, 3), QTime(23, 30, 15, 120), Qt::LocalTime);
    in.openBacklinks = [] {};
    return in;
  }

 private slots:
  // Pins the local zone before any Qt::LocalTime value is made, so the dates and times don't
  // depend on the machine.
  void initTestCase() { useFixedLocalZone(); }
  void init() {
    _geo = new FakeGeolocation(this);
    StandIns::setGeolocation(_geo);
    // A position remembered from an earlier test could answer at once, and setLocationHere() needs
    // its request to reach the fake.
    forgetLocationCacheForTesting();
    _api = std::make_unique<ApiTestEnv>();
    // Map images come from the test server, never from the network.
    _api->server.routePrefix("GET", "/map/", [](const TestHttpServer::Request& r) {
      // Only the address made for a negative latitude ends in /bad, so a test picks a failing map
      // simply by its coordinates.
      if (r.path.endsWith("/bad")) return TestHttpServer::Response::text("nope", 404);
      return TestHttpServer::Response::text(pngBytes(14, 6), 200, "image/png");
    });
    const QString base = _api->server.baseUrl();
    // The base address is captured by value because this function is called long after init() has
    // returned. It is set again for every test, as each one has its own server.
    NoteLocationSection::mapImageUrl() = [base](double lat, double lon) {
      return base + (lat < 0 ? QStringLiteral("/map/bad") : QStringLiteral("/map/%1,%2").arg(lat).arg(lon));
    };
    _window = std::make_unique<QWidget>();
    _window->resize(1000, 800);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
  }
  // The order matters: the window and its popups go before the client and server that their
  // callbacks use, and the geolocation is unregistered before it is deleted, so no pointer to a
  // dead object stays behind.
  void cleanup() {
    _window.reset();
    _api.reset();
    StandIns::setGeolocation(nullptr);
    delete _geo;
  }

  void unsavedNote() {
    NoteInfoInputs in;
    // Two spaces and a tab: three characters, but no words.
    in.body = QStringLiteral(" \t ");
    in.created = QDateTime(QDate(2025, 3, 3), QTime(14, 5), Qt::LocalTime);
    NoteInfoCard* card = open(in);
    QCOMPARE(rowTexts(card), (QStringList{"Created=Mar 3, 2025 at 2:05 PM", "Modified=—", "Words=0", "Characters=3",
                                          "Reading time=under a minute", "Tags=0."}));
    // Without a setCreated callback the date can't be edited, so the row is disabled and lacks the
    // "click to edit" hint.
    QVERIFY(!card->row("Created")->isEnabled());
    QVERIFY(!card->locationSection());
    // Top right: 56 below the top, 12 in from the right, at most 300 wide.
    ModalLayer* layer = ModalLayer::topmost(_window.get());
    QCOMPARE(layer->accessibleName(), QStringLiteral("Note info"));
    QCOMPARE(layer->contentRect().top(), 56);
    // QRect::right() is left + width - 1, so 1 is added to get the real edge: 988, which is 12 in
    // from 1000.
    QCOMPARE(layer->contentRect().right() + 1, 1000 - 12);
    QCOMPARE(layer->contentRect().width(), 300);
  }

  void savedNoteRowsAndShortId() {
    int backlinks = 0;
    NoteInfoInputs in = saved();
    // Zero is a known count and reads "None", yet the row stays clickable.
    in.backlinkCount = 0;
    in.openBacklinks = [&] { ++backlinks; };
    in.setCreated = [](const QDateTime&) { return settled(); };
    bool closed = false;
    NoteInfoCard* card = open(in, &closed);
    QCOMPARE(labels(card->rows()), (QStringList{"Created", "Modified", "Linked from", "Words", "Characters",
                                                "Reading time", "Tags", "Short ID."}));
    QCOMPARE(card->row("Created")->value(), QStringLiteral("Mar 3, 2025 at 11:30 PM  ·  click to edit"));
    QCOMPARE(card->row("Linked from")->value(), QStringLiteral("None · click to open"));
    QCOMPARE(card->row("Short ID")->value(), QStringLiteral("#9ABCDE"));
    QTRY_VERIFY(ModalLayer::topmost(_window.get())->isSettled());
    // Copying, closing and the notice all happen within the click, so the checks that follow don't
    // wait.
    QTest::mouseClick(card->row("Short ID"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("#9ABCDE"));
    QVERIFY(closed);
    QCOMPARE(notice(), QStringLiteral("Short ID copied"));
    // With no backlinks the row still opens them, after the card has closed.
    card = open(in);
    QTRY_VERIFY(ModalLayer::topmost(_window.get())->isSettled());
    QTest::mouseClick(card->row("Linked from"), Qt::LeftButton);
    QCOMPARE(backlinks, 1);
    // The layer may be gone already or still be on its way out; either counts as closed.
    QVERIFY(ModalLayer::topmost(_window.get()) == nullptr || ModalLayer::topmost(_window.get())->isClosing());
  }

  void creationDateKeepsTheTime() {
    std::optional<QDateTime> stored;
    NoteInfoInputs in = saved();
    in.setCreated = [&](const QDateTime& t) {
      stored = t;
      return settled();
    };
    bool closed = false;
    NoteInfoCard* card = open(in, &closed);
    QTRY_VERIFY(ModalLayer::topmost(_window.get())->isSettled());
    QTest::mouseClick(card->row("Created"), Qt::LeftButton);
    // The date picker is a second layer above the card, so the topmost layer has to be looked up
    // again.
    ModalLayer* picker = ModalLayer::topmost(_window.get());
    QCOMPARE(picker->accessibleName(), QStringLiteral("Creation date"));
    auto* calendar = picker->findChild<QCalendarWidget*>();
    QCOMPARE(calendar->selectedDate(), QDate(2025, 3, 3));
    QCOMPARE(calendar->minimumDate(), QDate(1970, 1, 1));
    calendar->setSelectedDate(QDate(2025, 2, 10));
    for (auto* b : picker->findChildren<QPushButton*>())
      if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(closed);
    // Only the day changes: Mar 3 at 23:30:15.120 becomes Feb 10 at 23:30:15. The milliseconds are
    // dropped.
    QCOMPARE(stored, std::optional(QDateTime(QDate(2025, 2, 10), QTime(23, 30, 15), Qt::LocalTime)));
    // The notice waits for the future returned by setCreated, so it is polled for, while the card
    // has closed by the end of the click.
    QTRY_COMPARE(notice(), QStringLiteral("Creation date updated"));
  }

  void indexSection_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("buttons");
    // An error status and a valid JSON answer of the wrong shape look the same to the user: a
    // single offline row and no buttons.
    QTest::newRow("offline") << QByteArray("{}") << 500 << QStringList{"Search index=offline."} << QStringList{};
    QTest::newRow("not an object") << QByteArray("[1]") << 200 << QStringList{"Search index=offline."} << QStringList{};
    // Of three files one is done and one failed. The pending one counts only towards the total,
    // which gives "1 of 3 extracted · 1 failed".
    QTest::newRow("embedded, files") << QByteArray(
        R"({"embedding":{"state":"embedded","chunks":12},"attachments":[{"id":"a1","status":"done"},{"id":"a2","status":"error"},{"id":"a3","status":"pending"}]})")
                                     << 200
                                     << QStringList{"Semantic index=up to date · 12 chunks",
                                                    "File text (OCR)=1 of 3 extracted · 1 failed"}
                                     << QStringList{"Re-extract files", "Re-index"};
    // With no attachments in the answer, the file row and "Re-extract files" are both left out,
    // although the test always supplies the reextract callback.
    QTest::newRow("no attachments") << QByteArray(R"({"embedding":{"state":"pending"}})") << 200
                                    << QStringList{"Semantic index=indexing…"} << QStringList{"Re-index"};
  }
  void indexSection() {
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, buttons);
    TestHttpServer::Response slow = TestHttpServer::Response::json(answer, status);
    // The delay keeps the answer back long enough to see the "…" placeholder first.
    slow.delayMs = 100;
    _api->server.route("GET", "/api/notes/" + kId + "/index-status", [slow](const TestHttpServer::Request&) { return slow; });
    NoteInfoInputs in = saved();
    in.indexStatus = _api->client.noteIndexStatus(kId);
    in.reindex = [this] { return _api->client.reembedNote(kId); };
    in.reextract = [] { return settled(); };
    NoteInfoCard* card = open(in);
    // Skips the seven rows from "Created" to "Tags". While loading, the "Search index" row already
    // carries the last mark, and "Short ID" no longer does.
    QCOMPARE(labels(card->rows()).mid(7), (QStringList{"Short ID", "Search index."}));
    QCOMPARE(card->indexSection()->rows().first()->value(), QStringLiteral("…"));
    QTRY_VERIFY(card->indexSection()->rows().first()->value() != QStringLiteral("…"));
    QStringList got;
    for (NoteInfoRow* r : card->indexSection()->rows()) got << r->label() + "=" + r->value() + (r->isLast() ? "." : "");
    QCOMPARE(got, rows);
    QStringList shown;
    for (QPushButton* b : card->indexSection()->findChildren<QPushButton*>()) shown << b->text();
    // The order counts too: "Re-extract files" comes before "Re-index".
    QCOMPARE(shown, buttons);
  }

  void reindexQueuesBothRows() {
    _api->server.routeJson("GET", "/api/notes/" + kId + "/index-status",
                           R"({"embedding":{"state":"embedded","chunks":0},"attachments":[{"status":"done"}]})");
    // Shared with the route's handler, so the test can turn the 503 into a 200 between two clicks
    // without setting up the route again.
    auto reembedStatus = std::make_shared<int>(503);
    _api->server.route("POST", "/api/notes/" + kId + "/reembed", [reembedStatus](const TestHttpServer::Request&) {
      return TestHttpServer::Response::json(QByteArray("{}"), *reembedStatus);
    });
    NoteInfoInputs in = saved();
    in.indexStatus = _api->client.noteIndexStatus(kId);
    in.reindex = [this] { return _api->client.reembedNote(kId); };
    NoteInfoCard* card = open(in);
    // The button exists only once the index status has arrived, so it has to be waited for before
    // anything clicks it.
    QTRY_VERIFY(card->indexSection()->reindexButton());
    QVERIFY(!card->indexSection()->reextractButton());  // no re-extract callback
    // Clicks reach the card once it has settled in.
    QTRY_VERIFY(ModalLayer::topmost(_window.get())->isSettled());
    // A failure keeps the buttons and says so.
    QTest::mouseClick(card->indexSection()->reindexButton(), Qt::LeftButton);
    QTRY_COMPARE(notice(), QStringLiteral("Could not reach your Corvel"));
    QVERIFY(!card->indexSection()->queued());
    *reembedStatus = 200;
    QTest::mouseClick(card->indexSection()->reindexButton(), Qt::LeftButton);
    QTRY_COMPARE(notice(), QStringLiteral("Note queued for re-indexing"));
    QStringList values;
    for (NoteInfoRow* r : card->indexSection()->rows()) values << r->value();
    // Once the server accepts, the file row reads as queued along with the semantic index, and the
    // button goes away so the request can't be repeated.
    QCOMPARE(values, (QStringList{"queued…", "queued…"}));
    QVERIFY(!card->indexSection()->reindexButton());
    // Two requests, the refused one and the accepted one: a failure is not retried without another
    // click.
    QCOMPARE(_api->server.requestsTo("/api/notes/" + kId + "/reembed").size(), 2);
  }

  // Either a position or a callback is enough to show the section. The position decides whether
  // there is a map, the callback whether there is a button, and both together turn "Set" into
  // "Update".
  void locationSection_data() {
    QTest::addColumn<bool>("position");
    QTest::addColumn<bool>("callback");
    QTest::addColumn<bool>("section");
    QTest::addColumn<QString>("button");  // "" none
    QTest::newRow("neither") << false << false << false << "";
    QTest::newRow("position only") << true << false << true << "";
    QTest::newRow("callback only") << false << true << true << "Set location here";
    QTest::newRow("both") << true << true << true << "Update to here";
  }
  void locationSection() {
    QFETCH(bool, position);
    QFETCH(bool, callback);
    QFETCH(bool, section);
    QFETCH(QString, button);
    NoteInfoInputs in = saved();
    if (position) {
      in.latitude = 48.8584;
      in.longitude = 2.2945;
    }
    if (callback) in.setLocation = [](double, double) { return settled(); };
    NoteInfoCard* card = open(in);
    QCOMPARE(card->locationSection() != nullptr, section);
    if (!section) return;
    NoteLocationSection* loc = card->locationSection();
    // isVisibleTo() asks whether the preview would show if the section did, so the result doesn't
    // depend on the popup having finished opening.
    QCOMPARE(loc->preview()->isVisibleTo(loc), position);
    // The button is null when there is no setLocation callback, which is compared as an empty
    // text.
    QCOMPARE(loc->setHereButton() ? loc->setHereButton()->text() : QString(), button);
    if (!position) QCOMPARE(loc->placeLabel()->text(), QStringLiteral("No location on this note"));
  }

  void mapPreview() {
    NoteInfoInputs in = saved();
    in.latitude = 48.8584;
    in.longitude = 2.2945;
    in.locationTime = QDateTime(QDate(2025, 3, 3), QTime(14, 5), Qt::LocalTime);
    NoteLocationSection* loc = open(in)->locationSection();
    QCOMPARE(loc->placeLabel()->text(), formatLatLon(48.8584, 2.2945) + "  ·  Mar 3, 2025 at 2:05 PM");
    QTRY_COMPARE(loc->preview()->state(), NoteMapPreview::State::loaded);
    // A negative latitude leads to the 404 route, so this preview must end as failed.
    in.latitude = -1;
    loc = open(in)->locationSection();
    QTRY_COMPARE(loc->preview()->state(), NoteMapPreview::State::failed);
  }

  void setLocationHere() {
    QList<QPair<double, double>> stored;
    NoteInfoInputs in = saved();
    in.setLocation = [&](double lat, double lon) {
      stored.append({lat, lon});
      return settled();
    };
    NoteLocationSection* loc = open(in)->locationSection();
    QTRY_VERIFY(ModalLayer::topmost(_window.get())->isSettled());
    QTest::mouseClick(loc->setHereButton(), Qt::LeftButton);
    // Called directly because the button is disabled by now. The press must be ignored: one
    // request waits below and one position is stored.
    loc->setHere();  // a second press while the first is under way
    QVERIFY(loc->busy());
    QCOMPARE(loc->setHereButton()->text(), QStringLiteral("Finding you…"));
    QVERIFY(!loc->setHereButton()->isEnabled());
    QTRY_COMPARE(_geo->waiting.size(), 1);
    // The fake holds the request until this call, which is what lets the busy state above be
    // checked without a race.
    _geo->answer(QGeoCoordinate(10.5, 20.25));
    QTRY_COMPARE(stored.size(), 1);
    QCOMPARE(stored[0], qMakePair(10.5, 20.25));
    QTRY_VERIFY(!loc->busy());
    // The note had no position when the popup opened; the new one changes the label from "Set
    // location here" without reopening the card.
    QCOMPARE(loc->setHereButton()->text(), QStringLiteral("Update to here"));
    QVERIFY(loc->placeLabel()->text().startsWith(formatLatLon(10.5, 20.25) + "  ·  "));
    QCOMPARE(notice(), QStringLiteral("Location set to here"));
    QTRY_COMPARE(loc->preview()->state(), NoteMapPreview::State::loaded);
  }

  void setLocationFails() {
    _geo->serviceEnabled = false;
    // The permission stays denied even after it is requested, so asking the user again can't
    // rescue the attempt.
    _geo->permission = _geo->permissionAfterRequest = Geolocation::Permission::denied;
    NoteInfoInputs in = saved();
    bool called = false;
    in.setLocation = [&](double, double) {
      called = true;
      return settled();
    };
    NoteLocationSection* loc = open(in)->locationSection();
    // Called directly and not through a click, so there is no need to wait for the layer to
    // settle.
    loc->setHere();
    QTRY_VERIFY(!loc->busy());
    QVERIFY(!called);
    QVERIFY(loc->errorLabel()->isVisibleTo(loc));
    QCOMPARE(loc->errorLabel()->text(), QStringLiteral("Could not get location"));
    // The button returns to its first label, since the note still has no position and the user may
    // try again.
    QCOMPARE(loc->setHereButton()->text(), QStringLiteral("Set location here"));
  }
};

QTEST_MAIN(TestNoteInfoPopup)
#include "tst_note_info_popup.moc"
