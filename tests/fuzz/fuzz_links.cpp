// Pairing, claim and note links, as they arrive from the command line or the page.
#include "app/models/note_link.h"
#include "app/util/app_links.h"
#include "fuzz_support.h"

FUZZ_INIT_QUIET

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = textOf(data, size);
  // Comparing a field with its own trimmed() copy makes any blank the parser leaves at either end
  // abort the run.
  if (const auto pair = parsePairLink(text)) {
    FUZZ_CHECK(!pair->host.isEmpty() && pair->host == pair->host.trimmed());
    FUZZ_CHECK(!pair->token.isEmpty() && pair->token == pair->token.trimmed());
  }
  if (const auto claim = parseClaimLink(text)) {
    FUZZ_CHECK(!claim->email.isEmpty() && claim->email == claim->email.trimmed());
    FUZZ_CHECK(!claim->code.isEmpty() && claim->code == claim->code.trimmed());
    // Unlike email and code, account may be empty; only blanks around it count as a finding.
    FUZZ_CHECK(claim->account == claim->account.trimmed());
  }
  // The link yields an id or nothing, so an empty id is a finding.
  if (const auto id = noteLinkId(text)) FUZZ_CHECK(!id->isEmpty() && *id == id->trimmed());
  return 0;
}
