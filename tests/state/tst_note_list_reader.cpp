// The reads behind the pages of notes, on a real library file.
#include <QtTest>

#include "app/state/note_list_reader.h"
#include "support/store_fixture.h"
#include "support/test_wait.h"

namespace {

QStringList titlesOf(const QList<Note>& notes) {
  QStringList out;
  for (const Note& note : notes) out << note.title;
  return out;
}

}  // namespace

class TestNoteListReader : public QObject {
  Q_OBJECT

  std::unique_ptr<StoreFixture> fx;

  // Saved straight to the store, without a server, so a reader opened on the same file finds the
  // note.
  Note add(const QString& body) { return fx->store->upsertNoteLocal(body, {}); }
  // The one answer of the reads asked by `ask`.
  static std::optional<QList<Note>> answer(NoteListReader& reader, const std::function<void()>& ask) {
    QList<QList<Note>> answers;
    // Connected before the question is asked, so an answer given at once would be counted too.
    const QMetaObject::Connection heard = connect(&reader, &NoteListReader::notesRead, &reader,
                                                  [&](const QList<Note>& notes) { answers << notes; });
    ask();
    const bool came = TestWait::until([&] { return !answers.isEmpty(); });
    // The loop runs on for 50 ms after the first answer, so that a second one has time to arrive
    // and be noticed.
    TestWait::run(50);
    disconnect(heard);
    // No answer in time and more than one answer both give nullopt. An empty list is still an
    // answer.
    if (!came || answers.size() != 1) return std::nullopt;
    return answers.first();
  }

 private slots:
  void init() { fx = std::make_unique<StoreFixture>(); }
  void cleanup() { fx.reset(); }

  void backlinksAndSearchAnswerWithTheirNotes() {
    const Note target = add(QStringLiteral("# Target\n\nbody"));
    const QString link = QStringLiteral("corvel://note/") + target.id;
    add(QStringLiteral("# Older\n\nsee [t](") + link + QStringLiteral(")"));
    const Note trashed = add(QStringLiteral("# Trashed\n\n") + link);
    // It links to the target like the others, but a deleted note must stay out of the backlinks
    // and the blank search.
    fx->store->deleteNoteLocal(trashed.id);
    add(QStringLiteral("# Newer\n\n[again](") + link + QStringLiteral(")"));
    add(QStringLiteral("# Elsewhere\n\nnothing"));
    NoteListReader reader(fx->store->filePath());

    const struct {
      const char* name;
      std::function<void()> ask;
      QStringList titles;
    } cases[] = {
        {"backlinks", [&] { reader.backlinks(target.id); }, {"Newer", "Older"}},
        {"search skips the open note", [&] { reader.search(QStringLiteral("target"), target.id); }, {}},
        {"search", [&] { reader.search(QStringLiteral("elsewhere"), std::nullopt); }, {"Elsewhere"}},
        {"blank search, skip", [&] { reader.search(QString(), target.id); }, {"Elsewhere", "Newer", "Older"}},
    };
    // Of the five notes added, the blank search drops the trashed one and the skipped target,
    // which leaves Elsewhere, Newer and Older. The backlinks are compared in the order they come,
    // Newer before Older.
    for (const auto& c : cases) {
      const std::optional<QList<Note>> notes = answer(reader, c.ask);
      QVERIFY2(notes, c.name);
      QStringList titles = titlesOf(*notes);
      // Sorted by title, so this case checks which notes come back and not their order.
      if (QByteArray(c.name).startsWith("blank")) titles.sort();
      QVERIFY2(titles == c.titles, qPrintable(QStringLiteral("%1: %2").arg(c.name, titles.join(','))));
    }
  }

  void onlyTheLatestReadAnswers() {
    add(QStringLiteral("# Alpha\n\none"));
    add(QStringLiteral("# Beta\n\ntwo"));
    NoteListReader reader(fx->store->filePath());
    // Both searches are asked before the event loop runs again. Had both answered, `answer` would
    // give nullopt and the next check would fail.
    const std::optional<QList<Note>> notes = answer(reader, [&] {
      reader.search(QStringLiteral("alpha"), std::nullopt);
      reader.search(QStringLiteral("beta"), std::nullopt);
    });
    QVERIFY(notes);
    QCOMPARE(titlesOf(*notes), QStringList{"Beta"});
  }

  void aReaderThatGoesAnswersNothing() {
    add(QStringLiteral("# Alpha\n\none"));
    // Declared outside the block because the slot may refer to it after the reader is gone.
    bool answered = false;
    {
      NoteListReader reader(fx->store->filePath());
      connect(&reader, &NoteListReader::notesRead, this, [&] { answered = true; });
      // The reader is destroyed right after asking, before this thread's loop has run.
      reader.search(QString(), std::nullopt);
    }
    TestWait::run(200);
    QVERIFY(!answered);
  }
};

QTEST_GUILESS_MAIN(TestNoteListReader)
#include "tst_note_list_reader.moc"
