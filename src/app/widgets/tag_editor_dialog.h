#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "app/state/tag_editor_state.h"

class ModalLayer;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The content of the small frosted "Tags" card: the note's tags as removable chips, a
// field that adds a tag, and up to six suggestions. Every change goes to the callbacks at
// once, without waiting for them; the card stores nothing.
class TagEditorCard : public QWidget {
  Q_OBJECT
 public:
  using TagCallback = std::function<void(const QString& tag)>;

  TagEditorCard(TagEditorState state, TagCallback onAdd, TagCallback onRemove, QWidget* parent = nullptr);

  const TagEditorState& state() const { return _state; }
  QLineEdit* field() const { return _field; }
  // The chips' close buttons, by tag, and the suggestion and create lines, top to bottom.
  QList<QPushButton*> chipCloseButtons() const;
  QList<QPushButton*> lines() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;

 signals:
  // The content changed size: the layer places the card again.
  void contentChanged();

 private:
  void add(const QString& text);
  void remove(const QString& tag);
  void rebuild();

  TagEditorState _state;
  TagCallback _onAdd;
  TagCallback _onRemove;
  QWidget* _chips = nullptr;
  QLabel* _empty = nullptr;
  QLineEdit* _field = nullptr;
  QWidget* _lines = nullptr;
  QVBoxLayout* _linesLayout = nullptr;
};

// Opens the card at the window's bottom right; `done` runs when it closes.
ModalLayer* showTagEditor(QWidget* context, TagEditorCard::TagCallback onAdd, TagEditorCard::TagCallback onRemove,
                          const QStringList& tags, const QStringList& suggestions, std::function<void()> done = {});
