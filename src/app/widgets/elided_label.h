#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>
#include <memory>

#include "app/util/styled_run.h"

class NoteRowTextLayouts;

// Text wrapped on at most `maxLines` lines of the widget's width, the last cut with an
// ellipsis; as high as the lines it needs. Its runs may carry their own formats.
class ElidedLabel : public QWidget {
  Q_OBJECT
 public:
  ElidedLabel(const QFont& font, const QColor& color, int maxLines, QWidget* parent = nullptr);
  ~ElidedLabel() override;

  void setText(const QString& text);
  void setRuns(const QList<StyledRun>& runs);
  // The whole text, uncut.
  QString text() const;
  int maxLines() const { return _maxLines; }
  // How many lines the text takes at a width, at most maxLines.
  int lineCount(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double _lineHeight() const;

  QFont _font;
  QColor _color;
  int _maxLines;
  QList<StyledRun> _runs;
  std::unique_ptr<NoteRowTextLayouts> _layouts;
};
