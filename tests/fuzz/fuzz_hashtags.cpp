// Note bodies, from the editor or the server: their hashtags, the tags they normalise to,
// and the notes they link to.
#include "app/services/linked_tasks.h"
#include "app/util/tag_rules.h"
#include "fuzz_support.h"

FUZZ_INIT_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool settled = data[0] & 1;
  const QString body = textOf(data + 1, size - 1);
  QStringList tags;
  for (const QString& tag : extractCommittedHashtags(body, settled)) {
    FUZZ_CHECK(!tag.isEmpty());
    tags = addTagToList(tags, tag);
  }
  const QString first = normalizeTag(body);
  FUZZ_CHECK(first == first.trimmed());
  if (!first.isEmpty()) {
    FUZZ_CHECK(tagUnder(first, first) && sameTag(first, first));
    (void)renameTagInList(tags, first, QStringLiteral("moved"));
    (void)removeTagFromList(tags, first);
  }
  (void)isBlankNote(body);
  for (const QString& id : noteLinkIdsInBody(body)) FUZZ_CHECK(!id.isEmpty());
  return 0;
}
