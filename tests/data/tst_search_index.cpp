#include <QSignalSpy>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/data/search_index_builder.h"
#include "app/data/store_reader.h"
#include "app/util/note_row_text.h"
#include "support/store_fixture.h"

namespace {

QStringList idsOf(const QList<Note>& notes) {
  QStringList ids;
  for (const Note& note : notes) ids.append(note.id);
  return ids;
}

QStringList idsOf(const QList<SharedNote>& notes) {
  QStringList ids;
  for (const SharedNote& note : notes) ids.append(note->id);
  return ids;
}

// Every chunk of a reader's answer, in order.
QList<SharedNote> joined(const QFuture<StoreReader::HitChunk>& chunks) {
  QList<SharedNote> all;
  for (const StoreReader::HitChunk& chunk : chunks.results()) all.append(chunk.notes);
  return all;
}

// Queries whose hits the index must not change: short ones (scanned), ASCII case, other
// letters matched exactly, quotes and operators of the index's query language, blanks
// inside, and a query longer than the trigrams it is narrowed by.
const QStringList kQueries = {
    QStringLiteral("ab"),       QStringLiteral("é"),        QStringLiteral("plan"),
    QStringLiteral("PLAN"),     QStringLiteral("été"),      QStringLiteral("ÉTÉ"),
    QStringLiteral("\"quo"),    QStringLiteral("a\"b\"c"),  QStringLiteral("AND"),
    QStringLiteral("x OR y"),   QStringLiteral("10%"),      QStringLiteral("a_b"),
    QStringLiteral("c\\d"),     QStringLiteral("ß-straße"), QStringLiteral("日本語"),
    QStringLiteral("the quick brown fox jumps over the lazy dog and keeps running far away"),
    QStringLiteral("nothing like this"), QStringLiteral("Title only"),
};

const QStringList kBodies = {
    QStringLiteral("Plan for the week\nab cd"), QStringLiteral("# Title only\nbody"),
    QStringLiteral("été comme hiver"),          QStringLiteral("ÉTÉ en capitales"),
    QStringLiteral("say \"quoted\" and a\"b\"c"), QStringLiteral("AND x OR y NOT z"),
    QStringLiteral("rate 10% and a_b and c\\d"), QStringLiteral("Fuß-straße 日本語のテキスト"),
    QStringLiteral("the quick brown fox jumps over the lazy dog and keeps running far away"),
    QStringLiteral("plain"),
};

}  // namespace

// The search index only narrows a search: with it, without it and while it is built, a
// search finds exactly the notes of the substring rule.
class TestSearchIndex : public QObject {
  Q_OBJECT

  std::unique_ptr<StoreFixture> _fixture;
  std::shared_ptr<LocalStore> _store;

  // Every query's hits by a scan of every note (the index set aside for the read).
  QHash<QString, QStringList> scanned() {
    QHash<QString, QStringList> hits;
    SqliteFixture raw = _fixture->raw();
    const QString upto = raw.value("SELECT value FROM meta WHERE key = 'search_index_upto'");
    raw.exec("UPDATE meta SET value = '0' WHERE key = 'search_index_upto'");
    for (const QString& q : kQueries) hits.insert(q, idsOf(_store->searchNoteSummaries(q)));
    raw.exec(qPrintable(QStringLiteral("UPDATE meta SET value = '%1' WHERE key = 'search_index_upto'").arg(upto)));
    return hits;
  }
  void compareWithScan(const char* when) {
    const QHash<QString, QStringList> expected = scanned();
    for (const QString& q : kQueries) {
      const QStringList found = idsOf(_store->searchNoteSummaries(q));
      if (found != expected.value(q))
        QFAIL(qPrintable(QStringLiteral("%1, query \"%2\": %3 against %4")
                             .arg(QLatin1String(when), q, found.join(u','), expected.value(q).join(u','))));
    }
  }
  // A file as an earlier version left it: no index, no triggers, no mark; opened again.
  void dropIndexAndReopen() {
    {
      SqliteFixture raw = _fixture->raw();
      raw.exec(
          "DROP TRIGGER notes_search_insert; DROP TRIGGER notes_search_delete; DROP TRIGGER notes_search_update;"
          "DROP TABLE notes_search; DELETE FROM meta WHERE key = 'search_index_upto'");
    }
    LocalStore::open(QStringLiteral("other.db"));
    _store = LocalStore::open();
  }
  QString getBody(const QString& id) { return _store->getNote(id)->body.value_or(QString()); }
  void writeOfEveryKind(int round) {
    const QList<Note> notes = _store->listNotes();
    // Edits of the first and the last rows (one indexed, one not yet, during a build).
    _store->upsertNoteLocal(QStringLiteral("plan edited %1").arg(round), {}, {.id = notes.first().id});
    _store->upsertNoteLocal(QStringLiteral("été edited %1").arg(round), {}, {.id = notes.last().id});
    _store->upsertNoteLocal(QStringLiteral("new PLAN %1 日本語").arg(round), {});
    // The server's copy replaces a row (a replacing insert), and a deletion removes one.
    Note remote = notes.at(1);
    remote.body = QStringLiteral("a\"b\"c from the server %1").arg(round);
    remote.title = QStringLiteral("Title only %1").arg(round);
    remote.updatedAtIso = QStringLiteral("2040-01-01T00:%1:00.000Z").arg(round, 2, 10, QChar(u'0'));
    _store->markNotesClean(_store->dirtyNotePayloads());
    _store->mergeRemoteNotesBatch({remote});
    _store->mergeRemoteNotesDeleteBatch({notes.at(2).id}, QStringLiteral("2040-01-01T00:00:00.000Z"));
  }

 private slots:
  void init() {
    _fixture = std::make_unique<StoreFixture>();
    _store = _fixture->store;
    for (int copy = 0; copy < 3; ++copy)
      for (const QString& body : kBodies) _store->upsertNoteLocal(body, {});
  }
  void cleanup() {
    _store.reset();
    _fixture.reset();
  }

  void sameHitsBeforeDuringAndAfterABuild() {
    QVERIFY(_store->searchIndexReady());  // a new file indexes from its first note
    compareWithScan("new file");
    writeOfEveryKind(1);
    compareWithScan("after writes");

    dropIndexAndReopen();
    QVERIFY(!_store->searchIndexReady());
    QCOMPARE(QString::number(_store->searchIndexPending()), _fixture->raw().value("SELECT COUNT(*) FROM notes"));
    compareWithScan("without an index");
    int steps = 0;
    for (;;) {
      const LocalStore::SearchIndexStep step = _store->buildSearchIndexStep(4, 1 << 20);
      ++steps;
      writeOfEveryKind(steps + 1);
      if (step.complete) break;
      QCOMPARE(step.indexed, qint64(4));
    }
    QVERIFY(steps > 3);
    QVERIFY(_store->searchIndexReady());
    QCOMPARE(_store->searchIndexPending(), qint64(0));
    compareWithScan("built with writes between its steps");
    // The index agrees with the rows it was built from.
    _fixture->raw().exec("INSERT INTO notes_search(notes_search) VALUES ('integrity-check')");
  }

  // Merges into an empty library (a first sync) leave the index to a build after them,
  // searches scanning meanwhile; into a library that holds notes the triggers keep it.
  void firstSyncLeavesTheIndexToABuild() {
    _fixture->raw().exec("DELETE FROM notes");
    QList<Note> remote;
    for (int i = 0; i < 40; ++i) {
      Note note;
      note.id = QStringLiteral("R%1").arg(i);
      note.body = kBodies.at(i % kBodies.size());
      note.title = QStringLiteral("Remote %1").arg(i);
      note.updatedAtIso = QStringLiteral("2030-01-01T00:00:%1.000Z").arg(i, 2, 10, QChar(u'0'));
      remote.append(note);
    }
    _store->mergeRemoteNotesBatch(remote.mid(0, 20));
    QVERIFY(!_store->searchIndexReady());
    _store->mergeRemoteNotesBatch(remote.mid(20));
    _store->upsertNoteLocal(QStringLiteral("plan written during the sync"), {});
    compareWithScan("after a first sync");
    while (!_store->buildSearchIndexStep(7, 1 << 20).complete) {
    }
    QVERIFY(_store->searchIndexReady());
    compareWithScan("built after a first sync");
    _fixture->raw().exec("INSERT INTO notes_search(notes_search) VALUES ('integrity-check')");
    Note more = remote.first();
    more.id = QStringLiteral("R-more");
    _store->mergeRemoteNotesBatch({more});
    QVERIFY(_store->searchIndexReady());
    compareWithScan("merged into a library with notes");
  }

  // A step stops early at its share of text.
  void stepsBoundedByText() {
    dropIndexAndReopen();
    const qint64 pending = _store->searchIndexPending();
    const LocalStore::SearchIndexStep step = _store->buildSearchIndexStep(1000, 1);
    QCOMPARE(step.indexed, qint64(1));
    QVERIFY(!step.complete);
    QCOMPARE(_store->searchIndexPending(), pending - 1);
  }

  // The builder on its thread, to its end, with progress along the way.
  void builderOnItsThread() {
    for (int i = 0; i < 700; ++i) _store->upsertNoteLocal(QStringLiteral("filler %1 plan").arg(i), {});
    dropIndexAndReopen();
    SearchIndexBuilder builder(_store->filePath());
    QSignalSpy progressed(&builder, &SearchIndexBuilder::progressed);
    QSignalSpy finished(&builder, &SearchIndexBuilder::finished);
    builder.start();
    QVERIFY(builder.running());
    // The GUI thread's writes go on meanwhile.
    for (int i = 0; i < 20; ++i) _store->upsertNoteLocal(QStringLiteral("during the build %1").arg(i), {});
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.at(0).at(0).toString(), QString());
    QVERIFY(!builder.running());
    QCOMPARE(builder.percent(), 100);
    QVERIFY(!progressed.isEmpty());
    QVERIFY(_store->searchIndexReady());
    compareWithScan("built on a worker");
    QCOMPARE(_store->searchNoteSummaries(QStringLiteral("during the build")).size(), 20);
  }

  // A query with more candidates than are read one by one walks the list in its order:
  // the same hits as the scan, in the list's order, the first of them handed over first.
  // Candidates that hold the query's trigrams but not the query fall out; so do deleted
  // notes and pinned ones go first.
  void manyCandidatesInTheListsOrder() {
    _store->transaction([&] {
      for (int i = 0; i < 900; ++i) _store->upsertNoteLocal(QStringLiteral("# Day %1\nthe plan for today").arg(i), {});
      for (int i = 0; i < 500; ++i) _store->upsertNoteLocal(QStringLiteral("# PLAN %1\nno more").arg(i), {});
      for (int i = 0; i < 400; ++i) _store->upsertNoteLocal(QStringLiteral("a plain land %1").arg(i), {});
    });
    const QList<Note> listed = _store->listNoteSummaries();
    _store->setNotePinnedLocal(listed.at(1500).id, true);
    _store->setNotePinnedLocal(listed.at(100).id, true);  // a candidate only
    _store->deleteNoteLocal(listed.at(450).id);
    const QString planned = QStringLiteral("plan");
    QCOMPARE(_fixture->raw().value("SELECT COUNT(*) FROM notes_search WHERE notes_search MATCH '\"pla\" AND \"lan\"'"),
             QStringLiteral("1803"));
    compareWithScan("many candidates");

    QList<qsizetype> sizes;
    QList<Note> streamed;
    _store->forEachSearchHitChunk(planned, 120, 500, [&](QList<Note>&& chunk) {
      sizes.append(chunk.size());
      streamed.append(chunk);
    });
    QCOMPARE(sizes.first(), qsizetype(120));
    for (qsizetype i = 1; i + 1 < sizes.size(); ++i) QCOMPARE(sizes[i], qsizetype(500));
    QStringList expected;
    for (const Note& note : _store->listNoteSummaries())
      if (note.title.contains(planned, Qt::CaseInsensitive) || getBody(note.id).contains(planned, Qt::CaseInsensitive))
        expected.append(note.id);
    QCOMPARE(idsOf(streamed), expected);
    QCOMPARE(streamed.first().id, listed.at(1500).id);
    QVERIFY(!streamed.first().body.has_value());

    // A word at the top of the list: its first page is found by matching the top rows one by
    // one, the rest by the walk on from there; the same hits in the same order, none twice.
    const QString land = QStringLiteral("land");
    sizes.clear();
    streamed.clear();
    _store->forEachSearchHitChunk(land, 120, 100, [&](QList<Note>&& chunk) {
      sizes.append(chunk.size());
      streamed.append(chunk);
    });
    QCOMPARE(sizes, (QList<qsizetype>{120, 100, 100, 80}));
    expected.clear();
    for (const Note& note : _store->listNoteSummaries())
      if (getBody(note.id).contains(land, Qt::CaseInsensitive)) expected.append(note.id);
    QCOMPARE(expected.size(), 400);
    QCOMPARE(idsOf(streamed), expected);

    // Asked for keys, both searches hand the hits the walk finds over by their keys: the
    // same notes in the same order, the first page (and a few hits' lists) still as notes.
    for (const QString& word : {planned, land}) {
      QStringList byKeys;
      int keyed = 0;
      _store->forEachSearchHitChunk(
          word, 120, 100, [&](QList<Note>&& chunk) { byKeys.append(idsOf(chunk)); },
          [&](std::vector<qint64>&& keys) {
            keyed += int(keys.size());
            std::vector<qint64> rowids;
            for (qint64 key : keys) rowids.push_back(LocalStore::rowidOfKey(key));
            QHash<qint64, QString> ids;
            _store->forEachNoteSummaryOfRowids(rowids, [&](qint64 rowid, Note&& note) { ids.insert(rowid, note.id); });
            for (qint64 rowid : rowids) byKeys.append(ids.value(rowid));
          });
      QStringList scanned;
      _store->forEachSearchHitChunk(word, 120, 100, [&](QList<Note>&& chunk) { scanned.append(idsOf(chunk)); });
      QCOMPARE(byKeys, scanned);
      QVERIFY(keyed >= scanned.size() - 120);
    }
  }

  // However many candidates the index names and wherever their notes stand in the list, the
  // hits come in the list's order, a first page and then even chunks, exactly the notes
  // holding the word; asked for keys, the same notes. Words with fewer candidates than a
  // page, with enough to fill one at the top of the list or only further down, with
  // candidates holding the word's trigrams but not the word, and with more than the index's
  // few, pinned and deleted notes among them.
  void everyCandidateCountHandsTheListsHits() {
    const QStringList filler = {QStringLiteral("grape and apiary"), QStringLiteral("cupid grape apiary"),
                                QStringLiteral("nothing here")};
    _store->transaction([&] {
      for (int i = 0; i < 1600; ++i) _store->upsertNoteLocal(QStringLiteral("crowd note %1").arg(i), {});
      for (int i = 0; i < 10; ++i) _store->upsertNoteLocal(QStringLiteral("# Nebula %1\nlow in the list").arg(i), {});
      for (int i = 0; i < 300; ++i) {
        _store->upsertNoteLocal(filler[i % filler.size()] + QString::number(i), {});
        if (i % 100 == 0) _store->upsertNoteLocal(QStringLiteral("a zephyr passes %1").arg(i), {});
        if (i % 50 == 0) _store->upsertNoteLocal(QStringLiteral("rapid and apiary %1").arg(i), {});
      }
      for (int i = 0; i < 12; ++i) _store->upsertNoteLocal(QStringLiteral("the quasar %1 on top").arg(i), {});
    });
    const QList<Note> listed = _store->listNoteSummaries();
    _store->setNotePinnedLocal(listed.at(listed.size() - 1635).id, true);  // a nebula note goes to the top
    _store->setNotePinnedLocal(listed.at(40).id, true);
    _store->deleteNoteLocal(listed.at(2).id);                           // a quasar note
    _store->deleteNoteLocal(listed.at(listed.size() - 100).id);        // a crowd note

    struct Case {
      const char* word;
      qsizetype hits;
    };
    const QList<Case> cases = {
        {"zephyr", 3}, {"quasar", 11}, {"NEBULA", 10}, {"rapid", 6}, {"apiary", 206}, {"crowd", 1599}, {"pulsar", 0},
    };
    for (const Case& c : cases) {
      const QString word = QString::fromLatin1(c.word);
      QStringList expected;
      for (const Note& note : _store->listNoteSummaries())
        if (getBody(note.id).contains(word, Qt::CaseInsensitive)) expected.append(note.id);
      QCOMPARE(expected.size(), c.hits);
      for (const qsizetype first : {qsizetype(5), qsizetype(120)}) {
        const QString what = QStringLiteral("\"%1\", first page %2").arg(word).arg(first);
        QList<qsizetype> sizes;
        QStringList found;
        _store->forEachSearchHitChunk(word, first, 7, [&](QList<Note>&& chunk) {
          sizes.append(chunk.size());
          found.append(idsOf(chunk));
        });
        QList<qsizetype> even;
        for (qsizetype at = 0; at < c.hits; at += even.last())
          even.append(std::min(even.isEmpty() ? first : qsizetype(7), c.hits - at));
        QVERIFY2(found == expected, qPrintable(what));
        QVERIFY2(sizes == even, qPrintable(what));

        QStringList byKeys;
        _store->forEachSearchHitChunk(
            word, first, 7, [&](QList<Note>&& chunk) { byKeys.append(idsOf(chunk)); },
            [&](std::vector<qint64>&& keys) {
              std::vector<qint64> rowids;
              for (qint64 key : keys) rowids.push_back(LocalStore::rowidOfKey(key));
              QHash<qint64, QString> ids;
              _store->forEachNoteSummaryOfRowids(rowids,
                                                 [&](qint64 rowid, Note&& note) { ids.insert(rowid, note.id); });
              for (qint64 rowid : rowids) byKeys.append(ids.value(rowid));
            });
        QVERIFY2(byKeys == expected, qPrintable(what));
      }
    }
  }

  // The reader answers what the store answers, from its own connection.
  void readerAnswersAsTheStore() {
    StoreReader reader(_store->filePath());
    {
      // A fresh reader opens its connection first: the searches queued meanwhile wait.
      StoreReader fresh(_store->filePath());
    // A search overtaken while it waited for the one before it fails; the newest answers.
      QFuture<StoreReader::HitChunk> waiting;
      for (int i = 0; i < 5; ++i) waiting = fresh.searchNoteSummaries(QStringLiteral("plan"));
      QFuture<StoreReader::HitChunk> newest = fresh.searchNoteSummaries(QStringLiteral("été"));
      newest.waitForFinished();
      QCOMPARE(idsOf(joined(newest)), idsOf(_store->searchNoteSummaries(QStringLiteral("été"))));
      QVERIFY_THROWS_EXCEPTION(std::exception, waiting.waitForFinished());
    }
    for (const QString& q : kQueries) {
      // The first hit alone, then two at a time.
      QFuture<StoreReader::HitChunk> found = reader.searchNoteSummaries(q, 1, 2);
      found.waitForFinished();
      const QList<StoreReader::HitChunk> chunks = found.results();
      for (qsizetype i = 0; i < chunks.size(); ++i) {
        QVERIFY(chunks[i].notes.size() == (i == 0 ? 1 : 2) || i == chunks.size() - 1);
        QVERIFY(chunks[i].cards.isEmpty());
      }
      QCOMPARE(idsOf(joined(found)), idsOf(_store->searchNoteSummaries(q)));
    }

    // The list in chunks, in order, with the rows written until the read starts.
    for (int i = 0; i < 25; ++i) _store->upsertNoteLocal(QStringLiteral("more %1").arg(i), {});
    QFuture<StoreReader::ListChunk> chunks = reader.listNoteSummaries(7);
    chunks.waitForFinished();
    QList<SharedNote> all;
    const QList<StoreReader::ListChunk> results = chunks.results();
    for (qsizetype i = 0; i + 1 < results.size(); ++i) {
      QVERIFY(results[i].notes.size() <= 7 && !results[i].notes.isEmpty());
      QVERIFY(!results[i].byId);
      all.append(results[i].notes);
    }
    QCOMPARE(results.size(), int((all.size() + 6) / 7) + 1);
    QCOMPARE(idsOf(all), idsOf(_store->listNoteSummaries()));
    // The last result is the index of every note read.
    const StoreReader::ListChunk& index = results.last();
    QVERIFY(index.notes.isEmpty());
    QVERIFY(index.byId);
    QCOMPARE(index.byId->size(), all.size());
    for (const SharedNote& note : all) QCOMPARE(index.byId->value(note->id), note);
    QCOMPARE(idsOf(index.readSoFar), idsOf(all));

    // Hits equal to known notes come as those notes; others as read.
    QHash<QString, SharedNote> known = *index.byId;
    const QString changed = all.first()->id;
    _store->upsertNoteLocal(QStringLiteral("plan changed"), {}, {.id = changed});
    QFuture<StoreReader::HitChunk> found = reader.searchNoteSummaries(QStringLiteral("plan"), 1 << 20, 1 << 20, known);
    found.waitForFinished();
    const QList<SharedNote> hits = joined(found);
    QCOMPARE(idsOf(hits), idsOf(_store->searchNoteSummaries(QStringLiteral("plan"))));
    int same = 0;
    for (const SharedNote& hit : hits) {
      if (hit->id == changed) {
        QVERIFY(hit != known.value(changed));
        QCOMPARE(hit->title, QStringLiteral("plan changed"));
      } else {
        QCOMPARE(hit, known.value(hit->id));
        ++same;
      }
    }
    QVERIFY(same > 0);
    QVERIFY(!all.first()->body.has_value());
  }

  // The first notes of a list or a search come with their cards: each the note handed over,
  // its body as stored and the preview its card makes from them; across chunks, and no more.
  void readerHandsOverTheTopCards() {
    for (int i = 0; i < 4; ++i) _store->upsertNoteLocal(QStringLiteral("# Planned %1\n\nThe plan, **step** %1.").arg(i), {});
    StoreReader reader(_store->filePath());
    auto check = [&](const QList<SharedNote>& notes, const PrefetchedCards& cards, qsizetype count,
                     const QString& query) {
      QCOMPARE(cards.size(), count);
      for (qsizetype i = 0; i < count; ++i) {
        const PrefetchedCard& card = cards.at(i);
        QCOMPARE(card.note, notes.at(i));
        QCOMPARE(card.body, std::optional<QString>(getBody(card.note->id)));
        QCOMPARE(card.query, query);
        Note withBody = *card.note;
        withBody.body = getBody(card.note->id);
        QCOMPARE(card.preview, noteRowPreview(withBody, query));
        QVERIFY(!card.note->body.has_value());
      }
    };
    {
      QFuture<StoreReader::ListChunk> chunks = reader.listNoteSummaries(7, 10);
      chunks.waitForFinished();
      QList<SharedNote> all;
      PrefetchedCards cards;
      for (const StoreReader::ListChunk& chunk : chunks.results()) {
        QVERIFY(chunk.cards.size() <= chunk.notes.size());
        all.append(chunk.notes);
        cards.append(chunk.cards);
      }
      QCOMPARE(chunks.resultAt(0).cards.size(), 7);
      check(all, cards, 10, QString());
    }
    for (const QString& q : {QStringLiteral("plan"), QStringLiteral("ÉTÉ"), QStringLiteral("step")}) {
      QFuture<StoreReader::HitChunk> found = reader.searchNoteSummaries(q, 2, 2, {}, 3);
      found.waitForFinished();
      PrefetchedCards cards;
      for (const StoreReader::HitChunk& chunk : found.results()) cards.append(chunk.cards);
      const QList<SharedNote> hits = joined(found);
      check(hits, cards, std::min<qsizetype>(3, hits.size()), q);
    }
    // More cards than a first screen: the hits come with the first screen's, the others in
    // the piece after them, in the hits' order.
    for (int i = 0; i < 3 * StoreReader::kFirstCards; ++i)
      _store->upsertNoteLocal(QStringLiteral("# Starry %1\n\nA starry night.").arg(i), {});
    for (const qsizetype wanted : {StoreReader::kFirstCards, 2 * StoreReader::kFirstCards + 3}) {
      QFuture<StoreReader::HitChunk> found = reader.searchNoteSummaries(QStringLiteral("starry"), 120, 2000, {}, wanted);
      found.waitForFinished();
      const QList<StoreReader::HitChunk> pieces = found.results();
      QCOMPARE(pieces.first().notes.size(), 3 * StoreReader::kFirstCards);
      QCOMPARE(pieces.first().cards.size(), StoreReader::kFirstCards);
      QCOMPARE(pieces.size(), wanted > StoreReader::kFirstCards ? 2 : 1);
      PrefetchedCards cards;
      for (const StoreReader::HitChunk& piece : pieces) cards.append(piece.cards);
      if (pieces.size() > 1) QVERIFY(pieces.last().notes.isEmpty());
      check(joined(found), cards, wanted, QStringLiteral("starry"));
    }
  }
};

QTEST_GUILESS_MAIN(TestSearchIndex)
#include "tst_search_index.moc"
