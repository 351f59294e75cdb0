#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/models/note.h"
#include "app/util/cover_hit_map.h"

// The graph the graph cover hands to its page, either the notes joined by their note
// links or the notes gathered around one hub per tag, and the tag functions the covers
// share. Every function is pure.

// The two layouts; the names are what the "graphKind" preference and the graph JSON hold.
enum class NoteGraphKind { links, tags };
QString noteGraphKindName(NoteGraphKind kind);
// "tags" is the tags layout; anything else the links layout.
NoteGraphKind noteGraphKindFromName(const QString& name);

// One node: a note, or a tag hub.
struct NoteGraphNode {
  QString id;
  QString title;
  QString group;
  QString snippet;
  double val = 1;
  bool pinned = false;
  bool task = false;
  QString kind;  // "note" or "tag"
  std::optional<QString> tag;
  std::optional<QString> label;
  int depth = 0;

  bool isTag() const { return kind == QLatin1String("tag"); }
  nlohmann::ordered_json toJson() const;
  bool operator==(const NoteGraphNode&) const = default;
};

struct NoteGraphLink {
  QString source;
  QString target;
  bool taxonomy = false;  // a child tag hub joined to its parent hub

  nlohmann::ordered_json toJson() const;
  bool operator==(const NoteGraphLink&) const = default;
};

struct NoteGraph {
  QList<NoteGraphNode> nodes;  // sorted by id
  QList<NoteGraphLink> links;
  NoteGraphKind kind = NoteGraphKind::links;

  // The graph a cover holds before its first build.
  static const NoteGraph& empty();
  nlohmann::ordered_json toJson() const;
  // The same JSON as compact text, written directly: tens of thousands of nodes take a
  // fraction of the time a JSON tree of them would. The string is the form a script is
  // sent to the page in.
  QString toJsonString() const;
  QByteArray toJsonText() const;
};

NoteGraph buildGraph(NoteGraphKind kind, const QList<Note>& notes);
NoteGraph buildNoteGraph(const QList<Note>& notes);
NoteGraph buildTagGraph(const QList<Note>& notes);

// The tags a note is filed under: trimmed, lower-cased, without system tags (holding
// ":"), each once, in first-seen order.
QStringList filingTags(const QStringList& tags);
// Ids of the notes a body links to, each once, in order.
QStringList noteLinkIds(const QString& body);
// What every note link of a body begins with: a body without it links to no note.
inline constexpr QStringView kNoteLinkScheme = u"corvel://note/";
// The first filing tag up to its first "/"; "untagged" without one.
QString noteGraphGroup(const QStringList& tags);

QString tagHubId(const QString& path);
bool isTagHubId(const QString& id);
std::optional<QString> tagPathFromHubId(const QString& id);
int tagDepth(const QString& path);
// "#leaf", or "#leaf · parent leaf" when another path of all tags ends in the same leaf.
QString tagHubDisplayLabel(const QString& path, const QStringList& allTags);
// The notes filed at the path or below it: pinned first, then the most recently updated.
QList<Note> notesUnderTag(const QString& path, const QList<Note>& notes);

// The hits carried over to the tag hubs of a tags layout: the hubs of found notes, the
// hubs named by a query of two characters or more, and "context" for their ancestors.
CoverHitMap expandTagGraphHits(const NoteGraph& graph, const CoverHitMap& hits, const QString& query);
