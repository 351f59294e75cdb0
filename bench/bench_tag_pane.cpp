// bench-options: LIBS corvel_screens
// The tag pane's reload on the library of 100,000 notes and 2,000 nested tags, as after
// every change of the data revision: the store's tag list, the tree's rows and a paint of
// the view, collapsed and with every tag open; beside the bare reads of the same two
// queries.
//   bench_tag_pane

#include <QApplication>
#include <QDir>
#include <cstdio>

#include "app/data/local_store.h"
#include "app/widgets/tag_tree.h"
#include "support/bare_sqlite.h"
#include "support/bench_data.h"
#include "support/bench_home.h"
#include "support/bench_report.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  BenchHome home;
  QApplication app(argc, argv);
  auto store = home.openLibrary(BenchData::kLarge);
  BareSqlite bare(home.libraryPath());
  sqlite3_stmt* noteTags = bare.prepare("SELECT tags FROM notes WHERE deleted = 0");
  sqlite3_stmt* mirror = bare.prepare("SELECT path, note_count FROM tags");

  TagTree tree;
  tree.resize(280, 800);
  tree.show();
  QCoreApplication::processEvents();
  qsizetype tagCount = 0;
  bool bump = false;
  const auto reload = [&] {
    TagTreeConfig config;
    config.tags = store->allTags();
    // Every reload brings a changed count, as a write would.
    if (bump && !config.tags.isEmpty()) config.tags.first().count += 1;
    bump = !bump;
    tagCount = config.tags.size();
    config.onSelect = [](const QString&) {};
    tree.setConfig(std::move(config));
    tree.viewport()->repaint();
  };
  const auto reference = [&] {
    BareSqlite::drain(noteTags);
    BareSqlite::drain(mirror);
  };

  for (const bool open : {false, true}) {
    if (open)
      for (const Tag& tag : store->allTags()) {
        const QStringList parts = tag.path.split(u'/');
        for (qsizetype i = 1; i <= parts.size(); ++i) TagTreeModel::expanded().insert(parts.mid(0, i).join(u'/'));
      }
    reload();  // the first build opens the selection and sizes the view
    const auto [project, ref] =
        BenchReport::alternate(open ? QStringLiteral("tag pane, open") : QStringLiteral("tag pane, collapsed"),
                               BenchReport::runs(11), reload, reference);
    BenchReport::print(
        {.name = open ? QStringLiteral("tag pane reload, 2,000 tags, every tag open")
                      : QStringLiteral("tag pane reload, 2,000 tags, collapsed"),
         .project = project,
         .reference = QStringLiteral("bare sqlite3"),
         .ref = ref,
         .note = QStringLiteral("%1 tags, %2 rows").arg(tagCount).arg(tree.treeModel()->rowCount())});
  }
  return 0;
}
