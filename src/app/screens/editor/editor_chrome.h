#pragma once

#include <QList>
#include <QObject>
#include <QString>

class BusySpinner;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QWidget;

// The bars and buttons around the note: the compact top bar (back, title, note actions),
// the sticky title bar that stands in for the page's title once it is scrolled away, and
// the floating buttons at the top right while the title is in view. Each has the note
// actions button, for which a spinner stands in while uploads run. The buttons of the
// shell's layout show only where the shell offers them, and ask through the signals.
class EditorChrome : public QObject {
  Q_OBJECT
 public:
  // Which of the shell's buttons the current layout offers.
  struct ShellButtons {
    bool back = false;       // back to the notes list
    bool showNotes = false;  // show the notes list column
    bool showTags = false;   // show the tags column
    bool focusNote = false;  // enter note focus
  };
  struct State {
    bool compact = false;
    bool selected = false;  // a note is open or being composed
    bool saved = false;     // the open note is stored
    bool titleHidden = false;
    bool uploading = false;
    bool busy = false;  // a delete or a publish toggle runs: the note actions wait
    QString title;
    ShellButtons buttons;
  };

  // The top bar is the pane's to lay out; the other two float in `area`.
  EditorChrome(QWidget* pane, QWidget* area);

  QWidget* topBar() const { return _topBar; }
  QWidget* stickyBar() const { return _stickyBar; }
  QWidget* floating() const { return _floating; }
  void sync(const State& state);
  // The title the bars show, uncut.
  QString title() const;
  bool uploadSpinnerShown() const;

 signals:
  void backRequested();
  void showNotesRequested();
  void showTagsRequested();
  void focusNoteRequested();
  void actionsRequested(QWidget* anchor);

 private:
  void _restyle();
  QToolButton* _button(const QString& tooltip, const QString& glyph, QWidget* parent);
  void _addLayoutButtons(QHBoxLayout* row, QWidget* parent);
  void _addActionsButton(QHBoxLayout* row, QWidget* parent);

  QWidget* _pane;
  QWidget* _topBar = nullptr;
  QLabel* _topTitle = nullptr;
  QToolButton* _backButton = nullptr;
  QWidget* _backSpacer = nullptr;
  QWidget* _stickyBar = nullptr;
  QLabel* _stickyTitle = nullptr;
  QGraphicsOpacityEffect* _stickyOpacity = nullptr;
  QWidget* _floating = nullptr;
  QList<std::pair<QToolButton*, bool ShellButtons::*>> _layoutButtons;
  QList<QToolButton*> _actionsButtons;
  QList<BusySpinner*> _uploadSpinners;
  bool _stickyShown = false;
};
