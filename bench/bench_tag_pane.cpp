// Reload of the tag tree: the store's tag list and the flattened rows of 2,000 nested
// tags, collapsed, fully expanded and filtered, as the tag pane does after every change
// of the data revision.
//   bench_tag_pane [tags=2000] [notes=100000]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/data/local_store.h"
#include "app/models/note.h"
#include "app/state/tag_tree_model.h"

namespace {

double medianMs(int runs, const std::function<void()>& body) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    body();
    ms.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

QString tagPath(int i) {
  return QStringLiteral("area%1/topic%2/item%3").arg(i % 20).arg((i / 20) % 10).arg(i);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("corvel-bench"));
  const int tagCount = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int noteCount = argc > 2 ? std::atoi(argv[2]) : 100000;

  QTemporaryDir dir;
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  auto store = LocalStore::open();

  // Notes carrying three of the tags each, merged as a pull would.
  QList<Note> batch;
  for (int i = 0; i < noteCount; ++i) {
    Note n;
    n.id = QStringLiteral("01BENCH%1").arg(i, 19, 10, QChar(u'0'));
    n.body = QStringLiteral("note %1").arg(i);
    n.title = *n.body;
    n.tags = {tagPath(i % tagCount), tagPath((i * 7) % tagCount), tagPath((i * 13) % tagCount)};
    n.createdAtIso = n.updatedAtIso = QStringLiteral("2025-01-01T00:00:00.000Z");
    batch.append(n);
    if (batch.size() == 1000 || i == noteCount - 1) {
      store->mergeRemoteNotesBatch(batch, true);
      batch.clear();
    }
  }

  QList<Tag> tags;
  const double storeMs = medianMs(5, [&] { tags = store->allTags(); });

  TagTreeModel model;
  auto configFor = [&](const QList<Tag>& list) {
    TagTreeConfig c;
    c.tags = list;
    c.onSelect = [](const QString&) {};
    return c;
  };
  // Alternate between two tag lists so that every reload changes the rows.
  QList<Tag> other = tags;
  if (!other.isEmpty()) other.first().count += 1;
  bool flip = false;
  auto reload = [&] {
    model.setConfig(configFor(flip ? other : tags));
    flip = !flip;
  };
  const double collapsedMs = medianMs(21, reload);
  const int collapsedRows = model.rowCount();
  for (const Tag& t : tags) {
    const QStringList parts = t.path.split(u'/');
    for (int i = 1; i <= parts.size(); ++i) TagTreeModel::expanded().insert(parts.mid(0, i).join(u'/'));
  }
  const double expandedMs = medianMs(21, reload);
  const int expandedRows = model.rowCount();
  model.openSearch();
  int q = 0;
  const double searchMs = medianMs(21, [&] { model.setQuery(QStringLiteral("item1%1").arg(q++ % 10)); });
  const double matchMs = medianMs(21, [&] { (void)TagNode::bestMatch(model.forest(), QStringLiteral("topic3")); });

  std::printf("tag tree reload, %lld tags from %d notes (median):\n", qlonglong(tags.size()), noteCount);
  std::printf("  LocalStore::allTags          %8.2f ms\n", storeMs);
  std::printf("  rows, collapsed (%5d rows)  %8.2f ms\n", collapsedRows, collapsedMs);
  std::printf("  rows, expanded  (%5d rows)  %8.2f ms\n", expandedRows, expandedMs);
  std::printf("  rows, filtered by a query    %8.2f ms\n", searchMs);
  std::printf("  best match of a query        %8.2f ms\n", matchMs);
  return 0;
}
