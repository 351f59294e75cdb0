#pragma once

#include <QFuture>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/models/asset.h"

// Media of notes: thumbnail addresses, the embed of an uploaded attachment, and opening
// or sharing an attachment a note links to.

// At most 3 distinct addresses: images first, then video posters.
QStringList thumbUrls(const QString& markdown);
// The Markdown that embeds the asset, with a line break before and after.
QString mediaMarkdown(const Asset& asset);
// The embed alone, by kind ("image", "video", "audio", else a preview block).
QString mediaEmbed(const QString& kind, const QString& label, const QString& url);
// The provisional source of an embed whose upload has not ended: "/attachments/pending-"
// and a number.
bool isPendingMediaPath(const QString& path);
// Whether the text holds a provisional source anywhere.
bool hasPendingMedia(const QString& markdown);
// The text without the embeds (and links) whose source is provisional, or only those of
// `path` when one is given.
QString withoutPendingMedia(const QString& markdown, const QString& path = {});
// Whether the desktop opened the address (web and mail addresses only).
QFuture<bool> openAttachmentUrl(const QString& url);
// The bounds of the download that openOrShareAttachment makes: the answer is held in memory
// until it is written out, and a server that stalls or never ends must not keep it.
struct AttachmentFetchLimits {
  int headTimeoutMs = 20000;   // until the status and headers are in
  int bodyTimeoutMs = 600000;  // then for the whole body
  qint64 maxBytes = qint64(256) << 20;
};
// Downloads the attachment and hands it to the share sheet; failing that opens its
// address. Gives none on success, else a message for the user. Never fails.
QFuture<std::optional<QString>> openOrShareAttachment(const QString& url, const QString& baseUrl,
                                                       const QString& filename, const QRect& origin,
                                                       const QString& token, const AttachmentFetchLimits& limits = {});
// The file extension of a content type (".png"), or "" for one not known.
QString extensionForContentType(const QString& contentType);
