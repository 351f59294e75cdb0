#pragma once

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <array>
#include <optional>

#include "app/models/note.h"

struct ThemeColors;

// The look of one note's marker on the notes map, from what the pane knows of the note.
struct NoteMapMarker {
  Note note;
  bool selected = false;
  std::optional<QString> hitKind;  // "keyword", "semantic" or "both"
  bool dimmed = false;
  bool current = false;

  struct Look {
    int size = 34;   // the square the marker is centred in
    int inner = 30;  // the drawn box
    QColor fill, border, content;
    double borderWidth = 1.2;
    QColor shadowColor;
    double shadowBlur = 6;
    double shadowOpacity = 0.2;
    bool task = false;  // a check icon instead of the letter
    QString mono;
    QString hint;
    double opacity = 1;
  };

  static QColor hitColor(const std::optional<QString>& kind);
  // The title's first letter in upper case; "·" for an empty title.
  static QString mono(const QString& title);
  // Title, snippet of the body after its first line, and the hit kind, one per line.
  static QString hint(const Note& note, const std::optional<QString>& kind);

  Look look(const ThemeColors& colors) const;

 private:
  friend class NoteMapMarkers;
  // The look without the letter and the hint, which are the note's own.
  Look style(const ThemeColors& colors) const;
  // What the style depends on, as a number below kStyleKeys: selected, current, the hit
  // kind (none, the three, another text), dimmed, task.
  static constexpr int kStyleKeys = 2 * 2 * 5 * 2 * 2;
  int styleKey() const;
};

// The markers of one map as its page takes them: each look once, each marker as
// [id, lat, lng, look index, letter]. A large map has thousands of markers and a handful
// of looks; the hints are asked for when a marker is first hovered.
class NoteMapMarkers {
 public:
  explicit NoteMapMarkers(const ThemeColors& colors) : _colors(colors) { _lookIndex.fill(-1); }
  void add(const NoteMapMarker& marker, double lat, double lng);
  qsizetype size() const { return _markers.size(); }
  // {looks: [{size, inner, fill, border, borderWidth, content, shadow, task, opacity, z}],
  //  markers: [[id, lat, lng, look, mono]]}
  QJsonObject pageJson() const;

 private:
  const ThemeColors& _colors;
  std::array<int, NoteMapMarker::kStyleKeys> _lookIndex;
  QJsonArray _looks;
  QJsonArray _markers;
};
