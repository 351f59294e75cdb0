#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/util/cover_hit_map.h"

class QLabel;
class QPushButton;
class QToolButton;

// The row under a cover's title bar while a search is shown: how many hits each search
// found (keyword and meaning, a "both" hit counting for each), the current hit's position,
// the action for the hits outside the view, and the steps to the previous and next hit.
// The cover calls setFields() on every redraw.
class CoverHitStrip : public QWidget {
  Q_OBJECT
 public:
  struct Fields {
    CoverHitMap hits;
    int current = 0;  // index of the current hit
    int count = 0;    // number of ordered hits
    int hiddenCount = 0;
    std::function<void()> onPrevious;
    std::function<void()> onNext;
    QString hiddenLabel;
    std::function<void()> onHiddenAction;  // the hidden-count button is shown only when given
  };

  // The swatch colours; the map marks its hits in the same two.
  static QColor keywordColor() { return QColor(0x8E, 0xCB, 0xFF); }
  static QColor meaningColor() { return QColor(0xF0, 0xC6, 0x74); }

  explicit CoverHitStrip(QWidget* parent = nullptr);

  void setFields(Fields fields);
  const Fields& fields() const { return _fields; }

  // For tests: the swatch texts ("3 keyword"; empty while the swatch is left out), the
  // position ("3/12"; empty while none is shown) and the controls.
  QString keywordText() const;
  QString meaningText() const;
  QString positionText() const;
  QPushButton* hiddenButton() const { return _hidden; }
  QToolButton* previousButton() const { return _previous; }
  QToolButton* nextButton() const { return _next; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Fields _fields;
  QWidget* _keyword = nullptr;
  QLabel* _keywordText = nullptr;
  QWidget* _meaning = nullptr;
  QLabel* _meaningText = nullptr;
  QLabel* _position = nullptr;
  QPushButton* _hidden = nullptr;
  QToolButton* _previous = nullptr;
  QToolButton* _next = nullptr;
};
