/*
 * A search page on which the user picks a note to link to. Typing restarts a timer, its timeout
 * sends the query to the reader, and the reader's answer refills the list. The keyboard stays in
 * the search field, whose event filter moves the list's highlight. Enter or a click stores the
 * note and closes the page, Escape closes it without a choice, and either way the destructor
 * delivers the result.
 */
#include "app/screens/editor/note_link_picker.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "app/screens/editor/note_title_list.h"
#include "app/state/note_list_reader.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

NoteLinkPicker::NoteLinkPicker(const QString& dbPath, std::optional<QString> openNoteId, Done done, QWidget* parent)
    : NoteListPage(dbPath, QStringLiteral("Link to a note"), QStringLiteral("No notes found."), AppIcon::document, 20,
                   parent),
      _openNoteId(std::move(openNoteId)),
      _done(std::move(done)) {
  setObjectName(QStringLiteral("noteLinkPicker"));
  const ThemeColors& theme = ThemeColors::current();
  _field = new QLineEdit(this);
  _field->setObjectName(QStringLiteral("noteLinkSearch"));
  _field->setPlaceholderText(QStringLiteral("Search notes…"));
  _field->setAccessibleName(QStringLiteral("Search notes"));
  _field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
  _field->setFont(uiFont(14));
  _field->setFixedHeight(34);
  _field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; border: 1px solid %2;"
                                       " border-radius: 8px; padding: 0 6px; }"
                                       " QLineEdit:focus { border: 1px solid %3; }")
                            .arg(theme.onSurface.name(), withAlpha(theme.outline, 0.7).name(QColor::HexArgb),
                                 theme.primary.name()));
  _field->addAction(makeIcon(AppIcon::search, theme.muted(), 16), QLineEdit::LeadingPosition);
  _field->installEventFilter(this);
  column()->insertWidget(1, _field);
  setFocusProxy(_field);

  // Each keystroke starts the wait again, so a query is sent only after a pause in typing and with
  // the latest text.
  _debounce.setSingleShot(true);
  _debounce.setInterval(kDebounceMs);
  connect(&_debounce, &QTimer::timeout, this, [this] { _load(_typed); });
  connect(_field, &QLineEdit::textChanged, this, &NoteLinkPicker::_onChanged);
  connect(_field, &QLineEdit::returnPressed, this, &NoteLinkPicker::_pick);
  connect(list(), &NoteTitleList::rowClicked, this, &NoteLinkPicker::_pickRow);
  connect(reader(), &NoteListReader::notesRead, this, [this](const QList<Note>& notes) {
    showNotes(notes);
    // A row number from the old results would now mean another note, so the highlight is cleared
    // with every answer.
    list()->setHighlighted(-1);
  });
  // The empty query fills the list before anything is typed.
  _load(QString());
}

NoteLinkPicker::~NoteLinkPicker() {
  _debounce.stop();
  // The callback is moved out before it is called, so it cannot run twice. _chosen is set only by
  // _pickRow(), so a dismissed page reports no note.
  if (Done done = std::exchange(_done, {})) done(_chosen);
}

int NoteLinkPicker::highlighted() const { return list()->highlighted(); }

void NoteLinkPicker::showEvent(QShowEvent* event) {
  NoteListPage::showEvent(event);
  _field->setFocus(Qt::OtherFocusReason);
  // The navigator settles its own focus after showing a route: the field takes it back.
  QTimer::singleShot(0, _field, [field = _field] { field->setFocus(Qt::OtherFocusReason); });
}

void NoteLinkPicker::_load(const QString& query) { reader()->search(query, _openNoteId); }

void NoteLinkPicker::_onChanged(const QString& text) {
  _typed = text;
  _debounce.start();
}

// The highlight stops at both ends. From -1, either arrow goes to row 0; with three notes, Down on
// row 2 stays there.
void NoteLinkPicker::_move(int step) {
  const int count = int(list()->notes().size());
  if (count == 0) return;
  list()->setHighlighted(std::clamp(highlighted() + step, 0, count - 1));
}

void NoteLinkPicker::_pick() {
  if (list()->notes().isEmpty()) return;
  // With nothing highlighted (-1), Enter takes the first result.
  _pickRow(std::max(0, highlighted()));
}

void NoteLinkPicker::_pickRow(int row) {
  const QList<Note>& notes = list()->notes();
  if (row < 0 || row >= notes.size()) return;
  // The note is copied before closing, since the list it comes from belongs to this page.
  _chosen = notes[row];
  close();
}

bool NoteLinkPicker::eventFilter(QObject* watched, QEvent* event) {
  // Accepting the override makes Qt deliver the key as an ordinary press instead of triggering a
  // shortcut; the branch below then handles that press.
  if (watched == _field && event->type() == QEvent::ShortcutOverride) {
    // These keys belong to the field here, whatever shortcut the window gives them.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Escape) {
      event->accept();
      return true;
    }
  }
  if (watched == _field && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Down:
        _move(1);
        return true;
      case Qt::Key_Up:
        _move(-1);
        return true;
      case Qt::Key_Escape:
        close();
        return true;
      default:
        break;
    }
  }
  return NoteListPage::eventFilter(watched, event);
}
