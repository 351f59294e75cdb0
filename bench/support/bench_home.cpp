/*
 * Gives a benchmark a home of its own in a temporary folder. The constructor points the home and
 * XDG variables there for the whole process and the destructor puts the earlier values back, so
 * the object must exist before a store or the preferences look up their folders. openLibrary has
 * the data sets made if needed, installs one in that home and opens it.
 */
#include "support/bench_home.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <stdexcept>

#include "app/data/local_store.h"
#include "support/bench_data.h"

namespace {
const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"};
}

BenchHome::BenchHome() : _saved(QProcessEnvironment::systemEnvironment()) {
  // The store and the preferences find their folders under the application's name.
  QCoreApplication::setApplicationName(QStringLiteral("corvel"));
  if (!_dir.isValid()) throw std::runtime_error("no temporary folder for the benchmark's home");
  const QProcessEnvironment env = environment();
  for (const char* name : kVariables) {
    QDir().mkpath(env.value(QLatin1String(name)));
    qputenv(name, QFile::encodeName(env.value(QLatin1String(name))));
  }
  // The XDG standard asks for a runtime folder that only its owner can enter.
  QFile::setPermissions(env.value(QStringLiteral("XDG_RUNTIME_DIR")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

BenchHome::~BenchHome() {
  for (const char* name : kVariables) {
    // A variable that was not set before is unset again, not left empty.
    if (_saved.contains(QLatin1String(name)))
      qputenv(name, QFile::encodeName(_saved.value(QLatin1String(name))));
    else
      qunsetenv(name);
  }
}

QString BenchHome::documentsDir() const { return path() + QStringLiteral("/home/.local/share/corvel"); }

QString BenchHome::configDir() const { return path() + QStringLiteral("/home/.config/corvel"); }

void BenchHome::installLibrary(const QString& source, const QString& dbFile, bool linked) const {
  QDir().mkpath(documentsDir());
  const QString target = documentsDir() + u'/' + dbFile;
  // An old log beside the new file could be taken by SQLite for its own, and neither link nor copy
  // replaces an existing target.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(target + QLatin1String(suffix));
  // A hard link takes no copying but is the same file: writes, and the permissions set below,
  // reach the source too. It needs both paths on one file system.
  if (linked ? ::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0
             : !QFile::copy(source, target))
    throw std::runtime_error("cannot copy " + source.toStdString());
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

std::shared_ptr<LocalStore> BenchHome::openLibrary(int notes) const {
  // Runs before the store is opened, since making the sets opens other libraries.
  if (notes == BenchData::kHuge)
    BenchData::ensureHuge();
  else
    BenchData::ensure();
  installLibrary(BenchData::libraryFile(notes));
  return LocalStore::open();
}

QString BenchHome::libraryPath() const { return documentsDir() + QStringLiteral("/corvel.db"); }

QProcessEnvironment BenchHome::environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString home = path() + QStringLiteral("/home");
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path() + QStringLiteral("/run"));
  return env;
}
