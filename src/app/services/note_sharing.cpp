/*
 * Prepares what is to be shared and passes it on to the share sheet along with the caller's
 * callback. A PDF takes the longest way: a job loads the reader page, runs renderDoc() in it,
 * polls a ready flag and prints, and if that or sharing its result fails, the native layout is
 * used. Markdown and PNG are written to a hand-off file first, while plain text goes straight to
 * the sheet. The steps of the job are asynchronous, so their callbacks hold guarded pointers.
 */
#include "app/services/note_sharing.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include "app/services/note_pdf_layout.h"
#include "app/util/assets.h"
#include "app/util/js_literal.h"
#include "app/util/private_files.h"
#include "platform/share_sheet.h"

namespace {

// The reading page's web view size, in logical pixels.
const QSize kViewSize(820, 1160);

// One PDF render on the reading page: owns its view until the result is there or the
// time is up, then disposes of the view and answers once.
class PdfRenderJob : public QObject {
 public:
  using Finished = std::function<void(std::optional<QByteArray>)>;

  PdfRenderJob(std::unique_ptr<HeadlessWebView> view, const NoteSharing::Options& options, QString script,
               Finished finished, QObject* parent)
      : QObject(parent), _view(std::move(view)), _options(options), _script(std::move(script)),
        _finished(std::move(finished)) {}

  void start(const QUrl& url) {
    // One limit over loading, script, polling and printing together. With the job as context the
    // timer cannot fire once the job is deleted.
    QTimer::singleShot(_options.limitMs, this, [this] { finish(std::nullopt); });
    QPointer<PdfRenderJob> self(this);
    _view->load(url, [self](bool ok) {
      // The guarded pointer covers a job already deleted; _done covers the time between finish()
      // and the deferred deletion, when the job exists but its view is gone.
      if (!self || self->_done) return;
      if (!ok) return self->finish(std::nullopt);
      self->render();
    });
  }

 private:
  void render() {
    QPointer<PdfRenderJob> self(this);
    // A script that throws comes back as an invalid value.
    _view->runScript(QStringLiteral("(() => { %1; return true; })()").arg(_script), [self](const QVariant& value) {
      if (!self || self->_done) return;
      // The "return true" of the wrapper gives a script that ran through a valid value, whatever
      // renderDoc() returns.
      if (!value.isValid()) return self->finish(std::nullopt);
      self->poll(1);
    });
  }

  // Counts from 1. Running out of checks is no failure: the page is then printed as it is. By
  // default 120 checks have 119 pauses of 80 ms between them, 9.52 s, which together with the
  // other steps must fit into the limit of 15 s.
  void poll(int check) {
    QPointer<PdfRenderJob> self(this);
    _view->runScript(QStringLiteral("window.__renderReady === true"), [self, check](const QVariant& ready) {
      if (!self || self->_done) return;
      if (ready.toBool() || check >= self->_options.polls) return self->print();
      QTimer::singleShot(self->_options.pollIntervalMs, self, [self, check] {
        if (!self->_done) self->poll(check + 1);
      });
    });
  }

  void print() {
    QPointer<PdfRenderJob> self(this);
    _view->printToPdf([self](const QByteArray& pdf) {
      if (!self || self->_done) return;
      // An empty result is passed on as it is; shareNotePdf() treats it like none.
      self->finish(pdf);
    });
  }

  // Reached by the time limit as well as by the steps, so only the first call counts.
  void finish(std::optional<QByteArray> result) {
    if (_done) return;
    _done = true;
    _view.reset();
    // Moved out, and the deletion queued, before the call, so no member is used once the caller's
    // code has run. The deletion is deferred because this runs within the job's own callbacks.
    Finished finished = std::move(_finished);
    deleteLater();
    finished(std::move(result));
  }

  std::unique_ptr<HeadlessWebView> _view;
  NoteSharing::Options _options;
  QString _script;
  Finished _finished;
  bool _done = false;
};

}  // namespace

NoteSharing::NoteSharing(ShareSheet& sheet, HeadlessWebViewFactory viewFactory, QObject* parent)
    : NoteSharing(sheet, std::move(viewFactory), Options{}, parent) {}

NoteSharing::NoteSharing(ShareSheet& sheet, HeadlessWebViewFactory viewFactory, Options options, QObject* parent)
    : QObject(parent), _sheet(sheet), _viewFactory(std::move(viewFactory)), _options(std::move(options)) {
  if (_options.readerUrl.isEmpty()) _options.readerUrl = Assets::url(QStringLiteral("editor/reader.html"));
}

QString NoteSharing::safeFileName(const QString& text) {
  static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9 _-]"));
  QString name = text.trimmed();
  if (name.isEmpty()) name = QStringLiteral("note");
  // "Q3: plan/draft" becomes "Q3 plandraft" here and "Q3-plandraft" with the next step.
  name.remove(unsafe);
  name.replace(QLatin1Char(' '), QLatin1Char('-'));
  // A title of only unsafe characters would leave a hidden, nameless ".md".
  return name.isEmpty() ? QStringLiteral("note") : name;
}

void NoteSharing::renderNotePdfViaWebView(const QString& baseUrl, const QString& docJson, const QString& markdown,
                                          std::function<void(std::optional<QByteArray>)> done) {
  std::unique_ptr<HeadlessWebView> view = _viewFactory ? _viewFactory(kViewSize) : nullptr;
  if (!view) {
    // A view that cannot start: answered from the event loop like every other outcome.
    QTimer::singleShot(0, this, [done] { done(std::nullopt); });
    return;
  }
  // The texts become part of script source, hence the literals. renderDoc() takes the Markdown
  // first, unlike this method.
  const QString script = QStringLiteral("renderDoc(") + jsStringLiteral(markdown) + QStringLiteral(", ") +
                         jsStringLiteral(baseUrl) + QStringLiteral(", ") + jsStringLiteral(docJson) +
                         QStringLiteral(")");
  // Deletes itself in finish(). As a child it also goes when this object does, and done is then
  // not called.
  auto* job = new PdfRenderJob(std::move(view), _options, script, std::move(done), this);
  job->start(_options.readerUrl);
}

void NoteSharing::shareNotePdf(const QString& baseUrl, const QString& docJson, const QString& markdown,
                               const QRect& origin, const QString& title, Done done) {
  const QString trimmed = title.trimmed();
  const QString fileName = (trimmed.isEmpty() ? QStringLiteral("note") : trimmed) + QStringLiteral(".pdf");
  QPointer<NoteSharing> self(this);
  renderNotePdfViaWebView(baseUrl, docJson, markdown, [=](std::optional<QByteArray> pdf) {
    if (!self) return;
    if (!pdf || pdf->isEmpty()) return self->shareFallbackPdf(markdown, title, fileName, origin, done);
    // An error from this first attempt is not reported: the fallback is tried and its outcome is
    // what done receives.
    self->_sheet.sharePdf(*pdf, fileName, origin, [=](std::optional<QString> error) {
      if (!error) return done(std::nullopt);
      if (self) self->shareFallbackPdf(markdown, title, fileName, origin, done);
    });
  });
}

void NoteSharing::shareFallbackPdf(const QString& markdown, const QString& title, const QString& fileName,
                                   const QRect& origin, Done done) {
  QString error;
  const auto pdf = buildNotePdf(markdown, title, &error);
  if (!pdf) return done(error);
  _sheet.sharePdf(*pdf, fileName, origin, std::move(done));
}

void NoteSharing::shareText(const QString& text, const QRect& origin, const QString& subject, Done done) {
  _sheet.shareText(text, subject, origin, std::move(done));
}

void NoteSharing::shareMarkdownFile(const QString& markdown, const QRect& origin, const QString& title, Done done) {
  writeAndShare(safeFileName(title) + QStringLiteral(".md"), markdown.toUtf8(), QStringLiteral("text/markdown"), title,
                origin, std::move(done));
}

void NoteSharing::sharePngBytes(const QByteArray& bytes, const QString& name, const QRect& origin, Done done) {
  QString base = name;
  // Has to go before safeFileName() drops the dot: "Plan.png" would otherwise end as
  // "Planpng.png".
  if (base.endsWith(QStringLiteral(".png"))) base.chop(4);
  writeAndShare(safeFileName(base) + QStringLiteral(".png"), bytes, QStringLiteral("image/png"), std::nullopt, origin,
                std::move(done));
}

void NoteSharing::writeAndShare(const QString& fileName, const QByteArray& bytes, const QString& mimeType,
                                const std::optional<QString>& subject, const QRect& origin, Done done) {
  const PrivateFiles::Written written = PrivateFiles::writeHandOff(fileName, bytes);
  // An empty path means that the file was not written, and the sheet is not opened.
  if (written.path.isEmpty()) return done(written.error);
  const QString& path = written.path;
  _sheet.shareFile(path, mimeType, subject, origin, std::move(done));
}
