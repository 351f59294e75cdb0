#include <QtTest>

#include "app/data/store_error.h"
#include "app/state/note_graph_loader.h"

namespace {

QString idOf(int i) { return QStringLiteral("n%1").arg(i, 7, 10, QLatin1Char('0')); }

// A library made on the fly, one note at a time as the store hands them over: every note
// links to one of `hubs` hub notes spread through it, and hubs carry three tags where the
// others carry one. Nothing of it is held but what the builder keeps.
struct SyntheticLibrary {
  int size = 0;
  int hubs = 50;
  int fetched = 0;  // ids asked for whole

  int hubIndex(int k) const { return (size / hubs) * k + size / (2 * hubs); }
  bool isHub(int i) const { return i % (size / hubs) == size / (2 * hubs); }
  Note note(int i) const {
    Note n;
    n.id = idOf(i);
    n.title = QStringLiteral("Note %1").arg(i);
    n.body = QStringLiteral("# Note %1\nSee corvel://note/%2 for more.").arg(i).arg(idOf(hubIndex(i % hubs)));
    n.tags = isHub(i) ? QStringList{"hub", "a/b", "c"} : QStringList{QStringLiteral("t%1").arg(i % 7)};
    return n;
  }
  // `light`: as the store's light read hands them over, the body only where it holds a note
  // link (here: only the link), none for the tags layout.
  NoteGraphLoader::NoteSource source(bool light = false, NoteGraphKind kind = NoteGraphKind::links) const {
    return [this, light, kind](const std::function<bool(Note&&)>& onNote) {
      for (int i = 0; i < size; ++i) {
        Note n = note(i);
        if (light)
          n.body = kind == NoteGraphKind::links
                       ? QStringLiteral("corvel://note/%1").arg(idOf(hubIndex(i % hubs)))
                       : QString();
        if (!onNote(std::move(n))) return;
      }
    };
  }
  NoteGraphLoader::NoteFetch fetch() {
    return [this](const QStringList& ids) {
      fetched += int(ids.size());
      QList<Note> out;
      for (const QString& id : ids) out.append(note(id.mid(1).toInt()));
      // In any order, as the store answers.
      std::reverse(out.begin(), out.end());
      return out;
    };
  }
};

}  // namespace

class TestNoteGraphLoader : public QObject {
  Q_OBJECT

 private slots:
  void aLargeViewDrawsItsMostConnectedNotesOnly_data() {
    QTest::addColumn<NoteGraphKind>("kind");
    QTest::addColumn<bool>("light");
    QTest::newRow("links") << NoteGraphKind::links << false;
    QTest::newRow("tags") << NoteGraphKind::tags << false;
    QTest::newRow("links, read light") << NoteGraphKind::links << true;
    QTest::newRow("tags, read light") << NoteGraphKind::tags << true;
  }
  void aLargeViewDrawsItsMostConnectedNotesOnly() {
    QFETCH(NoteGraphKind, kind);
    QFETCH(bool, light);
    SyntheticLibrary library;
    library.size = 200000;
    const NoteGraphLoader::Result result =
        NoteGraphLoader::buildBounded(kind, {}, library.source(light, kind), library.fetch(), 1000, {}, !light);
    QCOMPARE(result.viewNotes, 200000);
    QCOMPARE(library.fetched, 1000);
    QCOMPARE(result.notes.size(), 1000);
    QSet<QString> drawn;
    for (const NoteGraphNode& node : result.graph.nodes)
      if (!node.isTag()) drawn.insert(node.id);
    QCOMPARE(drawn.size(), 1000);
    for (int k = 0; k < library.hubs; ++k) QVERIFY2(drawn.contains(idOf(library.hubIndex(k))), qPrintable(idOf(library.hubIndex(k))));
    // Ties go by the store's order: the first notes of the library fill the rest.
    QVERIFY(drawn.contains(idOf(0)));
    QVERIFY(!drawn.contains(idOf(199999)));
    for (const NoteGraphLink& link : result.graph.links) {
      if (kind == NoteGraphKind::tags) continue;
      QVERIFY(drawn.contains(link.source) && drawn.contains(link.target));
    }
    if (kind == NoteGraphKind::links) QCOMPARE(result.graph.links.size(), 1000 - library.hubs + library.hubs - 1);
    QVERIFY(result.json.size() < 1000 * 400);
    // Read light, the notes drawn are read whole: the same graph.
    if (light) {
      SyntheticLibrary again;
      again.size = library.size;
      QCOMPARE(result.json, NoteGraphLoader::buildBounded(kind, {}, again.source(), again.fetch(), 1000).json);
    }
  }

  // A view the graph can draw whole is drawn as the plain build draws it: read once, or
  // read light and then whole.
  void aViewThatFitsIsDrawnWhole_data() {
    QTest::addColumn<bool>("light");
    QTest::newRow("whole") << false;
    QTest::newRow("read light") << true;
  }
  void aViewThatFitsIsDrawnWhole() {
    QFETCH(bool, light);
    SyntheticLibrary library;
    library.size = 1000;
    const NoteGraphLoader::Result bounded = NoteGraphLoader::buildBounded(
        NoteGraphKind::links, {}, library.source(light), library.fetch(), 1000, {}, !light);
    QList<Note> all;
    for (int i = 0; i < library.size; ++i) all.append(library.note(i));
    const NoteGraphLoader::Result whole = NoteGraphLoader::build(NoteGraphKind::links, {}, all);
    QCOMPARE(library.fetched, light ? 1000 : 0);
    QCOMPARE(bounded.viewNotes, 1000);
    QCOMPARE(bounded.graph.nodes, whole.graph.nodes);
    QCOMPARE(bounded.graph.links, whole.graph.links);
    QCOMPARE(bounded.json, whole.json);
  }

  void aNewerBuildStopsTheRead() {
    SyntheticLibrary library;
    library.size = 200000;
    int asked = 0;
    QVERIFY_THROWS_EXCEPTION(StoreError, NoteGraphLoader::buildBounded(NoteGraphKind::links, {}, library.source(),
                                                                      library.fetch(), 1000, [&] { return ++asked > 3; }));
    QCOMPARE(library.fetched, 0);
  }
};

QTEST_GUILESS_MAIN(TestNoteGraphLoader)
#include "tst_note_graph_loader.moc"
