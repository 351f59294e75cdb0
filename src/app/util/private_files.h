#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Files the app hands to other programs (a shared note, an opened attachment, the audio
// of a note read aloud) and the files it keeps for itself: readable by their owner only.
// Files handed on live in a folder of this process's own, never loose in the shared
// temporary folder, where another local user could place a link at a name known in
// advance and have the app write through it, or read what it wrote.
namespace PrivateFiles {

constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kFolderMode = kFileMode | QFileDevice::ExeOwner;

// This process's folder for files handed on: made once under the temporary folder with
// a name nobody can guess (mode 0700) and removed when the process ends; "" when it
// cannot be made.
QString handOffFolder();

struct Written {
  QString path;   // empty when it failed
  QString error;  // why it failed
};
// Writes `bytes` as `fileName` (a name, no folders) into handOffFolder(), mode 0600,
// replacing an earlier file of that name (never writing through a link there).
Written writeHandOff(const QString& fileName, const QByteArray& bytes);

// Creates `path` with every missing folder above it; `path` itself ends mode 0700
// whatever the umask. False when it is no folder.
bool makeFolder(const QString& path);
// Folders under `root` (and `root`) mode 0700, files 0600; links are left alone, as what
// they point to is not the app's.
void tighten(const QString& root);

}  // namespace PrivateFiles
