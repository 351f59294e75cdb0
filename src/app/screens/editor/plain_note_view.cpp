/*
 * Feeds a large text into a QPlainTextEdit in pieces and can hand back the full text at any
 * moment. load resets the view and inserts the first piece itself; a timer then calls _insertBlock
 * until _rest reaches the end of _source. Until then text() joins the editor's content and the
 * remainder. _inserting marks the view's own changes, so that they do not emit edited.
 */
#include "app/screens/editor/plain_note_view.h"

#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "app/widgets/theme_colors.h"

namespace {

// The view's margin over its line.
constexpr int kTopMargin = 14;

// What QTextCursor::insertText turns into a block break, and so cannot give back.
bool keepsEveryCharacter(const QString& text) {
  for (const QChar c : text)
    if (c == QLatin1Char('\r') || c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1))
      return false;
  return true;
}

}  // namespace

PlainNoteView::PlainNoteView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, kTopMargin, 16, 0);
  column->setSpacing(8);
  _why = new QLabel(this);
  _why->setObjectName(QStringLiteral("plainNoteWhy"));
  _why->setWordWrap(true);
  _why->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(ThemeColors::current().muted().name(QColor::HexArgb)));
  column->addWidget(_why);
  _edit = new QPlainTextEdit(this);
  _edit->setObjectName(QStringLiteral("plainNoteText"));
  _edit->setFrameShape(QFrame::NoFrame);
  _edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Every line is a block: the layout is made for the lines in view, not the whole note.
  _edit->document()->setUndoRedoEnabled(false);
  QFont mono = _edit->font();
  mono.setFamily(QStringLiteral("monospace"));
  mono.setStyleHint(QFont::Monospace);
  _edit->setFont(mono);
  column->addWidget(_edit, 1);
  _feed = new QTimer(this);
  // A zero interval fires once per turn of the event loop, so input and painting get their turn
  // between pieces.
  _feed->setInterval(0);
  connect(_feed, &QTimer::timeout, this, &PlainNoteView::_insertBlock);
  connect(_edit->document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
    if (!_inserting && (removed || added)) emit edited();
  });
}

void PlainNoteView::load(const QString& markdown, const QString& why) {
  _feed->stop();
  const bool faithful = keepsEveryCharacter(markdown);
  _why->setText(faithful ? why
                         : why + QStringLiteral(" It holds characters this view would change (carriage returns, "
                                                "paragraph separators), so it is read-only here."));
  _source = markdown;
  _rest = 0;
  _inserting = true;
  // Turning undo off also drops the steps of the note shown before, which would not fit this text.
  _edit->document()->setUndoRedoEnabled(false);
  _edit->clear();
  _inserting = false;
  _edit->setReadOnly(!faithful);
  // An empty note is finished by this one call: loading() compares 0 < 0, so the timer never
  // starts and undo is on at once.
  _insertBlock();
}

void PlainNoteView::_insertBlock() {
  // Cut after a line break where there is one, so that no line is laid out twice.
  qsizetype end = std::min(_source.size(), _rest + kBlockChars);
  if (end < _source.size()) {
    // If the first piece would end at 8192 and its last break is at 8100, it ends at 8101 and the
    // next piece starts there. A break before _rest is already in the view and does not count; a
    // line longer than a piece is then cut in the middle, so _rest still advances.
    const qsizetype cut = _source.lastIndexOf(QLatin1Char('\n'), end - 1);
    if (cut >= _rest) end = cut + 1;
  }
  _inserting = true;
  QTextCursor at(_edit->document());
  at.movePosition(QTextCursor::End);
  at.insertText(QStringView(_source).mid(_rest, end - _rest).toString());
  _inserting = false;
  _rest = end;
  if (!loading()) {
    // Undo starts with the whole note in the view: the loading is no step of it.
    _feed->stop();
    _edit->document()->setUndoRedoEnabled(true);
  } else if (!_feed->isActive()) {
    _feed->start();
  }
}

QString PlainNoteView::text() const {
  // The raw text keeps non-breaking spaces; blocks are separated by U+2029.
  QString out = _edit->document()->toRawText();
  out.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  if (loading()) out += QStringView(_source).mid(_rest);
  return out;
}

void PlainNoteView::setTopInset(int pixels) {
  QMargins margins = layout()->contentsMargins();
  // The inset adds to the fixed margin, not to the current one: 40 gives 54, and a later 0 gives
  // 14 again. An unchanged value causes no new layout.
  if (margins.top() == kTopMargin + pixels) return;
  margins.setTop(kTopMargin + pixels);
  layout()->setContentsMargins(margins);
}

bool PlainNoteView::readOnly() const { return _edit->isReadOnly(); }

QString PlainNoteView::why() const { return _why->text(); }

QString PlainNoteView::whyPlain(const QString& markdown) {
  // Measured in UTF-8 bytes, not in QString's UTF-16 units: 1572864 bytes read as 1.5 MB, 524288
  // as 512 KB.
  const double megabytes = double(markdown.toUtf8().size()) / (1024 * 1024);
  const QString size = megabytes >= 1 ? QStringLiteral("%1 MB").arg(megabytes, 0, 'f', 1)
                                      : QStringLiteral("%1 KB").arg(qRound(megabytes * 1024));
  const qsizetype breaks = markdown.count(QLatin1Char('\n'));
  // A final line break closes the last line and opens no new one: two lines count as 2 with or
  // without it. An empty note counts as 1.
  const QString lines = QLocale(QLocale::English).toString(breaks + (markdown.endsWith(QLatin1Char('\n')) ? 0 : 1));
  return QStringLiteral("Shown as plain text: at %1 and %2 lines this note is too large for the rich editor to stay "
                        "responsive. Its Markdown is kept exactly as written.")
      .arg(size, lines);
}
