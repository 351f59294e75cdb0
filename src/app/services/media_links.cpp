/*
 * Handles media in note text and the attachments behind it. The text functions keep no state
 * between calls: they pick thumbnails, write the embed for each kind of media, and find or remove
 * embeds whose path is still pending. The removal pattern mirrors the shapes that the embed
 * function writes, so the two must change together. Opening an attachment downloads it and hands
 * the file to the share sheet; the URL launcher is tried only when that fails.
 */
#include "app/services/media_links.h"

#include <QPromise>
#include <QRegularExpression>
#include <QUrl>
#include <memory>

#include "app/api/http_request.h"
#include "app/util/private_files.h"
#include "platform/ready_futures.h"
#include "platform/share_sheet.h"
#include "platform/stand_ins.h"
#include "platform/url_launcher.h"

namespace {
constexpr int kMaxThumbs = 3;

bool openUrl(const QString& text) {
  const QUrl url(text);
  if (!url.isValid() || url.isEmpty()) return false;
  return StandIns::urlLauncher().open(url);
}
}  // namespace

QStringList thumbUrls(const QString& markdown) {
  // The address must be followed directly by the closing bracket, so an image with a title after
  // its address is not matched.
  static const QRegularExpression image(QStringLiteral(R"(!\[[^\]]*\]\(([^)\s]+)\))"));
  static const QRegularExpression video(QStringLiteral(R"(<video[^>]+src=["']([^"']+)["'])"));
  QStringList out;
  auto add = [&out](const QString& url) {
    // Repeated addresses take no second place, and anything past the third is dropped.
    if (!url.isEmpty() && out.size() < kMaxThumbs && !out.contains(url)) out << url;
  };
  // Images go first wherever they stand in the text; videos only fill the places left.
  for (auto it = image.globalMatch(markdown); it.hasNext();) add(it.next().captured(1));
  for (auto it = video.globalMatch(markdown); it.hasNext();) {
    QString src = it.next().captured(1);
    // The query or fragment has to go before the suffix is added: "/v/1.mp4?x=2" becomes
    // "/v/1.mp4/poster".
    const qsizetype cut = src.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0) src.truncate(cut);
    add(src + QStringLiteral("/poster"));
  }
  return out;
}

QString mediaEmbed(const QString& kind, const QString& label, const QString& url) {
  const QChar quote(u'"');
  if (kind == QLatin1String("image")) return QStringLiteral("![") + label + QStringLiteral("](") + url + u')';
  if (kind == QLatin1String("video"))
    return QStringLiteral("<video src=") + quote + url + quote + QStringLiteral(" controls></video>");
  if (kind == QLatin1String("audio"))
    return QStringLiteral("<audio src=") + quote + url + quote + QStringLiteral(" controls></audio>");
  // Every other kind becomes a fenced preview block around a plain link.
  return QStringLiteral("```preview\n[") + label + QStringLiteral("](") + url + QStringLiteral(")\n```");
}

QString mediaMarkdown(const Asset& asset) {
  const QString label = asset.filename.isEmpty() ? asset.kind : asset.filename;
  return u'\n' + mediaEmbed(asset.kind, label, asset.url) + u'\n';
}

namespace {
const QString kPendingPrefix = QStringLiteral("/attachments/pending-");
}  // namespace

bool isPendingMediaPath(const QString& path) {
  // The pattern ends in \z because $ would also accept a line break after the digits.
  static const QRegularExpression re(QStringLiteral("^/attachments/pending-[0-9]+\\z"));
  return re.match(path).hasMatch();
}

// A cheap check for the prefix alone, broader than the full path pattern; it spares text without
// it the regular expressions below.
bool hasPendingMedia(const QString& markdown) { return markdown.contains(kPendingPrefix); }

QString withoutPendingMedia(const QString& markdown, const QString& path) {
  if (!hasPendingMedia(markdown)) return markdown;
  // A preview block, a video or audio element, an image, then any link left; each with
  // the line breaks before it, so that the text around closes up as it was.
  static const QString pattern = QStringLiteral(
      R"(\n*(?:`{3,}preview[^\n]*\n[^\n]*\(SRC\)[^\n]*\n`{3,}|)"
      R"(<(video|audio)\b[^>]*\bsrc=["']SRC["'][^>]*>\s*</\1>|)"
      R"(!?\[(?:[^\]\\\n]|\\.)*\]\(SRC\)))");
  static const QRegularExpression any(QString(pattern).replace(QStringLiteral("SRC"), QStringLiteral("/attachments/pending-[0-9]+")));
  QString out = markdown;
  // An empty path removes all pending embeds. The line breaks before an embed go and the one after
  // it stays, so "a\n![x](/attachments/pending-7)\nb" becomes "a\nb".
  if (path.isEmpty()) return out.remove(any);
  // The path is escaped to match literally, and the pattern wants a bracket or quote right after
  // it, so removing pending-1 leaves pending-12 alone.
  return out.remove(QRegularExpression(QString(pattern).replace(QStringLiteral("SRC"), QRegularExpression::escape(path))));
}

QFuture<bool> openAttachmentUrl(const QString& url) { return ReadyFutures::value(openUrl(url)); }

QString extensionForContentType(const QString& contentType) {
  static const QHash<QString, QString> table = {
      {"image/png", ".png"},
      {"image/jpeg", ".jpg"},
      {"image/gif", ".gif"},
      {"image/webp", ".webp"},
      {"image/heic", ".heic"},
      {"application/pdf", ".pdf"},
      {"text/plain", ".txt"},
      {"text/markdown", ".md"},
      {"application/zip", ".zip"},
      {"video/mp4", ".mp4"},
      {"audio/mpeg", ".mp3"},
      {"application/msword", ".doc"},
      {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", ".docx"},
  };
  // The match is exact, and an unlisted type gives an empty text, so the caller can append the
  // result without a check.
  return table.value(contentType);
}

QFuture<std::optional<QString>> openOrShareAttachment(const QString& url, const QString& baseUrl,
                                                       const QString& filename, const QRect& origin,
                                                       const QString& token, const AttachmentFetchLimits& limits) {
  using Result = std::optional<QString>;
  QString link = url.trimmed();
  if (link.isEmpty()) return ReadyFutures::value(Result(QStringLiteral("Empty attachment link")));
  // A link that does not start with "http" is a path on the server: base "B/" and link "a/1" give
  // "B/a/1", with exactly one slash between them.
  const bool outside = link.startsWith(QLatin1String("http"));
  if (!outside && !link.startsWith(u'/')) link.prepend(u'/');
  QString base = baseUrl;
  while (base.endsWith(u'/')) base.chop(1);
  const QString full = outside ? link : base + link;

  HttpRequest::Spec spec;
  spec.url = QUrl(full);
  spec.headTimeoutMs = limits.headTimeoutMs;
  spec.bodyTimeoutMs = limits.bodyTimeoutMs;
  spec.maxBodyBytes = limits.maxBytes;
  // The token goes only with links joined to `baseUrl`; an absolute link gets no Authorization
  // header, even if it names the same server.
  if (!outside && !token.isEmpty()) spec.headers.append({"Authorization", "Bearer " + token.toUtf8()});

  // Shares the download; gives the reason when it could not.
  auto shareDownload = [full, filename, origin](const HttpRequest::Response& r) -> QFuture<Result> {
    // An empty body counts as a failure too, reported as "server 200".
    if (r.status != 200 || r.body.isEmpty()) return ReadyFutures::value(Result(QStringLiteral("server %1").arg(r.status)));
    // Drops parameters: "text/plain; charset=utf-8" becomes "text/plain", the form the extension
    // table needs.
    QString type = QString::fromUtf8(r.header("content-type")).section(u';', 0, 0).trimmed();
    if (type.isEmpty()) type = QStringLiteral("application/octet-stream");
    QString name = !filename.isEmpty() ? filename : QUrl(full).path().section(u'/', -1);
    // A given filename may contain slashes as well; only its last part is used, and names that
    // cannot be a file are replaced below.
    name = name.section(u'/', -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name = QStringLiteral("attachment");
    // "report" sent as application/pdf becomes "report.pdf"; a name with a dot keeps its ending.
    if (!name.contains(u'.')) name += extensionForContentType(type);
    const PrivateFiles::Written written = PrivateFiles::writeHandOff(name, r.body);
    if (written.path.isEmpty()) return ReadyFutures::value(Result(written.error));
    const QString path = written.path;
    ShareSheet* sheet = StandIns::shareSheet();
    if (!sheet) return ReadyFutures::value(Result(QStringLiteral("no share sheet")));
    auto shared = std::make_shared<QPromise<Result>>();
    shared->start();
    // The future finishes only when the sheet reports back; no error means the file was shared.
    sheet->shareFile(path, type, std::nullopt, origin, [shared](std::optional<QString> error) {
      shared->addResult(error);
      shared->finish();
    });
    return shared->future();
  };
  auto reasonOf = [](const std::exception& e) { return Result(QString::fromUtf8(e.what())); };

  // An empty result stands for success along the whole chain, and a text is the reason for
  // failure. The handler for std::exception comes before the one without an argument, which would
  // otherwise take every failure and lose its message.
  return HttpRequest::send(spec)
      .then(shareDownload)
      .unwrap()
      .onCanceled([] { return Result(QStringLiteral("download cancelled")); })
      .onFailed(reasonOf)
      .onFailed([] { return Result(QStringLiteral("download failed")); })
      .then([full](const Result& reason) -> Result {
        if (!reason) return std::nullopt;
        // The reason reaches the user only if the launcher fails as well, for example "Could not
        // open the attachment (server 404)".
        if (openUrl(full)) return std::nullopt;
        return QStringLiteral("Could not open the attachment (") + *reason + u')';
      });
}
