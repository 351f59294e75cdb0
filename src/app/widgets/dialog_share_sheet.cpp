/*
 * Offers text, files or a PDF for saving or copying in one small dialog. The share methods wrap
 * their data in a Content, whose save and clip functions run only when the user picks that action.
 * present() shows the dialog and returns at once. The returned future finishes when the dialog is
 * destroyed, so it tells that sharing has ended, not which action was taken or whether it worked.
 */
#include "app/widgets/dialog_share_sheet.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// QSaveFile writes to a temporary file and replaces the target in commit(). A failed open or a
// short write returns before that, and an existing target keeps its content.
bool writeFile(const QString& target, const QByteArray& bytes) {
  QSaveFile file(target);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The source is opened first, so an unreadable one fails without touching the target. The whole
// file is held in memory on the way.
bool copyFile(const QString& from, const QString& to) {
  QFile source(from);
  return source.open(QIODevice::ReadOnly) && writeFile(to, source.readAll());
}

// The home folder steps in when the platform names no documents folder.
QString documentsDir() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return docs.isEmpty() ? QDir::homePath() : docs;
}
}  // namespace

DialogShareSheet::DialogShareSheet(QWidget* window, QObject* parent) : ShareSheet(parent), _window(window) {}

// Can still be null when no window is active; the dialog then has no parent.
QWidget* DialogShareSheet::window() const { return _window ? _window : QApplication::activeWindow(); }

QFuture<void> DialogShareSheet::shareText(const QString& text, const QString& subject, const QRect&) {
  // The subject " Plan " gives the name "Plan.txt" and the label "Plan". A blank subject gives
  // "text.txt" and the first 80 characters of the text as label.
  const QString name = (subject.trimmed().isEmpty() ? QStringLiteral("text") : subject.trimmed()) + ".txt";
  return present({subject.trimmed().isEmpty() ? text.left(80) : subject.trimmed(), name,
                  [text](const QString& target) { return writeFile(target, text.toUtf8()); },
                  [text] {
                    auto data = std::make_unique<QMimeData>();
                    data->setText(text);
                    return data;
                  }});
}

QFuture<void> DialogShareSheet::shareFiles(const QStringList& paths, const QString& mimeType, const QString& subject,
                                           const QRect&) {
  // With nothing to share no dialog opens, and the caller gets a future that has already finished,
  // so waiting on it does not hang.
  if (paths.isEmpty()) {
    QPromise<void> none;
    none.start();
    none.finish();
    return none.future();
  }
  const QString first = paths.first();
  const QString label = subject.isEmpty() ? QFileInfo(first).fileName() : subject;
  auto save = [paths](const QString& target) {
    // A single file is saved under exactly the chosen name.
    if (paths.size() == 1) return copyFile(paths.first(), target);
    // Several files go into the folder of the chosen name.
    const QString folder = QFileInfo(target).absolutePath();
    // For a.png and b.png with the target /x/out.png, the results are /x/a.png and /x/b.png. The
    // copy stands before `&& ok`, so one failure does not stop the files after it.
    bool ok = true;
    for (const QString& p : paths) ok = copyFile(p, folder + "/" + QFileInfo(p).fileName()) && ok;
    return ok;
  };
  auto clip = [paths, mimeType] {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(QFileInfo(p).absoluteFilePath());
    // The clipboard gets links to all the files. A single readable file also adds its content, so
    // that programs that take images or text but no files can paste it.
    data->setUrls(urls);
    if (paths.size() == 1) {
      QFile file(paths.first());
      if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        if (mimeType.startsWith(QLatin1String("image/")))
          data->setImageData(QImage::fromData(bytes));
        else if (mimeType.startsWith(QLatin1String("text/")))
          data->setText(QString::fromUtf8(bytes));
        // The untouched bytes go in as well under the given type, for programs that ask for
        // exactly that format.
        if (!mimeType.isEmpty()) data->setData(mimeType, bytes);
      }
    }
    return data;
  };
  return present({label, QFileInfo(first).fileName(), save, clip});
}

QFuture<void> DialogShareSheet::sharePdf(const QByteArray& bytes, const QString& fileName, const QRect&) {
  return present({fileName, fileName, [bytes](const QString& target) { return writeFile(target, bytes); },
                  [bytes] {
                    auto data = std::make_unique<QMimeData>();
                    data->setData(QStringLiteral("application/pdf"), bytes);
                    return data;
                  }});
}

QFuture<void> DialogShareSheet::present(Content content) {
  // QPromise cannot be copied, so it is shared; the connection below keeps it alive after this
  // method returns.
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> future = promise->future();

  auto* dialog = new QDialog(window());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(tr("Share"));
  auto* layout = new QVBoxLayout(dialog);
  auto* label = new QLabel(content.label, dialog);
  label->setWordWrap(true);
  layout->addWidget(label);
  auto* buttons = new QDialogButtonBox(dialog);
  auto* saveButton = buttons->addButton(tr("Save…"), QDialogButtonBox::AcceptRole);
  auto* copyButton = buttons->addButton(tr("Copy to clipboard"), QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Cancel);
  layout->addWidget(buttons);

  // Save, copy and cancel all close the dialog, and WA_DeleteOnClose then destroys it, so this one
  // connection finishes the promise on each path.
  connect(dialog, &QObject::destroyed, dialog, [promise] { promise->finish(); });
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  connect(copyButton, &QPushButton::clicked, dialog, [dialog, content] {
    // The clipboard takes ownership of the data, hence release().
    QApplication::clipboard()->setMimeData(content.clip().release());
    dialog->accept();
  });
  connect(saveButton, &QPushButton::clicked, dialog, [dialog, content] {
    // The file chooser opens without a nested event loop; the sheet closes with it.
    auto* chooser = new QFileDialog(dialog, tr("Save"), documentsDir() + "/" + content.saveName);
    chooser->setAcceptMode(QFileDialog::AcceptSave);
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    // Only a chosen file accepts the sheet. Cancelling the chooser leaves it open, and the user
    // can still copy or try again.
    connect(chooser, &QFileDialog::fileSelected, dialog, [dialog, content](const QString& target) {
      content.save(target);
      dialog->accept();
    });
    chooser->open();
  });
  dialog->open();
  return future;
}
