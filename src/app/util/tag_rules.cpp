#include "app/util/tag_rules.h"

#include <QRegularExpression>

namespace {

// The blank characters of the rules, spelled out so that they do not depend on the regular
// expression engine's own idea of "\s"; letters and digits of "\w" are the ASCII ones.
#define BLANK "\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}"
#define WORD "A-Za-z0-9_"

const QRegularExpression& blankRuns() {
  static const QRegularExpression re(QStringLiteral("[" BLANK "]+"));
  return re;
}

const QRegularExpression& trailingSlashesAndDashes() {
  static const QRegularExpression re(QStringLiteral("[/-]+\\z"));
  return re;
}

const QRegularExpression& hashtag() {
  static const QRegularExpression re(QStringLiteral("(?<![#" WORD "])#(?:(?=[^#" BLANK "])[^#\\n]*[^#" BLANK
                                                    "]#|[" WORD "][" WORD "/-]*)"));
  return re;
}

const QRegularExpression& blankNote() {
  static const QRegularExpression re(QStringLiteral("^[#" BLANK "]*\\z"));
  return re;
}

const QRegularExpression& fenceOpening() {
  static const QRegularExpression re(QStringLiteral("^ {0,3}(`{3,}|~{3,})"));
  return re;
}

const QRegularExpression& inlineCode() {
  static const QRegularExpression re(QStringLiteral("(`{1,2})(?!`)[^`\\n]+?\\1(?!`)"));
  return re;
}

const QRegularExpression& fenceClosingChars() {
  static const QRegularExpression re(QStringLiteral("^[`~ ]*\\z"));
  return re;
}

QString stripTrailingSlashesAndDashes(QString text) { return text.remove(trailingSlashesAndDashes()); }

QString lineFeeds(qsizetype count) { return QString(count, u'\n'); }

QString rightTrimmed(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  return text.left(end);
}

// Code blocks and inline code spans turned into line feeds of the same length, so that
// nothing inside them reads as a hashtag.
QString maskCode(const QString& text) {
  const QStringList lines = text.split(u'\n');
  QStringList out;
  out.reserve(lines.size());
  QChar fenceChar;
  qsizetype fenceLength = 0;
  for (const QString& line : lines) {
    if (fenceChar.isNull()) {
      const auto open = fenceOpening().match(line);
      if (open.hasMatch()) {
        fenceChar = open.captured(1).at(0);
        fenceLength = open.capturedLength(1);
        out.append(lineFeeds(line.size()));
        continue;
      }
      QString masked = line;
      auto spans = inlineCode().globalMatch(line);
      while (spans.hasNext()) {
        const auto span = spans.next();
        masked.replace(span.capturedStart(), span.capturedLength(), lineFeeds(span.capturedLength()));
      }
      out.append(masked);
      continue;
    }
    out.append(lineFeeds(line.size()));
    const auto close = fenceOpening().match(line);
    if (close.hasMatch() && close.captured(1).at(0) == fenceChar && close.capturedLength(1) >= fenceLength &&
        fenceClosingChars().match(rightTrimmed(line)).hasMatch()) {
      fenceChar = QChar();
      fenceLength = 0;
    }
  }
  return out.join(u'\n');
}

// Where a link points is an address, not text: "[Install](#install)", "[x]: README.md#top",
// "<https://host/#frag>" and a bare "https://host/#frag" name an anchor, never a tag. Masked
// like code, keeping every other character where it was.
const QRegularExpression& linkAddresses() {
  static const QRegularExpression re(QStringLiteral(
      // An inline link's or image's destination and title: "](dest)", "](<dest> \"title\")".
      "\\]\\([ \\t]*(?:<[^<>\\n]*>|(?:[^\\s()]|\\([^\\s()]*\\))*)"
      "(?:[ \\t]+(?:\"[^\"\\n]*\"|'[^'\\n]*'|\\([^()\\n]*\\)))?[ \\t]*\\)"
      // A reference definition's destination.
      "|(?m:^ {0,3}\\[[^\\]\\n]+\\]:[ \\t]*\\S+)"
      // An autolink of any scheme, or of an e-mail address.
      "|<[A-Za-z][A-Za-z0-9+.-]{1,31}:[^\\s<>]*>|<[^\\s<>@]+@[^\\s<>]+>"
      // A bare web address, as the extended autolinks read it.
      "|(?:https?://|www\\.)[^\\s<]*"));
  return re;
}

QString maskLinkAddresses(QString text) {
  auto links = linkAddresses().globalMatch(text);
  while (links.hasNext()) {
    const auto link = links.next();
    text.replace(link.capturedStart(), link.capturedLength(), lineFeeds(link.capturedLength()));
  }
  return text;
}

bool containsTag(const QStringList& tags, const QString& tag) {
  for (const QString& existing : tags)
    if (sameTag(existing, tag)) return true;
  return false;
}

}  // namespace

QString normalizeTag(const QString& raw) {
  QString text = raw.trimmed();
  if (text.startsWith(u'#')) text.remove(0, 1);
  text = text.replace(blankRuns(), QStringLiteral(" ")).trimmed();
  return stripTrailingSlashesAndDashes(text).trimmed();
}

bool tagUnder(const QString& tag, const QString& path) {
  const QString t = tag.toLower();
  const QString p = path.toLower();
  return t == p || (t.size() > p.size() && t.startsWith(p) && t.at(p.size()) == u'/');
}

bool sameTag(const QString& a, const QString& b) { return a.toLower() == b.toLower(); }

QStringList addTagToList(const QStringList& tags, const QString& raw) {
  const QString tag = normalizeTag(raw);
  if (tag.isEmpty() || containsTag(tags, tag)) return tags;
  QStringList out = tags;
  out.append(tag);
  return out;
}

QStringList removeTagFromList(const QStringList& tags, const QString& path) {
  QStringList out;
  for (const QString& tag : tags)
    if (!tagUnder(tag, path)) out.append(tag);
  return out;
}

QStringList renameTagInList(const QStringList& tags, const QString& oldPath, const QString& newPath) {
  QStringList out;
  out.reserve(tags.size());
  for (const QString& tag : tags) {
    const QString renamed = tagUnder(tag, oldPath) ? newPath + tag.mid(oldPath.size()) : tag;
    if (!containsTag(out, renamed)) out.append(renamed);
  }
  return out;
}

namespace {

struct HashtagMatch {
  qsizetype start, end;
  bool closed;
  QString tag;
};

// Every hashtag of a text outside code and link addresses, where it stands in the text.
QList<HashtagMatch> hashtagMatches(const QString& markdown) {
  const QString masked = maskLinkAddresses(maskCode(markdown));
  QList<HashtagMatch> out;
  auto matches = hashtag().globalMatch(masked);
  while (matches.hasNext()) {
    const auto match = matches.next();
    QString tag = match.captured(0);
    const bool closed = tag.size() > 1 && tag.endsWith(u'#');
    tag.remove(0, 1);
    if (tag.endsWith(u'#')) tag.chop(1);
    tag = stripTrailingSlashesAndDashes(tag.trimmed());
    out.append({match.capturedStart(), match.capturedEnd(), closed, tag});
  }
  return out;
}

const QRegularExpression& openHashtagText() {
  static const QRegularExpression re(QStringLiteral("\\A[" WORD "][" WORD "/-]*(?<![/-])\\z"));
  return re;
}

}  // namespace

QStringList extractCommittedHashtags(const QString& markdown, bool settled) {
  QStringList out;
  for (const HashtagMatch& match : hashtagMatches(markdown)) {
    if (!settled && !match.closed && match.end == markdown.size()) continue;
    if (!match.tag.isEmpty() && !containsTag(out, match.tag)) out.append(match.tag);
  }
  return out;
}

QString renameHashtagsInMarkdown(const QString& markdown, const QString& oldPath, const QString& newPath) {
  QString out = markdown;
  const QList<HashtagMatch> matches = hashtagMatches(markdown);
  // From the last match back, so that the earlier positions stay where they were.
  for (auto it = matches.crbegin(); it != matches.crend(); ++it) {
    if (it->tag.isEmpty() || !tagUnder(it->tag, oldPath)) continue;
    const QString renamed = newPath + it->tag.mid(oldPath.size());
    // A name the open form cannot hold is written in the closed form; one that neither
    // form holds stays as it was.
    if (renamed.contains(u'#') || renamed.contains(u'\n')) continue;
    if (it->closed || openHashtagText().match(newPath).hasMatch())
      out.replace(it->start + 1, oldPath.size(), newPath);
    else
      out.replace(it->start, it->end - it->start, u'#' + renamed + u'#');
  }
  return out;
}

bool isBlankNote(const QString& text) { return blankNote().match(text).hasMatch(); }
