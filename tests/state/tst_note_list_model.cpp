#include <QSignalSpy>
#include <QtTest>

#include "app/state/note_list_model.h"
#include "app/util/note_row_text.h"
#include "support/synthetic_rows.h"

namespace {
Note note(const QString& id, const QString& updated = "2025-01-01T00:00:00.000Z") {
  Note n;
  n.id = id;
  n.title = id;
  n.body = "# " + id;
  n.updatedAtIso = updated;
  return n;
}

QList<Note> notes(const QStringList& ids) {
  QList<Note> out;
  for (const QString& id : ids) out << note(id);
  return out;
}

QStringList idsOf(const NoteListModel& m) {
  QStringList out;
  for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r), NoteListModel::NoteIdRole).toString();
  return out;
}
}  // namespace

// Spies on every kind of announcement of a model.
struct Announcements {
  explicit Announcements(NoteListModel* m)
      : reset(m, &QAbstractItemModel::modelReset),
        inserted(m, &QAbstractItemModel::rowsInserted),
        removed(m, &QAbstractItemModel::rowsRemoved),
        moved(m, &QAbstractItemModel::rowsMoved),
        changed(m, &QAbstractItemModel::dataChanged) {}
  QSignalSpy reset, inserted, removed, moved, changed;
  QString summary() const {
    return QStringLiteral("reset %1 inserted %2 removed %3 moved %4 changed %5")
        .arg(reset.size())
        .arg(inserted.size())
        .arg(removed.size())
        .arg(moved.size())
        .arg(changed.size());
  }
};

class TestNoteListModel : public QObject {
  Q_OBJECT

 private slots:
  // Over a million rows the model holds the contents of a bounded number of rows, reads
  // only the rows it is asked for, and still finds, selects and shows any row.
  void holdsBoundedRowsOfAMillion() {
    constexpr qsizetype kRows = 1000000;
    constexpr qsizetype kWindow = 14;  // the cards a tall window shows
    auto rows = std::make_shared<SyntheticRows>(kRows);
    NoteListModel model;
    model.setSource(rows);
    QCOMPARE(model.rowCount(), int(kRows));
    QCOMPARE(*rows->made, qsizetype(0));
    // What places every row (a view's layout asks it of each) reads no row's contents.
    for (int r = 0; r < model.rowCount(); r += 7) QVERIFY(model.isTaskRow(r) == (r % 20 == 3));
    QCOMPARE(*rows->made, qsizetype(0));

    const qsizetype bound = NoteListModel::kHeldRows;
    auto showWindow = [&](qsizetype top) {
      for (qsizetype r = top; r < std::min(top + kWindow, kRows); ++r) {
        const QModelIndex at = model.index(int(r));
        if (model.data(at, Qt::DisplayRole).toString() != QStringLiteral("Row %1").arg(r)) return false;
        if (model.data(at, NoteListModel::NoteIdRole).toString() != rows->idAt(r)) return false;
        if (model.data(at, Qt::AccessibleTextRole).toString().isEmpty()) return false;
        if (model.data(at, NoteListModel::IsTaskRole).toBool() != model.isTaskRow(int(r))) return false;
      }
      return *rows->live <= bound && model.heldRowContents() <= 2 * bound;
    };
    // Scrolled through row by row, then jumps to the end, the middle and back to the top.
    qsizetype asked = 0;
    for (qsizetype top = 0; top < 5000; top += 3, asked = top + kWindow)
      QVERIFY2(showWindow(top), qPrintable(QString::number(top)));
    for (qsizetype top : {kRows - kWindow, kRows / 2, qsizetype(0), kRows - 1}) {
      QVERIFY(showWindow(top));
      asked += kWindow;
    }
    // Every note made was one of a row asked for (some asked again after they were let go).
    QVERIFY(*rows->made <= 2 * asked);

    // Selection and the row of a note anywhere in the list.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setSelectedId(rows->idAt(kRows - 1));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), int(kRows - 1));
    QVERIFY(model.data(model.index(int(kRows - 1)), NoteListModel::SelectedRole).toBool());
    QCOMPARE(model.rowOf(rows->idAt(123456)), 123456);
    QCOMPARE(model.rowOf(QStringLiteral("elsewhere")), -1);
    QCOMPARE(model.noteAt(777777).title, QStringLiteral("Row 777777"));
    QVERIFY(*rows->live <= bound);

    // Another million rows: the first source's notes are all let go.
    auto next = std::make_shared<SyntheticRows>(kRows, QStringLiteral("m"));
    model.setSource(next);
    QCOMPARE(*rows->live, qsizetype(0));
    QCOMPARE(model.data(model.index(5), NoteListModel::NoteIdRole).toString(), QStringLiteral("m5"));
    QVERIFY(*next->live <= bound);
    // A list held whole keeps the texts of a bounded number of cards too, however far it
    // is scrolled (they grew with every card shown until the next list came).
    QList<Note> many;
    for (qsizetype i = 0; i < 3 * bound; ++i) many << note(QStringLiteral("w%1").arg(i));
    model.setNotes(many);
    QCOMPARE(*next->live, qsizetype(0));
    for (int r = 0; r < model.rowCount(); ++r) QCOMPARE(model.texts(r).title, QStringLiteral("w%1").arg(r));
    QVERIFY(model.heldRowContents() <= bound);
    // A whole list again, as a small library gives it.
    model.setNotes(notes({"a", "b"}));
    QCOMPARE(idsOf(model), (QStringList{"a", "b"}));
  }

  // A new list is announced by its differences only.
  void announcesDifferences_data() {
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("summary");
    QTest::newRow("same") << QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}
                          << "reset 0 inserted 0 removed 0 moved 0 changed 0";
    QTest::newRow("one to the top") << QStringList{"h", "a", "b", "c", "d", "e", "f", "g", "i", "j"}
                                    << "reset 0 inserted 0 removed 0 moved 1 changed 0";
    QTest::newRow("one to the end") << QStringList{"b", "c", "d", "e", "f", "g", "h", "i", "j", "a"}
                                    << "reset 0 inserted 0 removed 0 moved 1 changed 0";
    QTest::newRow("one new") << QStringList{"new", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}
                             << "reset 0 inserted 1 removed 0 moved 0 changed 0";
    QTest::newRow("one gone") << QStringList{"a", "b", "c", "d", "f", "g", "h", "i", "j"}
                              << "reset 0 inserted 0 removed 1 moved 0 changed 0";
    QTest::newRow("one replaced") << QStringList{"a", "b", "c", "d", "x", "f", "g", "h", "i", "j"}
                                  << "reset 0 inserted 1 removed 1 moved 0 changed 0";
    QTest::newRow("everything else") << QStringList{"z", "y", "x", "w", "v", "u", "t", "s", "r", "q"}
                                     << "reset 1 inserted 0 removed 0 moved 0 changed 0";
  }
  void announcesDifferences() {
    QFETCH(QStringList, after);
    QFETCH(QString, summary);
    NoteListModel model;
    model.setNotes(notes({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
    Announcements spy(&model);
    model.setNotes(notes(after));
    QCOMPARE(spy.summary(), summary);
    QCOMPARE(idsOf(model), after);
  }

  // Between the removal and the insertion of a changed middle the rows read are the old
  // list less the rows that left, also when the old list is shared with its owner.
  void middleReplacedInSteps() {
    NoteListModel model;
    const QList<SharedNote> before = shareNotes(notes({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
    model.setNotes(before);
    QStringList afterRemoval;
    QStringList beforeInsertion;
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [&] { afterRemoval = idsOf(model); });
    connect(&model, &QAbstractItemModel::rowsAboutToBeInserted, this, [&] { beforeInsertion = idsOf(model); });
    model.setNotes(notes({"a", "b", "c", "x", "y", "f", "g", "h", "i", "j"}));
    QCOMPARE(afterRemoval, (QStringList{"a", "b", "c", "f", "g", "h", "i", "j"}));
    QCOMPARE(beforeInsertion, afterRemoval);
    QCOMPARE(idsOf(model), (QStringList{"a", "b", "c", "x", "y", "f", "g", "h", "i", "j"}));
    QCOMPARE(model.rowOf(QStringLiteral("f")), 5);
  }

  // A note written again is announced on its own row, also when it moved to the top.
  void changedRowsOnly() {
    NoteListModel model;
    model.setNotes(notes({"a", "b", "c", "d"}));
    QCOMPARE(model.texts(2).title, QStringLiteral("c"));
    QList<Note> next = notes({"c", "a", "b", "d"});
    next[0].title = "c again";
    next[0].updatedAtIso = "2025-02-01T00:00:00.000Z";
    Announcements spy(&model);
    model.setNotes(next);
    QCOMPARE(spy.moved.size(), 1);
    QCOMPARE(spy.changed.size(), 1);
    QCOMPARE(spy.changed[0][0].toModelIndex().row(), 0);
    QCOMPARE(model.texts(0).title, QStringLiteral("c again"));
  }

  void selectionTouchesTwoRows() {
    NoteListModel model;
    model.setNotes(notes({"a", "b", "c"}));
    model.setSelectedId(QString("a"));
    Announcements spy(&model);
    model.setSelectedId(QString("c"));
    QCOMPARE(spy.changed.size(), 2);
    QVERIFY(model.data(model.index(2), NoteListModel::SelectedRole).toBool());
    QVERIFY(!model.data(model.index(0), NoteListModel::SelectedRole).toBool());
  }

  // A card that came with its note shows what a card reading its body shows, without the
  // read; a card of another load of the note, or made for another query, is not taken.
  void prefetchedCards() {
    QStringList read;
    auto bodies = [&read](const QString& id) -> std::optional<QString> {
      read.append(id);
      return QStringLiteral("# %1\nThe plan of %1 ![](/attachments/%1)").arg(id);
    };
    QList<Note> listed = notes({"a", "b", "c"});
    for (Note& n : listed) n.body.reset();
    const QList<SharedNote> shared = shareNotes(std::move(listed));
    auto cardOf = [&](const SharedNote& n, const QString& query, const QString& preview = {}) {
      Note withBody = *n;
      withBody.body = bodies(n->id);
      return PrefetchedCard{n, withBody.body, query, preview.isNull() ? noteRowPreview(withBody, query) : preview};
    };
    auto texts = [](const NoteListModel& m) {
      QStringList out;
      for (int r = 0; r < m.rowCount(); ++r) out << m.texts(r).preview + u'|' + m.texts(r).thumbs.join(u',');
      return out;
    };
    auto thumbs = [](const QString& body) { return QStringList{body.section(u'(', 1).section(u')', 0, 0)}; };

    for (const QString& query : {QString(), QStringLiteral("plan")}) {
      NoteListModel reading;
      reading.setThumbFinder(thumbs);
      reading.setBodySource(bodies);
      reading.setQuery(query);
      reading.setNotes(shared);
      const QStringList expected = texts(reading);
      QCOMPARE(expected.size(), 3);
      QVERIFY(expected[0].endsWith(QStringLiteral("|/attachments/a")));

      NoteListModel model;
      model.setThumbFinder(thumbs);
      model.setBodySource(bodies);
      model.setQuery(query);
      // "b" is the same note read again: its card is not this one's.
      const SharedNote otherB = std::make_shared<const Note>(*shared[1]);
      model.addPrefetchedCards({cardOf(shared[0], query), cardOf(otherB, query)});
      model.setNotes(shared);
      read.clear();
      QCOMPARE(texts(model), expected);
      QCOMPARE(read, (QStringList{"b", "c"}));
    }

    // Made under another query: the body is taken, the preview made anew.
    NoteListModel model;
    model.setBodySource(bodies);
    model.setQuery(QStringLiteral("plan"));
    model.addPrefetchedCards({cardOf(shared[0], QString(), QStringLiteral("stale"))});
    model.setNotes(shared);
    read.clear();
    QVERIFY(model.texts(0).preview.contains(QStringLiteral("The plan of a")));
    QVERIFY(read.isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestNoteListModel)
#include "tst_note_list_model.moc"
