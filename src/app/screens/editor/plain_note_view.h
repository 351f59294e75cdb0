#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QTimer;

// A note too large for the editor page, as plain text: its Markdown character for
// character, editable, with a line that says why it is shown so. The text goes in block
// by block, one block a turn of the event loop, so that no single step holds the GUI
// thread; what is typed meanwhile stays where it was typed.
class PlainNoteView : public QWidget {
  Q_OBJECT
 public:
  // 32 KB a block took up to 45 ms a turn on a loaded machine.
  static constexpr qsizetype kBlockChars = 8 * 1024;

  explicit PlainNoteView(QWidget* parent = nullptr);

  // Shows `markdown` in place of what the view held, with `why` as its line.
  void load(const QString& markdown, const QString& why);
  // The line over the view: why the note is not in the rich editor (its size and lines).
  static QString whyPlain(const QString& markdown);
  // The note's text as the view holds it, also while it loads (the part not in the view
  // yet is added as it was given).
  QString text() const;
  bool loading() const { return _rest < _source.size(); }
  // A text with characters the text editor would change (carriage returns, paragraph
  // separators, frame marks) is shown read-only: editing it would not keep its bytes.
  bool readOnly() const;
  QString why() const;
  QPlainTextEdit* editor() const { return _edit; }
  // Room above the line for what floats over the view.
  void setTopInset(int pixels);

 signals:
  // The user changed the text.
  void edited();

 private:
  void _insertBlock();

  QLabel* _why = nullptr;
  QPlainTextEdit* _edit = nullptr;
  QTimer* _feed = nullptr;
  QString _source;
  // Where the part of _source not in the view yet begins.
  qsizetype _rest = 0;
  bool _inserting = false;
};
