/*
 * Drives the workspace controller through short text steps and checks its state as text. A table
 * names setup steps, one measured step, the number of changed signals it raises and the fields
 * expected afterwards; run turns a step into a call and field turns a value back into text. The
 * controller works on AppPrefs as well as its own members, so init loads a fresh preference file
 * before creating it. The tests after the table cover what the text steps do not reach: nested
 * notifications, cameras, handlers with owners and dispose.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "app/services/app_prefs.h"
#include "app/state/workspace_controller.h"
#include "platform/key_value_store.h"

// Each row runs setup steps, then one step whose notifications are counted, then
// checks the named fields. Steps are "operation" or "operation:argument".
class TestWorkspaceController : public QObject {
  Q_OBJECT

  QTemporaryDir _dir;
  // Released after _ws in cleanup, so the controller does not outlive the preference file it was
  // started with.
  std::unique_ptr<KeyValueStore> _store;
  std::unique_ptr<WorkspaceController> _ws;
  // Counts calls of the blur handler. operations sets it to 0 again after the setup steps, so a
  // row sees only those of its own step.
  int _blurs = 0;
  int _files = 0;

  static QString coverName(const std::optional<CoverKind>& c) {
    if (!c) return QStringLiteral("none");
    return *c == CoverKind::map ? QStringLiteral("map") : QStringLiteral("graph");
  }
  static std::optional<CoverKind> cover(const QString& s) {
    if (s == QLatin1String("map")) return CoverKind::map;
    if (s == QLatin1String("graph")) return CoverKind::graph;
    return std::nullopt;
  }
  static QString modeName(ShellMode m) {
    // Indexed by the number of the enum value, so this order has to match the one of ShellMode.
    static const char* names[] = {"triple", "split", "noteFocus", "focus", "map", "graph"};
    return QString::fromLatin1(names[int(m)]);
  }
  static std::optional<QuickFilter> filter(const QString& s) {
    // The position of a name picks the entry of QuickFilter::values, so the order has to match;
    // trash, for example, is index 5. A name not in the list, such as "none", means no filter.
    // filterName uses the same order the other way round.
    static const QStringList names = {"canopy", "inbox", "dueToday", "untagged", "published", "trash"};
    const qsizetype i = names.indexOf(s);
    if (i < 0) return std::nullopt;
    return QuickFilter(QuickFilter::values[size_t(i)]);
  }
  static QString filterName(const std::optional<QuickFilter>& f) {
    static const QStringList names = {"canopy", "inbox", "dueToday", "untagged", "published", "trash"};
    return f ? names[int(QuickFilter::Value(*f))] : QStringLiteral("none");
  }
  static std::optional<QString> text(const QString& s) {
    return s == QLatin1String("none") ? std::nullopt : std::optional<QString>(s);
  }

  void run(const QString& step) {
    // Split at the first colon: "selectTag:Work/Projects" gives selectTag and Work/Projects. A
    // step without a colon has an empty argument.
    const QString op = step.section(QLatin1Char(':'), 0, 0);
    const QString arg = step.section(QLatin1Char(':'), 1);
    WorkspaceController& w = *_ws;
    if (op == "selectNote") w.selectNote(arg);
    else if (op == "composeNew") w.composeNew({text(arg.isEmpty() ? "none" : arg), std::nullopt, {}});
    else if (op == "clearSelection") w.clearSelection();
    else if (op == "selectTag") w.selectTag(text(arg));
    else if (op == "selectFilter") w.selectFilter(filter(arg));
    else if (op == "selectScope") w.selectScope(arg == "tasks" ? NoteScope::tasks : arg == "notes" ? NoteScope::notes : NoteScope::all);
    else if (op == "setShellPage") w.setShellPage(ShellPage::notes);
    else if (op == "showNotes") w.showNotes();
    else if (op == "enterFocusMode") w.enterFocusMode();
    else if (op == "exitFocusMode") w.exitFocusMode();
    else if (op == "toggleNotesColumn") w.toggleNotesColumn();
    else if (op == "toggleTagsColumn") w.toggleTagsColumn();
    else if (op == "setNotesColumnVisible") w.setNotesColumnVisible(arg == "true");
    else if (op == "setCover") w.setCover(cover(arg));
    else if (op == "setMapView") w.setMapView(arg == "true");
    else if (op == "setGraphView") w.setGraphView(arg == "true");
    else if (op == "bumpRevision") w.bumpRevision();
    else if (op == "setEditorFocused") w.setEditorFocused(arg == "true");
    else if (op == "requestEditorBlur") w.requestEditorBlur();
    else if (op == "preferList") AppPrefs::setShellPreferList(arg == "true");
    else if (op == "prefNotes") AppPrefs::setShellNotesVisible(arg == "true");
    else if (op == "prefTags") AppPrefs::setShellTagsVisible(arg == "true");
    else QFAIL(qPrintable("unknown step " + step));
  }

  // Gives state as text, so that a row can list it as field=value. Names beginning with stored
  // read the preference and not the controller, which lets a row check that a column was both
  // changed and saved.
  QString field(const QString& name) const {
    const WorkspaceController& w = *_ws;
    auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    if (name == "tag") return w.activeTag().value_or("none");
    if (name == "filter") return filterName(w.activeFilter());
    if (name == "scope") return QStringList{"all", "notes", "tasks"}[int(NoteScope::Value(w.activeScope()))];
    if (name == "note") return w.selectedNoteId().value_or("none");
    if (name == "page") return w.page() == ShellPage::notes ? "notes" : "editor";
    if (name == "tags") return b(w.tagsColumnVisible());
    if (name == "notes") return b(w.notesColumnVisible());
    if (name == "storedNotes") return b(AppPrefs::shellNotesVisible().value());
    if (name == "storedTags") return b(AppPrefs::shellTagsVisible().value());
    if (name == "focusMode") return b(w.focusMode());
    if (name == "editorFocused") return b(w.editorFocused());
    if (name == "composing") return b(w.composingNew());
    if (name == "serial") return QString::number(w.composeSerial());
    if (name == "revision") return QString::number(w.dataRevision());
    if (name == "cover") return coverName(w.activeCover());
    if (name == "returnTo") return coverName(w.returnToCover());
    if (name == "blurs") return QString::number(_blurs);
    // In "modemulti900" the layout is read at position 4 and the width from 9 on; in
    // "modesingle600" the width starts at 10.
    if (name.startsWith("mode")) {
      // mode<multi|single><width>
      const bool multi = name.mid(4, 5) == "multi";
      return modeName(w.modeForLayout(multi, name.mid(multi ? 9 : 10).toDouble()));
    }
    // This text does not equal an expected value, so a misspelt field name fails its row.
    return "unknown field " + name;
  }

 private slots:
  void init() {
    // A fresh, empty preference file per test: load() then gives every default.
    _store = std::make_unique<KeyValueStore>(_dir.filePath(QStringLiteral("prefs-%1.conf").arg(++_files)));
    AppPrefs::load(*_store);
    // Created after the preferences are loaded, because it takes the visibility of both columns
    // from them when it is built.
    _ws = std::make_unique<WorkspaceController>();
    _blurs = 0;
    _ws->blurEditorHandler.set([this] { ++_blurs; });
  }
  void cleanup() {
    _ws.reset();
    _store.reset();
  }

  // Each row starts from a new controller: the list page, scope all, both columns shown and
  // prefer-list off. The count in notifies covers the measured step alone and is exact, so a row
  // also fails when a step notifies once too often.
  void operations_data() {
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("notifies");
    QTest::addColumn<QStringList>("expect");  // "field=value"

    // selectTag
    QTest::newRow("tag in mixed case is stored lower-cased")
        << QStringList{} << "selectTag:Work/Projects" << 1 << QStringList{"tag=work/projects", "page=notes"};
    // WORK is lower-cased before it is compared with the stored work, so nothing differs and no
    // signal is raised.
    QTest::newRow("same tag again on the notes page changes nothing")
        << QStringList{"selectTag:Work"} << "selectTag:WORK" << 0 << QStringList{"tag=work"};
    // The tag stays as it is, but selectNote had moved the page to the editor; the single signal
    // is for going back to the list, and the note stays selected.
    QTest::newRow("same tag from the editor returns to the list")
        << QStringList{"selectTag:work", "selectNote:a"} << "selectTag:work" << 1 << QStringList{"page=notes", "note=a"};
    // A new tag replaces the filter while the map stays open, unlike selectScope, which closes it.
    QTest::newRow("new tag under a cover keeps the page")
        << QStringList{"selectFilter:inbox", "setCover:map"} << "selectTag:ideas" << 1
        << QStringList{"tag=ideas", "filter=none", "cover=map", "page=notes"};
    QTest::newRow("same tag under a cover does nothing")
        << QStringList{"selectTag:x", "setCover:graph"} << "selectTag:x" << 0 << QStringList{"cover=graph"};
    QTest::newRow("tag clears the filter") << QStringList{"selectFilter:published"} << "selectTag:x" << 1
                                           << QStringList{"tag=x", "filter=none"};
    QTest::newRow("no tag clears the tag") << QStringList{"selectTag:x"} << "selectTag:none" << 1
                                           << QStringList{"tag=none"};

    // selectFilter
    QTest::newRow("filter clears the tag") << QStringList{"selectTag:x"} << "selectFilter:inbox" << 1
                                           << QStringList{"tag=none", "filter=inbox"};
    // Passing no filter does not clear the tag; the signal comes from the page going back to the
    // list.
    QTest::newRow("no filter keeps the tag and only returns to the list")
        << QStringList{"selectTag:x", "selectNote:a"} << "selectFilter:none" << 1
        << QStringList{"tag=x", "filter=none", "page=notes"};
    QTest::newRow("same filter on the list changes nothing")
        << QStringList{"selectFilter:dueToday"} << "selectFilter:dueToday" << 0 << QStringList{"filter=dueToday"};

    // selectScope
    QTest::newRow("same scope with nothing set does nothing")
        << QStringList{"selectNote:a"} << "selectScope:all" << 0 << QStringList{"page=editor"};
    QTest::newRow("scope clears filter, tag and covers")
        << QStringList{"selectFilter:inbox", "setCover:map"} << "selectScope:tasks" << 1
        << QStringList{"scope=tasks", "filter=none", "tag=none", "cover=none", "returnTo=none", "page=notes"};

    // selectNote and composeNew
    QTest::newRow("open a note") << QStringList{} << "selectNote:a" << 1 << QStringList{"note=a", "page=editor"};
    QTest::newRow("same note on the editor page is quiet") << QStringList{"selectNote:a"} << "selectNote:a" << 0
                                                           << QStringList{"note=a"};
    QTest::newRow("same note from the list shows the editor")
        << QStringList{"selectNote:a", "setShellPage:notes"} << "selectNote:a" << 1 << QStringList{"page=editor"};
    QTest::newRow("select ends composing") << QStringList{"composeNew"} << "selectNote:a" << 1
                                           << QStringList{"composing=false", "note=a"};
    // Remembers the map in returnTo and hides the notes column, in the preference too.
    // clearSelection undoes all of this.
    QTest::newRow("note from the map hides and stores the column")
        << QStringList{"setCover:map"} << "selectNote:a" << 1
        << QStringList{"cover=none", "returnTo=map", "notes=false", "storedNotes=false", "page=editor"};
    // The serial counts the calls, 1 in the setup and 1 in the step, so a second new note is told
    // apart from the first even though the other fields checked here stay the same.
    QTest::newRow("compose twice notifies twice")
        << QStringList{"composeNew"} << "composeNew" << 1
        << QStringList{"serial=2", "composing=true", "note=none", "page=editor"};
    QTest::newRow("compose clears the selected note")
        << QStringList{"selectNote:a"} << "composeNew:todo" << 1 << QStringList{"note=none", "composing=true"};

    // clearSelection
    QTest::newRow("clearing a note opened from the map brings the map back")
        << QStringList{"setCover:map", "selectNote:a"} << "clearSelection" << 1
        << QStringList{"cover=map", "returnTo=none", "notes=true", "storedNotes=true", "page=notes", "note=none",
                       "blurs=1"};
    QTest::newRow("clearing a note shows the list") << QStringList{"selectNote:a"} << "clearSelection" << 1
                                                    << QStringList{"note=none", "page=notes"};
    QTest::newRow("clearing nothing on the list is quiet") << QStringList{} << "clearSelection" << 0
                                                           << QStringList{"page=notes"};

    // Pages, columns, focus mode
    QTest::newRow("page change blurs the editor")
        << QStringList{"selectNote:a", "setEditorFocused:true"} << "setShellPage:notes" << 2
        << QStringList{"page=notes", "blurs=1", "editorFocused=false"};
    // Without prefer-list, focus is reached by hiding the notes column, and the focusMode flag
    // stays false.
    QTest::newRow("focus mode without prefer-list hides the column")
        << QStringList{"selectNote:a"} << "enterFocusMode" << 1
        << QStringList{"notes=false", "storedNotes=false", "focusMode=false", "page=editor"};
    // Here the flag is set and the column keeps its visibility. A note is selected, so the page
    // moves to the editor; in the next row none is, and the page stays on the list.
    QTest::newRow("focus mode with prefer-list only turns focus on")
        << QStringList{"preferList:true", "selectNote:a", "setShellPage:notes"} << "enterFocusMode" << 1
        << QStringList{"focusMode=true", "notes=true", "page=editor"};
    QTest::newRow("focus mode again changes nothing but notifies")
        << QStringList{"preferList:true", "enterFocusMode"} << "enterFocusMode" << 1
        << QStringList{"focusMode=true", "notes=true", "page=notes"};
    // Two signals for one call: closing the cover and hiding the column are told separately, so a
    // listener can see the state between them.
    QTest::newRow("focus mode drops a cover first")
        << QStringList{"setCover:graph"} << "enterFocusMode" << 2 << QStringList{"cover=none", "notes=false"};
    QTest::newRow("exit focus mode") << QStringList{"preferList:true", "selectNote:a", "enterFocusMode"}
                                     << "exitFocusMode" << 1 << QStringList{"focusMode=false", "page=notes"};
    // focusMode is already false here. exitFocusMode then brings back the hidden column, the
    // counterpart of entering without prefer-list.
    QTest::newRow("exit with the column hidden shows it")
        << QStringList{"toggleNotesColumn"} << "exitFocusMode" << 1 << QStringList{"notes=true", "storedNotes=true"};
    QTest::newRow("show notes from focus mode") << QStringList{"preferList:true", "enterFocusMode"} << "showNotes"
                                                << 1 << QStringList{"focusMode=false"};
    QTest::newRow("show notes with the column hidden")
        << QStringList{"selectNote:a", "toggleNotesColumn"} << "showNotes" << 2 << QStringList{"notes=true", "page=notes"};
    QTest::newRow("hiding the column drops the cover, not the return")
        << QStringList{"setCover:map"} << "setNotesColumnVisible:false" << 1
        << QStringList{"cover=none", "notes=false"};
    QTest::newRow("showing the column blurs") << QStringList{"toggleNotesColumn"} << "toggleNotesColumn" << 1
                                              << QStringList{"notes=true", "blurs=1"};
    QTest::newRow("tag column toggle stores it") << QStringList{} << "toggleTagsColumn" << 1
                                                 << QStringList{"tags=false", "storedTags=false"};

    // Covers
    QTest::newRow("cover shows the column and the list")
        << QStringList{"selectNote:a", "toggleNotesColumn"} << "setCover:graph" << 1
        << QStringList{"cover=graph", "notes=true", "storedNotes=true", "page=notes", "blurs=1"};
    QTest::newRow("same cover is quiet") << QStringList{"setCover:map"} << "setCover:map" << 0 << QStringList{"cover=map"};
    // setMapView(false) closes only the map; while the graph is open it leaves the state alone.
    QTest::newRow("map off while the graph shows does nothing")
        << QStringList{"setGraphView:true"} << "setMapView:false" << 0 << QStringList{"cover=graph"};
    QTest::newRow("graph off") << QStringList{"setGraphView:true"} << "setGraphView:false" << 1 << QStringList{"cover=none"};
    // Opening the note left returnTo at map and the column hidden. The new cover shows the column
    // again and forgets the map, so a later clearSelection has no map to bring back.
    QTest::newRow("cover while returning clears the return")
        << QStringList{"setCover:map", "selectNote:a"} << "setCover:graph" << 1
        << QStringList{"cover=graph", "returnTo=none", "notes=true"};

    // Revision and focus
    QTest::newRow("bump always notifies") << QStringList{"bumpRevision"} << "bumpRevision" << 1
                                          << QStringList{"revision=2"};
    QTest::newRow("editor focus same value is quiet") << QStringList{} << "setEditorFocused:false" << 0
                                                      << QStringList{"editorFocused=false"};
    // The handler runs and the focus flag goes from true to false, which raises the one signal.
    QTest::newRow("blur runs the handler") << QStringList{"setEditorFocused:true"} << "requestEditorBlur" << 1
                                           << QStringList{"blurs=1", "editorFocused=false"};

    // Preferences changed elsewhere
    QTest::newRow("stored notes column changed elsewhere")
        << QStringList{} << "prefNotes:false" << 1 << QStringList{"notes=false"};
    QTest::newRow("stored tags column unchanged is quiet") << QStringList{} << "prefTags:true" << 0
                                                           << QStringList{"tags=true"};
    // With prefer-list, a single-column layout changes at width 600: the table expects focus at
    // 599 and split at 600.
    QTest::newRow("prefer-list change notifies") << QStringList{} << "preferList:true" << 1
                                                 << QStringList{"modesingle600=split"};

    // modeForLayout
    QTest::newRow("modes by width and columns")
        << QStringList{"preferList:true"} << "bumpRevision" << 1
        << QStringList{"modesingle599=focus", "modesingle600=split", "modemulti900=triple"};
    QTest::newRow("mode with focus mode on")
        << QStringList{"preferList:true", "enterFocusMode"} << "bumpRevision" << 1
        << QStringList{"modesingle600=focus", "modesingle2000=focus"};
    // Width alone does not give split: without prefer-list even 1200 stays at focus.
    QTest::newRow("modes without prefer-list") << QStringList{} << "bumpRevision" << 1
                                               << QStringList{"modesingle1200=focus"};
    // The tag and the notes column are both hidden, which leaves the note alone; with only the
    // tags hidden, the next row expects split.
    QTest::newRow("multi-column modes") << QStringList{"toggleTagsColumn"} << "toggleNotesColumn" << 1
                                        << QStringList{"modemulti1200=noteFocus"};
    QTest::newRow("split when the tag column hides") << QStringList{} << "toggleTagsColumn" << 1
                                                     << QStringList{"modemulti1200=split"};
    // A cover outweighs layout and width: multi at 1200 and single at 300 both give graph.
    QTest::newRow("covers win") << QStringList{"setCover:map"} << "setCover:graph" << 1
                                << QStringList{"modemulti1200=graph", "modesingle300=graph"};
  }
  void operations() {
    QFETCH(QStringList, setup);
    QFETCH(QString, step);
    QFETCH(int, notifies);
    QFETCH(QStringList, expect);
    for (const QString& s : setup) run(s);
    // Blurs from the setup are dropped and the counter is connected only now, so both counts
    // belong to the measured step.
    _blurs = 0;
    int count = 0;
    connect(_ws.get(), &WorkspaceController::changed, this, [&] { ++count; });
    run(step);
    QCOMPARE(count, notifies);
    for (const QString& e : expect) {
      const QString name = e.section(QLatin1Char('='), 0, 0);
      QCOMPARE(QString(name + "=" + field(name)), e);
    }
  }

  void columnsStartFromTheStoredPreferences() {
    // Set before the new controller is built, because _ws already exists and could only show that
    // it follows changes, not where it starts.
    AppPrefs::setShellTagsVisible(false);
    AppPrefs::setShellNotesVisible(false);
    WorkspaceController fresh;
    QVERIFY(!fresh.tagsColumnVisible());
    QVERIFY(!fresh.notesColumnVisible());
  }

  void listenersMayCallOperations() {
    int count = 0;
    connect(_ws.get(), &WorkspaceController::changed, this, [&] {
      ++count;
      // Calls an operation from inside the notification. The condition ends the nesting: the first
      // bump gives revision 1 and bumps again, the second gives 2 and stops, hence two signals.
      if (_ws->dataRevision() == 1) _ws->bumpRevision();
    });
    _ws->bumpRevision();
    QCOMPARE(_ws->dataRevision(), 2);
    QCOMPARE(count, 2);
  }

  void cameras() {
    const auto json = _ws->graphCameraJson();
    // Before a camera is remembered the JSON already has its six numbers, each 0.0, so zeros alone
    // do not tell whether there is one; hasGraphCamera does.
    QCOMPARE(QString::fromStdString(json.dump()), QStringLiteral("{\"x\":0.0,\"y\":0.0,\"z\":0.0,\"lx\":0.0,\"ly\":0.0,\"lz\":0.0}"));
    QVERIFY(!_ws->hasGraphCamera());
    int count = 0;
    connect(_ws.get(), &WorkspaceController::changed, this, [&] { ++count; });
    _ws->rememberGraphCamera({.x = 1.5, .y = -2, .z = 300, .lx = 0, .ly = 0.25, .lz = 0});
    QVERIFY(_ws->hasGraphCamera());
    QCOMPARE(QString::fromStdString(_ws->graphCameraJson().dump()),
             QStringLiteral("{\"x\":1.5,\"y\":-2.0,\"z\":300.0,\"lx\":0.0,\"ly\":0.25,\"lz\":0.0}"));
    _ws->clearGraphCamera();
    QVERIFY(!_ws->hasGraphCamera());
    QVERIFY(!_ws->graphCameraX());
    _ws->rememberMapCamera(52.5, 13.4, 11);
    QCOMPARE(_ws->mapCameraLat(), std::optional<double>(52.5));
    QCOMPARE(_ws->mapCameraZoom(), std::optional<double>(11));
    // None of the camera calls above raises a signal, so moving the view does not refresh the
    // listeners.
    QCOMPARE(count, 0);
  }

  void handlerSlots() {
    int adjacent = 0;
    int searches = 0;
    _ws->selectAdjacent(1);  // no handler: nothing happens
    _ws->selectAdjacentHandler.set([&](int step) { adjacent += step; });
    _ws->selectAdjacent(1);
    _ws->selectAdjacent(-1);
    _ws->selectAdjacent(1);
    // 1 - 1 + 1 = 1; the first call, made before a handler was set, adds nothing.
    QCOMPARE(adjacent, 1);

    int listPane = 0;
    int mapCover = 0;
    // The address serves only as a mark of who set the handler; the number it points to is not
    // used.
    _ws->focusSearchHandler.set([&] { ++searches; }, &listPane);
    _ws->focusSearch();
    _ws->focusSearchHandler.set([&] { searches += 10; }, &mapCover);
    _ws->focusSearchHandler.clearIfOwner(&listPane);  // the list closes: the map's handler stays
    _ws->focusSearch();
    QCOMPARE(searches, 11);
    _ws->focusSearchHandler.clearIfOwner(&mapCover);
    QVERIFY(!_ws->focusSearchHandler.isSet());
  }

  void disposeStopsFollowingAndNotifying() {
    int count = 0;
    connect(_ws.get(), &WorkspaceController::changed, this, [&] { ++count; });
    _ws->dispose();
    AppPrefs::setShellNotesVisible(false);
    // The preference is now false, but the disposed controller no longer follows it and keeps the
    // true it started with.
    QVERIFY(_ws->notesColumnVisible());
    // bumpRevision can still be called after dispose; it just raises no signal.
    _ws->bumpRevision();
    QCOMPARE(count, 0);
  }
};

QTEST_GUILESS_MAIN(TestWorkspaceController)
#include "tst_workspace_controller.moc"
