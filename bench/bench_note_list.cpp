// bench-options: LIBS corvel_ui
// The note list at 100,000 notes: the store's load, the core's reload after a revision
// move, the model's update, local searches for a common and a rare word, the pane's first
// paint, a scroll from top to bottom, and the process's resident memory.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

#include "app/api/corvel_client.h"
#include "app/data/local_store.h"
#include "app/screens/note_list_pane.h"
#include "app/state/note_list_core.h"
#include "app/state/note_list_model.h"
#include "app/state/workspace_controller.h"
#include "app/util/time_utils.h"
#include "app/util/ulid.h"
#include "app/widgets/note_list_view.h"
#include "platform/key_value_store.h"
#include "platform/memory_secret_store.h"

namespace {
constexpr int kNotes = 100000;
constexpr const char* kRareWord = "quixotically";
constexpr int kRareNotes = 12;

const QStringList& words() {
  static const QStringList w = QStringLiteral(
                                   "the project meeting notes review plan budget team design draft idea list "
                                   "garden recipe travel book reading research paper code release bug fix test "
                                   "customer call follow up weekly summary goals health run walk coffee market "
                                   "invoice contract client email schedule morning evening weekend family photo")
                                   .split(' ');
  return w;
}

QString sentence(QRandomGenerator& rng, int n) {
  QStringList out;
  for (int i = 0; i < n; ++i) out << words()[int(rng.bounded(quint32(words().size())))];
  out[0][0] = out[0][0].toUpper();
  return out.join(' ') + '.';
}

// About 1 KB of Markdown, a few much longer; 5 % tasks; a rare word in a dozen notes.
QList<Note> makeNotes() {
  QRandomGenerator rng(20240501);
  QList<Note> notes;
  notes.reserve(kNotes);
  const QDateTime base(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
  for (int i = 0; i < kNotes; ++i) {
    Note n;
    n.id = Ulid::generate();
    n.title = sentence(rng, 4).chopped(1);
    QString body = "# " + n.title + "\n\n";
    const int paragraphs = (i % 200 == 0) ? 60 : 4;
    for (int p = 0; p < paragraphs; ++p) body += sentence(rng, 30) + "\n\n";
    if (i % (kNotes / kRareNotes) == 7) body += QStringLiteral("A %1 long sentence.\n").arg(QLatin1String(kRareWord));
    if (i % 10 == 0) body += "![photo](/attachments/a" + QString::number(i) + ")\n";
    n.body = body;
    n.tags = {QStringLiteral("area%1/topic%2").arg(i % 20).arg(i % 7)};
    if (i % 20 == 0) {
      n.status = QStringLiteral("todo");
      n.dueAtIso = isoFromInstant(base.addDays(400 + i % 30));
    }
    n.createdAtIso = isoFromInstant(base.addSecs(i * 60));
    n.updatedAtIso = isoFromInstant(base.addSecs(i * 60 + 30));
    notes.append(n);
  }
  return notes;
}

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

long residentKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

void report(const char* what, double value, const char* unit, const char* budget = "") {
  std::printf("%-58s %10.1f %s %s\n", what, value, unit, budget);
  std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  QApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));

  std::printf("Note list at %d notes\n", kNotes);
  auto store = LocalStore::open();
  {
    QElapsedTimer t;
    t.start();
    store->mergeRemoteNotesBatch(makeNotes(), true);
    report("seed the store (one batch)", ms(t), "ms");
  }

  KeyValueStore prefs(home.filePath("config/bench.conf"));
  MemorySecretStore secrets;
  CorvelClient client(&prefs, &secrets);  // not configured: searches run on the device
  WorkspaceController ws;

  // --- Core and model, no widgets ---------------------------------------------------------
  {
    QElapsedTimer t;
    t.start();
    const QList<Note> all = store->listNotes();
    report("LocalStore::listNotes", ms(t), "ms");
    t.restart();
    const QList<Note> heads = store->listNoteSummaries();
    report("LocalStore::listNoteSummaries (no bodies)", ms(t), "ms");
  }
  for (const char* word : {"project", kRareWord}) {
    QElapsedTimer t;
    t.start();
    const QList<Note> hits = store->searchNotes(QString::fromLatin1(word));
    std::printf("%-58s %10.1f ms (%lld hits)\n",
                qPrintable(QStringLiteral("local search, %1 word \"%2\"")
                               .arg(word == kRareWord ? QStringLiteral("rare") : QStringLiteral("common"), word)),
                ms(t), static_cast<long long>(hits.size()));
  }
  {
    NoteListCore::Collaborators c;
    c.client = &client;
    c.store = store;
    c.workspace = &ws;
    c.prefs = &prefs;
    NoteListCore core(c);
    NoteListModel model;
    core.start();
    model.setNotes(core.visibleNotes());
    QObject::connect(&core, &NoteListCore::listChanged, &model, [&] { model.setNotes(core.visibleNotes()); });

    // One note written again: it moves to the top.
    const Note target = store->listNotes().at(kNotes / 2);
    store->upsertNoteLocal(*target.body + "\nOne more line.", target.tags, {target.id});
    QElapsedTimer t;
    t.start();
    ws.bumpRevision();
    report("core reload + model update after a revision move", ms(t), "ms");
    QElapsedTimer m;
    m.start();
    model.setNotes(core.visibleNotes());
    report("  of which an unchanged list to the model", ms(m), "ms");
    QElapsedTimer v;
    v.start();
    core.setSort(core.sort());  // the shown notes are worked out again: scope, tag, filter, order
    const qsizetype shown = core.visibleNotes().size();
    report("  of which choosing and ordering the shown notes", ms(v), "ms");
    Q_UNUSED(shown);
  }

  // --- The pane in a window ---------------------------------------------------------------
  QWidget window;
  window.resize(420, 900);
  QElapsedTimer first;
  first.start();
  auto* pane = new NoteListPane(&client, store, nullptr, &ws, {}, &window);
  pane->setGeometry(window.rect());
  window.show();
  NoteListView* view = pane->listView();
  view->viewport()->repaint();
  report("first paint of the pane (load, layout, paint)", ms(first), "ms", "(budget 200)");
  QElapsedTimer rest;
  rest.start();
  QCoreApplication::processEvents();
  view->viewport()->repaint();
  std::printf("%-58s %10.1f ms (%d rows)\n", "  then the rest of the list (load, update, layout, paint)", ms(rest),
              pane->model()->rowCount());

  {
    const Note target = store->listNotes().at(kNotes / 3);
    store->upsertNoteLocal(*target.body + "\nOne more line.", target.tags, {target.id});
    QElapsedTimer t;
    t.start();
    ws.bumpRevision();
    const double reloaded = ms(t);
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    report("pane reload after a revision move (load, update, layout, paint)", ms(t), "ms", "(budget 100)");
    report("  of which reading the change and updating the model", reloaded, "ms");
  }

  {
    QScrollBar* bar = view->verticalScrollBar();
    const int frames = 1500;
    double worst = 0, total = 0;
    int worstAt = 0;
    QList<double> times;
    for (int i = 0; i <= frames; ++i) {
      QElapsedTimer t;
      t.start();
      bar->setValue(int(qint64(bar->maximum()) * i / frames));
      view->viewport()->repaint();
      const double f = ms(t);
      times << f;
      if (f > worst) worstAt = i;
      worst = std::max(worst, f);
      total += f;
    }
    std::sort(times.begin(), times.end());
    report("scroll top to bottom: frames", frames + 1, "");
    report("scroll: mean frame", total / (frames + 1), "ms");
    report("scroll: 99th percentile frame", times[int(times.size() * 0.99)], "ms");
    report("scroll: worst frame", worst, "ms", "(budget 16)");
    std::printf("  (the worst was frame %d of %d)\n", worstAt, frames);
  }
  report("resident memory", residentKb() / 1024.0, "MB", "(budget 400)");
  return 0;
}
