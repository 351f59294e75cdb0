/*
 * Answers share requests by copying text to the clipboard or by saving bytes through a dialog.
 * Both saving paths meet in saveAs(), which opens the dialog without blocking and runs the given
 * writer once a target is chosen. The done callback gets an error text only when reading or
 * writing failed.
 */
#include "app/screens/shell/dialog_share_sheet.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/state/dialog_folders.h"

namespace {

// QSaveFile writes to a temporary file and commit() moves it into place, so a failed or short
// write leaves an existing target as it was.
std::optional<QString> writeBytes(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    return QStringLiteral("Could not save %1: %2").arg(QFileInfo(path).fileName(), file.errorString());
  return std::nullopt;
}

}  // namespace

DialogShareSheet::DialogShareSheet(QWidget* parent) : _parent(parent) {}

void DialogShareSheet::shareText(const QString& text, const QString&, const QRect&, Done done) {
  QGuiApplication::clipboard()->setText(text);
  done(std::nullopt);
}

void DialogShareSheet::shareFile(const QString& path, const QString& mimeType, const std::optional<QString>&,
                                 const QRect&, Done done) {
  const QString suffix = QFileInfo(path).suffix();
  // A path ending in .md with type text/markdown gives "text/markdown (*.md)"; without a suffix
  // there is no filter.
  const QString filter = suffix.isEmpty() ? QString() : QStringLiteral("%1 (*.%2)").arg(mimeType, suffix);
  saveAs(QFileInfo(path).fileName(), filter,
         [path](const QString& target) -> std::optional<QString> {
           // The source is read only after a target was chosen, so it must still exist when the
           // dialog closes.
           QFile source(path);
           if (!source.open(QIODevice::ReadOnly))
             return QStringLiteral("Could not read %1: %2").arg(QFileInfo(path).fileName(), source.errorString());
           return writeBytes(target, source.readAll());
         },
         std::move(done));
}

void DialogShareSheet::sharePdf(const QByteArray& bytes, const QString& fileName, const QRect&, Done done) {
  saveAs(fileName, QStringLiteral("PDF (*.pdf)"),
         [bytes](const QString& target) { return writeBytes(target, bytes); }, std::move(done));
}

void DialogShareSheet::saveAs(const QString& suggestedName, const QString& filter,
                              std::function<std::optional<QString>(const QString&)> write, Done done) {
  const QString title = QStringLiteral("Share");
  const QString folder =
      DialogFolders::startFolder(title, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  auto* dialog = new QFileDialog(_parent, title, QDir(folder).filePath(suggestedName), filter);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // One answer when the dialog closes, whether a file was chosen or not.
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, title, write, done](int result) {
    const QStringList files = dialog->selectedFiles();
    if (result != QDialog::Accepted || files.isEmpty()) return done(std::nullopt);
    // The folder is remembered before the write, so the choice is kept even when writing fails.
    DialogFolders::remember(title, files.first());
    done(write(files.first()));
  });
  dialog->open();
}
