/*
 * Keeps one folder per purpose in the key-value store; remember() writes under the key
 * startFolder() reads, so both must build it with keyFor().
 */
#include "app/state/dialog_folders.h"

#include <QDir>
#include <QFileInfo>

#include "platform/key_value_store.h"

namespace {
QString keyFor(const QString& purpose) {
  // Settings keys treat "/" and "\" as groups; a purpose is one key.
  QString name = purpose;
  // "A/B" becomes corvel.dialogFolder.A_B.
  name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
  return QStringLiteral("corvel.dialogFolder.") + name;
}

// Relative paths are refused because QFileInfo would resolve them against the process's working
// folder.
bool isFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isAbsolute() && QFileInfo(path).isDir(); }
}  // namespace

QString DialogFolders::startFolder(const QString& purpose, const QString& fallback) {
  const QString last = KeyValueStore::instance().getString(keyFor(purpose)).value_or(QString());
  if (isFolder(last)) return QDir::cleanPath(last);
  if (isFolder(fallback)) return QDir::cleanPath(fallback);
  return QDir::homePath();
}

void DialogFolders::remember(const QString& purpose, const QString& chosen, bool chosenIsFolder) {
  if (chosen.isEmpty()) return;
  const QFileInfo info(chosen);
  // For a file, absolutePath() drops the name: /a/b.txt gives /a, while a chosen folder /a/b stays
  // /a/b.
  const QString folder = chosenIsFolder ? info.absoluteFilePath() : info.absolutePath();
  KeyValueStore::instance().setString(keyFor(purpose), QDir::cleanPath(folder));
}
