#pragma once

#include <QFuture>
#include <QString>

#include "app/util/cover_search.h"

class CorvelClient;
class LocalStore;

// One search of a cover: the device's text search of `store`'s file, on a worker thread
// through a read connection of its own (the GUI thread never waits for it), and, when
// `client` is configured, the server's search of the same trimmed query at the same time.
// The future finishes once both have answered; it resolves on whichever thread answered
// last, so a cover takes it on the GUI thread (QFuture::then with the cover as context, or
// a QFutureWatcher). A failing server search is no failure: the result is then local
// only. A failing device search fails the future with the store's error. A query of
// blanks asks neither and gives the empty result at once. `client` may be null (no server).
QFuture<CoverSearchResult> runCoverSearch(CorvelClient* client, const QString& query, const LocalStore& store);
