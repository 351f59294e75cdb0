#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>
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
  // The marker as the map page takes it, at the given position.
  QJsonObject pageJson(const ThemeColors& colors, double lat, double lng) const;
};
