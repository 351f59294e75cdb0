#pragma once

#include <QWidget>
#include <functional>

class NewNoteFab;
class DictateFab;

// The floating buttons of a pane, on one vertical line: the dictate button (only with
// a dictate action), 12 pixels, then the new-note button.
class FabStack : public QWidget {
  Q_OBJECT
 public:
  FabStack(std::function<void()> onNewNote, std::function<void()> onNewNoteLongPress,
           std::function<void()> onDictate = {}, QWidget* parent = nullptr);

  NewNoteFab* newNoteButton() const { return _newNote; }
  DictateFab* dictateButton() const { return _dictate; }

 private:
  NewNoteFab* _newNote = nullptr;
  DictateFab* _dictate = nullptr;
};
