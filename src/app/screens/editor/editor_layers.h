#pragma once

#include <QList>
#include <QRect>

class BusySpinner;
class EditorToolbar;
class FileDropVeil;
class FindBar;
class PlainNoteView;
class QLabel;
class QWidget;
class ReadAloudBar;
class SwitchVeil;
class TagPillFab;
class TaskStrip;

// Where the layers over the note sit in the note area and which is above which. What
// floats at the bottom (the bars, the notice) moves up past what is already there rather
// than cover a control; what floats at the top moves down past the chrome.
class EditorLayers {
 public:
  static constexpr int kEdge = 16;  // the bottom layers' and the notices' side margins
  static constexpr int kGap = 8;    // between layers stacked over one another

  struct Widgets {
    QWidget* view = nullptr;  // none until the page has started
    QWidget* placeholder = nullptr;
    PlainNoteView* plain = nullptr;
    BusySpinner* spinner = nullptr;
    SwitchVeil* veil = nullptr;
    QWidget* stickyBar = nullptr;
    QWidget* chrome = nullptr;
    TagPillFab* tagPill = nullptr;
    TaskStrip* taskStrip = nullptr;
    EditorToolbar* toolbar = nullptr;
    FindBar* findBar = nullptr;  // only while open
    ReadAloudBar* readAloudBar = nullptr;
    QWidget* edgeStrip = nullptr;
    QLabel* messageBar = nullptr;
    QLabel* saveTroubleBar = nullptr;
    FileDropVeil* dropVeil = nullptr;  // only while files hover the pane
  };

  // `area` is the note area the widgets are children of.
  static void place(const QWidget* area, const Widgets& w, bool compact, bool toolbarShown);

  // As wide as the text on one line when that fits in `maxWidth`, else wrapped at it.
  static void fitText(QLabel* label, int maxWidth);

  // `rect` moved up (`down` false) or down until it meets none of `taken` (with a gap).
  static QRect clear(QRect rect, const QList<QRect>& taken, bool down);
};
