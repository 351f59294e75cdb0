// The server's tag tree and tag batches, read into the tag mirror of a real store: a full
// replacement, then the same list as a batch (paths that changed rename tags in notes).
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>

#include "app/api/api_json.h"
#include "app/data/local_store.h"
#include "fuzz_support.h"

namespace {
std::shared_ptr<LocalStore> g_store;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietQt();
  // A library in memory when the machine has the room: no disk waits between runs.
  static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                               ? QStringLiteral("/dev/shm/corvel-fuzz-XXXXXX")
                               : QDir::tempPath() + QStringLiteral("/corvel-fuzz-XXXXXX"));
  qputenv("XDG_DATA_HOME", dir.path().toUtf8());
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  g_store = LocalStore::open();
  g_store->upsertNoteLocal(QStringLiteral("# Tagged"), {QStringLiteral("work/plan"), QStringLiteral("Home")});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Json json = ApiJson::tryParse(bytesOf(data, size));
  if (!json.is_array()) return 0;
  const JsonList tags = ApiJson::asList(json);
  g_store->replaceTagMirror(tags);
  FUZZ_CHECK(g_store->tagMirrorCount() <= qint64(tags.size()));
  g_store->upsertTagsBatch(tags);
  (void)g_store->allTags();
  QStringList ids;
  for (const Json& t : tags)
    if (const auto id = t.find("id"); id != t.end() && id->is_string()) ids << QString::fromStdString(id->get<std::string>());
  g_store->deleteTagsFromMirror(ids);
  FUZZ_CHECK(g_store->tagMirrorCount() == 0);
  return 0;
}
