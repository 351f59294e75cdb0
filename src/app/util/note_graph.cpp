/*
 * Builds the graph a page draws from a list of notes, writes it as JSON, and spreads search hits
 * over it. Both builders first reduce the notes to one per id, then collect edges through a set of
 * unordered pair keys, and last make the nodes, whose sizes depend on the counts gathered before.
 * Tag hubs share the id space of notes and are told apart by their "tag:" prefix, which the hit
 * expansion relies on. A note's tags pass through one normalising function, so groups, hubs and
 * tag lookups agree on spelling.
 */
#include "app/util/note_graph.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "app/models/note_sort.h"
#include "app/util/count_texts.h"
#include "app/util/note_preview.h"
#include "app/util/tag_paths.h"
#include "app/util/tag_rules.h"

namespace {


std::string graphJsonText(const QString& text) { return text.toStdString(); }

// The notes by id in visiting order; a later note with a known id takes the earlier's place.
QList<const Note*> indexNotes(const QList<Note>& notes) {
  // The pointers refer into the caller's list, which must stay alive and unchanged while they are
  // used.
  QList<const Note*> order;
  QHash<QString, qsizetype> at;
  order.reserve(notes.size());
  at.reserve(notes.size());
  for (const Note& note : notes) {
    if (note.id.isEmpty()) continue;
    const auto found = at.constFind(note.id);
    if (found != at.constEnd()) {
      order[*found] = &note;
    } else {
      at.insert(note.id, order.size());
      order.append(&note);
    }
  }
  return order;
}

// The smaller id goes first, so (b, a) and (a, b) both give "a|b" and an edge is found whichever
// way it runs.
QString pairKey(const QString& a, const QString& b) {
  return a < b ? a + QLatin1Char('|') + b : b + QLatin1Char('|') + a;
}

// markdownSnippet of the body after its title, at most 90 long. Only the body's first
// lines are read while they give a full snippet (a code fence open at the cut is read to
// its end): a long body costs no more than a short one.
QString graphSnippet(const QString& body) {
  constexpr int kMaxLength = 90;
  constexpr qsizetype kHead = 200;
  // Where bodyAfterTitle's text starts: after the first line that is not blank.
  qsizetype start = -1;
  for (qsizetype from = 0; from <= body.size();) {
    qsizetype end = body.indexOf(QLatin1Char('\n'), from);
    if (end < 0) end = body.size();
    if (!QStringView(body).mid(from, end - from).trimmed().isEmpty()) {
      start = end + 1;
      break;
    }
    from = end + 1;
  }
  // A title line without a newline after it sets start one past the size, so a body that is only a
  // title gives no snippet.
  if (start < 0 || start > body.size()) return QString();
  if (body.size() - start > kHead * 2) {
    // The cut falls on a newline at least 200 characters in, so it doesn't split a line.
    const qsizetype cut = body.indexOf(QLatin1Char('\n'), start + kHead);
    if (cut > 0) {
      qsizetype headEnd = cut;
      // An odd number of fence marks means the cut lies inside a code block. The head then runs to
      // the closing mark, or is given up with -1 when there is none.
      if (QStringView(body).mid(start, cut - start).count(QStringLiteral("```")) % 2 == 1) {
        const qsizetype close = body.indexOf(QStringLiteral("```"), cut);
        headEnd = close < 0 ? -1 : close + 3;
      }
      if (headEnd > 0) {
        const QString snippet = markdownSnippet(body.mid(start, headEnd - start), kMaxLength);
        // The ellipsis is taken as the sign that the head filled the limit. Without it the head
        // may have given too little text, and the whole body is read below.
        if (snippet.endsWith(QChar(0x2026))) return snippet;
      }
    }
  }
  return markdownSnippet(body.mid(start), kMaxLength);
}

NoteGraphNode noteNode(const Note& note, double val) {
  NoteGraphNode node;
  node.id = note.id;
  node.title = note.title.trimmed();
  if (node.title.isEmpty()) node.title = QStringLiteral("Untitled");
  node.group = noteGraphGroup(note.tags);
  node.snippet = graphSnippet(note.body.value_or(QString()));
  node.val = val;
  node.pinned = note.pinned;
  node.task = note.status && !note.status->isEmpty();
  node.kind = QStringLiteral("note");
  node.depth = 0;
  return node;
}

void sortById(QList<NoteGraphNode>& nodes) {
  std::sort(nodes.begin(), nodes.end(), [](const NoteGraphNode& a, const NoteGraphNode& b) { return a.id < b.id; });
}

// The parent of a path whose last "/" is not its first character; none otherwise.
std::optional<QString> tagParentPath(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  // "a/b/c" gives "a/b". A slash at index 0 would leave an empty parent, so "/a" has none, and
  // loops that climb by this function end there.
  if (slash < 1) return std::nullopt;
  return path.left(slash);
}

QString firstSegment(const QString& path) {
  const qsizetype slash = path.indexOf(QLatin1Char('/'));
  return slash < 0 ? path : path.left(slash);
}

QString hubLabel(const QString& path, int sameLeafCount) {
  const QString leaf = tagLeaf(path);
  const std::optional<QString> parent = tagParentPath(path);
  if (sameLeafCount >= 2 && parent) return QLatin1Char('#') + leaf + QStringLiteral(" · ") + tagLeaf(*parent);
  return QLatin1Char('#') + leaf;
}

// JSON text written straight into UTF-16, the form the page's script is sent in. A lone
// surrogate becomes "?", as the UTF-8 form of the text had it.
void appendJsonText(QString& out, QStringView text) {
  out += u'"';
  // Marks the first unit not yet copied. Units that need no change stay in the run and are copied
  // together at the next escape or at the end.
  qsizetype from = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c >= 0x20 && c != u'"' && c != u'\\' && !QChar::isSurrogate(c)) continue;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      // Steps over the low half as well, leaving the valid pair in the run.
      ++i;
      continue;
    }
    out += text.mid(from, i - from);
    from = i + 1;
    switch (c) {
      case u'"': out += u"\\\""; break;
      case u'\\': out += u"\\\\"; break;
      case u'\n': out += u"\\n"; break;
      case u'\r': out += u"\\r"; break;
      case u'\t': out += u"\\t"; break;
      default:
        if (QChar::isSurrogate(c)) {
          out += u'?';
        } else {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
          out += QLatin1StringView(escaped);
        }
    }
  }
  out += text.mid(from);
  out += u'"';
}

void appendJsonNumber(QString& out, double value) {
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  if (error != std::errc()) {
    out += u"0.0";
    return;
  }
  const std::string_view text(digits, size_t(end - digits));
  out += QLatin1StringView(text.data(), qsizetype(text.size()));
  // A whole number keeps its fraction, as the page's JSON has always had it.
  if (text.find_first_of(".eE") == std::string_view::npos && text != "inf" && text != "nan") out += u".0";
}

}  // namespace

QString noteGraphKindName(NoteGraphKind kind) {
  return kind == NoteGraphKind::tags ? QStringLiteral("tags") : QStringLiteral("links");
}

NoteGraphKind noteGraphKindFromName(const QString& name) {
  return name == QLatin1String("tags") ? NoteGraphKind::tags : NoteGraphKind::links;
}

nlohmann::ordered_json NoteGraphNode::toJson() const {
  // Key order matters here: toJsonString writes the same keys in the same order by hand, so a
  // field added here must be added there too.
  nlohmann::ordered_json json{{"id", graphJsonText(id)},       {"title", graphJsonText(title)}, {"group", graphJsonText(group)},
                              {"snippet", graphJsonText(snippet)}, {"val", val},       {"pinned", pinned},
                              {"task", task},          {"kind", graphJsonText(kind)},   {"depth", depth}};
  if (tag) json["tag"] = graphJsonText(*tag);
  if (label) json["label"] = graphJsonText(*label);
  return json;
}

nlohmann::ordered_json NoteGraphLink::toJson() const {
  nlohmann::ordered_json json{{"source", graphJsonText(source)}, {"target", graphJsonText(target)}};
  if (taxonomy) json["taxonomy"] = true;
  return json;
}

const NoteGraph& NoteGraph::empty() {
  // Built once on first use and shared, so the returned reference stays valid for the program's
  // run.
  static const NoteGraph graph;
  return graph;
}

nlohmann::ordered_json NoteGraph::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["kind"] = graphJsonText(noteGraphKindName(kind));
  // ordered_json keeps its members in a vector, so adding "links" may move "nodes" and leave
  // nodeList dangling. The nodes are therefore filled in before "links" is created.
  nlohmann::ordered_json& nodeList = json["nodes"] = nlohmann::ordered_json::array();
  for (const NoteGraphNode& node : nodes) nodeList.push_back(node.toJson());
  nlohmann::ordered_json& linkList = json["links"] = nlohmann::ordered_json::array();
  for (const NoteGraphLink& link : links) linkList.push_back(link.toJson());
  return json;
}

QByteArray NoteGraph::toJsonText() const { return toJsonString().toUtf8(); }

QString NoteGraph::toJsonString() const {
  QString out;
  out.reserve(qsizetype(nodes.size()) * 200 + qsizetype(links.size()) * 60 + 64);
  out += u"{\"kind\":";
  appendJsonText(out, noteGraphKindName(kind));
  out += u",\"nodes\":[";
  for (qsizetype i = 0; i < nodes.size(); ++i) {
    const NoteGraphNode& n = nodes[i];
    if (i) out += u',';
    out += u"{\"id\":";
    appendJsonText(out, n.id);
    out += u",\"title\":";
    appendJsonText(out, n.title);
    out += u",\"group\":";
    appendJsonText(out, n.group);
    out += u",\"snippet\":";
    appendJsonText(out, n.snippet);
    out += u",\"val\":";
    appendJsonNumber(out, n.val);
    out += n.pinned ? u",\"pinned\":true" : u",\"pinned\":false";
    out += n.task ? u",\"task\":true" : u",\"task\":false";
    out += u",\"kind\":";
    appendJsonText(out, n.kind);
    out += u",\"depth\":";
    out += QString::number(n.depth);
    if (n.tag) {
      out += u",\"tag\":";
      appendJsonText(out, *n.tag);
    }
    if (n.label) {
      out += u",\"label\":";
      appendJsonText(out, *n.label);
    }
    out += u'}';
  }
  out += u"],\"links\":[";
  for (qsizetype i = 0; i < links.size(); ++i) {
    if (i) out += u',';
    out += u"{\"source\":";
    appendJsonText(out, links[i].source);
    out += u",\"target\":";
    appendJsonText(out, links[i].target);
    if (links[i].taxonomy) out += u",\"taxonomy\":true";
    out += u'}';
  }
  out += u"]}";
  return out;
}

NoteGraph buildGraph(NoteGraphKind kind, const QList<Note>& notes) {
  return kind == NoteGraphKind::tags ? buildTagGraph(notes) : buildNoteGraph(notes);
}

NoteGraph buildNoteGraph(const QList<Note>& notes) {
  const QList<const Note*> indexed = indexNotes(notes);
  QHash<QString, int> degree;
  degree.reserve(indexed.size());
  // Seeding with zero makes the hash double as the set of known ids: a link to an id missing from
  // it is dropped below, so no edge points at a node that isn't there.
  for (const Note* note : indexed) degree.insert(note->id, 0);

  NoteGraph graph;
  QSet<QString> pairs;
  for (const Note* note : indexed) {
    if (!note->body || note->body->isEmpty()) continue;
    for (const QString& target : noteLinkIds(*note->body)) {
      if (target == note->id) continue;
      const auto linked = degree.find(target);
      if (linked == degree.end()) continue;
      const QString key = pairKey(note->id, target);
      // Notes that link to each other share one edge, which runs from the note visited first and
      // counts once for each end.
      if (pairs.contains(key)) continue;
      pairs.insert(key);
      graph.links.append({note->id, target, false});
      ++*linked;
      ++degree[note->id];
    }
  }
  graph.nodes.reserve(indexed.size());
  // The size grows with the root of the degree: no links give 1, four give 3.
  for (const Note* note : indexed) graph.nodes.append(noteNode(*note, 1 + std::sqrt(double(degree.value(note->id)))));
  sortById(graph.nodes);
  graph.kind = NoteGraphKind::links;
  return graph;
}

NoteGraph buildTagGraph(const QList<Note>& notes) {
  const QList<const Note*> indexed = indexNotes(notes);
  // filed[i] holds the tags of indexed[i]; the two lists must stay in step.
  QList<QStringList> filed;
  filed.reserve(indexed.size());
  QStringList allTags;
  QHash<QString, QSet<QString>> notesAt;
  for (const Note* note : indexed) {
    filed.append(filingTags(note->tags));
    for (const QString& tag : filed.last()) {
      // Climbs from the tag to its top: "a/b/c" enters the note at "a/b/c", "a/b" and "a", so a
      // parent gets a hub even if no note names it.
      std::optional<QString> path = tag;
      while (path) {
        auto found = notesAt.find(*path);
        if (found == notesAt.end()) {
          allTags.append(*path);
          found = notesAt.insert(*path, {});
        }
        // A set counts a note once at "a" even when it is filed under both "a/b" and "a/c".
        found->insert(note->id);
        path = tagParentPath(*path);
      }
    }
  }

  NoteGraph graph;
  QSet<QString> pairs;
  const auto addEdge = [&](const QString& source, const QString& target, bool taxonomy) {
    if (source == target) return;
    const QString key = pairKey(source, target);
    if (pairs.contains(key)) return;
    pairs.insert(key);
    graph.links.append({source, target, taxonomy});
  };
  for (qsizetype i = 0; i < indexed.size(); ++i) {
    // A note is joined only to the hubs of its own tags; their ancestors are reached through the
    // hub-to-hub edges.
    for (const QString& tag : filed[i]) addEdge(indexed[i]->id, tagHubId(tag), false);
  }
  for (const QString& path : allTags) {
    // Every parent is itself in allTags from the climb above, so this edge has a hub at both ends.
    if (const std::optional<QString> parent = tagParentPath(path)) addEdge(tagHubId(path), tagHubId(*parent), true);
  }

  QHash<QString, int> leafCount;
  // Counted over hubs, ancestors included, since these are the labels that can clash.
  for (const QString& path : allTags) ++leafCount[tagLeaf(path)];
  graph.nodes.reserve(indexed.size() + allTags.size());
  for (qsizetype i = 0; i < indexed.size(); ++i)
    graph.nodes.append(noteNode(*indexed[i], 1 + 0.4 * std::sqrt(double(filed[i].size()))));
  for (const QString& path : allTags) {
    const qsizetype n = notesAt.value(path).size();
    NoteGraphNode hub;
    hub.id = tagHubId(path);
    hub.title = QLatin1Char('#') + path;
    hub.group = firstSegment(path);
    hub.snippet = CountTexts::plural(n, QStringLiteral("note"));
    hub.depth = tagDepth(path);
    // A top-level hub over four notes gets 2 + 2.6 + 0.5 = 5.1.
    hub.val = std::sqrt(double(std::max<qsizetype>(n, 1))) + 2.6 + (hub.depth == 0 ? 0.5 : 0.0);
    hub.kind = QStringLiteral("tag");
    hub.tag = path;
    hub.label = hubLabel(path, leafCount.value(tagLeaf(path)));
    graph.nodes.append(hub);
  }
  sortById(graph.nodes);
  graph.kind = NoteGraphKind::tags;
  return graph;
}

QStringList filingTags(const QStringList& tags) {
  QStringList out;
  for (const QString& raw : tags) {
    // Trimming and lower-casing come before the duplicate test, so "Work" and " work " are kept
    // once.
    const QString tag = raw.trimmed().toLower();
    if (tag.isEmpty() || tag.contains(QLatin1Char(':')) || out.contains(tag)) continue;
    out.append(tag);
  }
  return out;
}

QStringList noteLinkIds(const QString& body) {
  // The same as matching "corvel://note/([A-Za-z0-9]+)", without a match object per link: bodies
  // of a whole library pass through here on every rebuild.
  const QStringView scheme = kNoteLinkScheme;
  const auto idChar = [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
  };
  QStringList ids;
  QSet<QString> seen;
  for (qsizetype at = body.indexOf(scheme); at >= 0; at = body.indexOf(scheme, at)) {
    // Moving past the scheme first guarantees progress: when no id character follows, the next
    // search starts after this match and doesn't find it again.
    at += scheme.size();
    qsizetype end = at;
    while (end < body.size() && idChar(body.at(end))) ++end;
    if (end == at) continue;
    const QString id = body.mid(at, end - at);
    at = end;
    if (seen.contains(id)) continue;
    seen.insert(id);
    ids.append(id);
  }
  return ids;
}

QString noteGraphGroup(const QStringList& tags) {
  const QStringList filed = filingTags(tags);
  return filed.isEmpty() ? QStringLiteral("untagged") : firstSegment(filed.first());
}

QString tagHubId(const QString& path) { return QStringLiteral("tag:") + path; }

bool isTagHubId(const QString& id) { return id.startsWith(QLatin1String("tag:")); }

std::optional<QString> tagPathFromHubId(const QString& id) {
  if (!isTagHubId(id)) return std::nullopt;
  // 4 is the length of "tag:", so this undoes tagHubId and must change with it.
  return id.mid(4);
}

int tagDepth(const QString& path) { return int(path.count(QLatin1Char('/'))); }

QString tagHubDisplayLabel(const QString& path, const QStringList& allTags) {
  const QString leaf = tagLeaf(path);
  int same = 0;
  for (const QString& other : allTags) same += tagLeaf(other) == leaf ? 1 : 0;
  if (!allTags.contains(path)) ++same;  // the path itself counts
  return hubLabel(path, same);
}

QList<Note> notesUnderTag(const QString& path, const QList<Note>& notes) {
  QList<Note> under;
  for (const Note& note : notes) {
    const QStringList filed = filingTags(note.tags);
    if (std::any_of(filed.begin(), filed.end(), [&](const QString& tag) { return tagUnder(tag, path); }))
      under.append(note);
  }
  const NoteSort byUpdate{SortField::updated, false};
  // The stable sort leaves notes that compare equal in the order they came in.
  std::stable_sort(under.begin(), under.end(),
                   [&](const Note& a, const Note& b) { return compareNotesBySort(a, b, byUpdate) < 0; });
  return under;
}

CoverHitMap expandTagGraphHits(const NoteGraph& graph, const CoverHitMap& hits, const QString& query) {
  CoverHitMap out = hits;
  for (const NoteGraphLink& link : graph.links) {
    // Edges between hubs are passed over, so a find in a child tag doesn't reach its parent as a
    // direct hit; the last loop marks the ancestors.
    if (link.taxonomy) continue;
    // Looks in the hits passed in, not in out, so a kind set on a hub here can't travel on along
    // another edge.
    QString kind = hits.kind(link.source);
    if (kind.isEmpty()) kind = hits.kind(link.target);
    if (kind.isEmpty()) continue;
    if (isTagHubId(link.source)) out.insert(link.source, kind);
    if (isTagHubId(link.target)) out.insert(link.target, kind);
  }
  const QString needle = query.trimmed().toLower();
  if (needle.size() >= 2) {
    for (const NoteGraphNode& node : graph.nodes) {
      if (!node.isTag()) continue;
      const QString path = node.tag.value_or(QString()).toLower();
      const QString label = node.label.value_or(node.title).toLower();
      if (path.contains(needle) || label.contains(needle)) out.insert(node.id, CoverHitKind::keyword);
    }
  }
  // The ids are taken before the loop because it inserts into out while they are walked. Hubs
  // marked by the query are included, so their ancestors are marked too: "a/b/c" marks "a/b", then
  // "a".
  const QStringList marked = out.ids();
  for (const QString& id : marked) {
    const std::optional<QString> path = tagPathFromHubId(id);
    if (!path) continue;
    for (std::optional<QString> up = tagParentPath(*path); up; up = tagParentPath(*up))
      out.insert(tagHubId(*up), CoverHitKind::context);
  }
  return out;
}
