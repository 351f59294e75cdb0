#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTextLayout>
#include <memory>

#include "app/widgets/highlight_matches.h"

class QPainter;

// The lines of the note cards' styled texts (a title, a preview with its matches), laid
// out once and drawn again at every paint: a list painted again (a second frame, a hover,
// the selection) shapes none of its texts anew.
class NoteRowTextLayouts {
 public:
  // Draws styled runs from `origin` on at most `maxLines` lines of `width`, the last one
  // cut with an ellipsis. Text without emphasis takes the plain, cheaper way.
  void draw(QPainter* p, const QPointF& origin, double width, const QList<StyledRun>& runs, const QFont& font,
            double lineHeight, int maxLines);

 private:
  struct Line {
    QString piece;
    std::shared_ptr<QTextLayout> layout;  // none on the plain way
  };
  struct Entry {
    QList<QTextLayout::FormatRange> formats;
    bool plain = false;
    bool setsPen = false;  // the plain way with a first run: its font and colour
    QColor plainColor;
    QFont font;
    double width = 0;
    double lineHeight = 0;
    int maxLines = 0;
    QList<Line> lines;
  };
  static QList<Line> _layOut(const QString& text, const Entry& key);

  QHash<QString, QList<Entry>> _byText;
  qsizetype _entries = 0;
};
