/*
 * Shows how far a note is indexed and offers buttons that queue the work again. The constructor
 * draws a placeholder and waits on the status future; its outcome goes to show(), which clears the
 * column and rebuilds it from the summary. A button goes through run(), which on success sets
 * _queued and rebuilds, so the buttons vanish and the texts are asked for in their queued form.
 * Because each show() replaces the widgets, row and button pointers should not be kept across a
 * rebuild.
 */
#include "app/screens/editor/note_index_section.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/editor/editor_layout.h"
#include "app/screens/editor/note_info_row.h"
#include "app/util/futures.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
QPushButton* textButton(const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setFont(uiFont(12.5, 600));
  b->setCursor(Qt::PointingHandCursor);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 4px 6px; }")
                       .arg(ThemeColors::current().primary.name()));
  return b;
}
}  // namespace

NoteIndexSection::NoteIndexSection(QFuture<nlohmann::ordered_json> status, Action reindex, Action reextract,
                                   NoticeSink notices, QWidget* parent)
    : QWidget(parent), _reindexAction(std::move(reindex)), _reextractAction(std::move(reextract)),
      _notices(std::move(notices)) {
  setObjectName(QStringLiteral("noteIndexSection"));
  _column = new QVBoxLayout(this);
  _column->setContentsMargins(0, 0, 0, 0);
  _column->setSpacing(0);
  // Without a summary, waiting gives a "…" row, so the section has content before the status
  // arrives.
  show(std::nullopt, true);
  QPointer<NoteIndexSection> self(this);
  Futures::then(status, this, [self](QFuture<nlohmann::ordered_json> f) {
    std::optional<NoteIndexSummary> summary;
    // A failed request, a reply that is not an object and one that cannot be parsed all leave the
    // summary empty, which show() presents as "offline".
    try {
      const auto& value = Futures::value(f);
      if (value.is_object()) summary = NoteIndexSummary::fromJson(value);
    } catch (...) {
    }
    if (self) self->show(summary, false);
  });
}

QList<NoteInfoRow*> NoteIndexSection::rows() const { return findChildren<NoteInfoRow*>(); }

void NoteIndexSection::show(const std::optional<NoteIndexSummary>& summary, bool waiting) {
  _summary = summary;
  // takeAt() gives up ownership of the layout item, so it is deleted here. Its widget uses
  // deleteLater(), which keeps it valid for events still being handled.
  while (QLayoutItem* item = _column->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // Cleared before the early return below, so the getters give null unless this pass makes new
  // buttons.
  _reindex = _reextract = nullptr;
  if (!summary) {
    _column->addWidget(new NoteInfoRow(QStringLiteral("Search index"), waiting ? QStringLiteral("…") : QStringLiteral("offline"),
                                       false, true, this));
    updateGeometry();
    return;
  }
  // Nothing sets _queued back to false, so once an action has succeeded this section offers no
  // more buttons.
  const bool buttons = !_queued && (_reindexAction || _reextractAction);
  const bool fileRow = summary->attachments > 0;
  // Only the bottom element goes without a hairline. With two attachments and buttons, neither row
  // is last; once the buttons are gone, the file row is.
  _column->addWidget(new NoteInfoRow(QStringLiteral("Semantic index"), summary->semanticIndexText(_queued), false,
                                     !fileRow && !buttons, this));
  if (fileRow)
    _column->addWidget(
        new NoteInfoRow(QStringLiteral("File text (OCR)"), summary->fileTextText(_queued), false, !buttons, this));
  if (buttons) {
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    // The 6 taken off matches the buttons' horizontal padding, so their text, not their frame,
    // lines up with the row inset.
    row->setContentsMargins(EditorLayout::kInfoRowInsetX - 6, 4, EditorLayout::kInfoRowInsetX - 6, 8);
    row->setSpacing(4);
    row->addStretch(1);
    if (fileRow && _reextractAction) {
      _reextract = textButton(QStringLiteral("Re-extract files"), line);
      connect(_reextract, &QPushButton::clicked, this,
              [this] { run(_reextractAction, QStringLiteral("File text queued for re-extraction")); });
      row->addWidget(_reextract);
    }
    if (_reindexAction) {
      _reindex = textButton(QStringLiteral("Re-index"), line);
      connect(_reindex, &QPushButton::clicked, this,
              [this] { run(_reindexAction, QStringLiteral("Note queued for re-indexing")); });
      row->addWidget(_reindex);
    }
    _column->addWidget(line);
  }
  updateGeometry();
}

void NoteIndexSection::run(const Action& action, const QString& notice) {
  QPointer<NoteIndexSection> self(this);
  const NoticeSink notices = _notices;
  QFuture<void> done = Futures::guard<void>([&] { return action(); });
  Futures::then(done, this, [self, notices, notice](QFuture<void> f) {
    bool failed = false;
    try {
      Futures::value(f);
    } catch (...) {
      failed = true;
    }
    // If the card has closed meanwhile, the outcome is dropped without a notice.
    if (!self || !ModalLayer::isContentOpen(self)) return;
    // _queued stays false here, so the buttons remain for another try.
    if (failed) {
      if (notices) notices(Notice::plain(QStringLiteral("Could not reach your Corvel")));
      return;
    }
    self->_queued = true;
    // Redraws from the summary already held; the server is not asked again.
    self->show(self->_summary, false);
    if (notices) notices(Notice::plain(notice));
  });
}
