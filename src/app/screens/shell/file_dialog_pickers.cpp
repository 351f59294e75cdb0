/*
 * Turns file dialogs into futures: each pick configures a dialog and passes it to run() with a
 * function that reads the selection. A dismissed dialog or an empty selection yields nullopt. The
 * camera calls are forwarded to CameraStill.
 */
#include "app/screens/shell/file_dialog_pickers.h"

#include <QApplication>
#include <QFileDialog>
#include <QPromise>
#include <memory>

#include "app/state/dialog_folders.h"
#include "platform/camera_still.h"

namespace {
// Acceptance only stores the choice; the dialog's destruction delivers it. The future therefore
// finishes also when the dialog is cancelled or deleted along with its parent window, and then
// holds nullopt because nothing was stored.
template <typename T>
QFuture<std::optional<T>> run(QFileDialog* dialog, std::function<std::optional<T>(QFileDialog*)> take) {
  auto promise = std::make_shared<QPromise<std::optional<T>>>();
  promise->start();
  auto chosen = std::make_shared<std::optional<T>>();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, chosen, take] { *chosen = take(dialog); });
  QObject::connect(dialog, &QObject::destroyed, dialog, [promise, chosen] {
    promise->addResult(*chosen);
    promise->finish();
  });
  dialog->open();
  return promise->future();
}
}  // namespace

FileDialogPickers::FileDialogPickers(QWidget* window, QObject* parent) : Pickers(parent), _window(window) {}

// With no window given and none active this is null, and the dialog opens without a parent.
QWidget* FileDialogPickers::window() const { return _window ? _window : QApplication::activeWindow(); }

QFuture<std::optional<QString>> FileDialogPickers::pickDirectory(const QString& title) {
  auto* dialog = new QFileDialog(window(), title, DialogFolders::startFolder(title));
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  return run<QString>(dialog, [title](QFileDialog* d) -> std::optional<QString> {
    const QStringList files = d->selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return std::nullopt;
    DialogFolders::remember(title, files.first(), true);
    return files.first();
  });
}

QFuture<std::optional<QStringList>> FileDialogPickers::pickFiles(const QString& title, const QStringList& nameFilters,
                                                                 bool multiple) {
  auto* dialog = new QFileDialog(window(), title, DialogFolders::startFolder(title));
  dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  // Without filters the dialog keeps its default and shows all files.
  if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
  // A single pick comes back as a list too, with one path in it.
  return run<QStringList>(dialog, [title](QFileDialog* d) -> std::optional<QStringList> {
    if (d->selectedFiles().isEmpty()) return std::nullopt;
    DialogFolders::remember(title, d->selectedFiles().first());
    return d->selectedFiles();
  });
}

bool FileDialogPickers::hasCamera() const { return CameraStill::available(); }

QFuture<std::optional<QByteArray>> FileDialogPickers::takePhoto() { return CameraStill::take(); }
