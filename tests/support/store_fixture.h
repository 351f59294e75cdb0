#pragma once

#include <memory>

#include "app/data/local_store.h"
#include "support/library_dir.h"
#include "support/sqlite_fixture.h"
#include "support/step_clock.h"

// A fresh "corvel.db" in a temporary documents directory, with the stepping clock, for one
// test function: made in init(), dropped in cleanup().
struct StoreFixture {
  TemporaryLibraryDir dir;
  StepClock clock;
  std::shared_ptr<LocalStore> store = LocalStore::open();

  ~StoreFixture() { store.reset(); }
  // Bare access to the same file.
  SqliteFixture raw() const { return SqliteFixture(dir.filePath(QStringLiteral("corvel.db"))); }
};
