/*
 * Asks for a tag name, a parent or a confirmation in a modal card and reports the result through a
 * callback. Three of the dialogs share one text-field builder and differ in their texts and in the
 * function that turns the typed text into a full path. The delete dialog has no field and reads
 * the result code of the layer instead.
 */
#include "app/screens/tags/tag_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/util/tag_paths.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
struct FieldDialog {
  QString title;
  QString initial;
  QString label;   // above the field; empty: none
  QString helper;  // under the field
  QString confirm;
};

QLabel* mutedLabel(const QString& text, double px, QWidget* parent) {
  auto* label = plainLabel(text, parent);
  label->setFont(uiFont(px));
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().muted().name(QColor::HexArgb)));
  return label;
}

// A dialog with one "#"-prefixed field; gives the field's text trimmed, or none.
ModalLayer* askTagText(QWidget* context, const FieldDialog& look, std::function<void(std::optional<QString>)> done) {
  const ThemeColors& theme = ThemeColors::current();
  auto* card = new DialogCard(look.title);
  // Of the three callers only the move dialog passes a label; for the others the field follows the
  // title directly.
  if (!look.label.isEmpty()) {
    card->content()->addWidget(mutedLabel(look.label, 12, card));
    card->content()->addSpacing(6);
  }
  auto* box = new QFrame(card);
  box->setObjectName(QStringLiteral("tagFieldBox"));
  // The selector names this one box because QLabel is a QFrame too, and a plain QFrame rule would
  // also match the # label inside.
  box->setStyleSheet(QStringLiteral("QFrame#tagFieldBox { border: 1px solid %1; border-radius: 8px; }")
                         .arg(theme.outline.name(QColor::HexArgb)));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(10, 0, 6, 0);
  row->setSpacing(2);
  auto* hash = plainLabel(QStringLiteral("#"), box);
  hash->setFont(uiFont(14, 600));
  hash->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme.muted().name(QColor::HexArgb)));
  row->addWidget(hash);
  auto* field = new QLineEdit(look.initial, box);
  field->setObjectName(QStringLiteral("tagField"));
  field->setAccessibleName(look.title);
  field->setMinimumWidth(280);
  field->setMinimumHeight(38);
  field->setFont(uiFont(14));
  field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; color: %1; }")
                           .arg(theme.onSurface.name(QColor::HexArgb)));
  // No completion or correction: a tag is typed as meant.
  field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
  row->addWidget(field, 1);
  card->content()->addWidget(box);
  card->content()->addSpacing(6);
  card->content()->addWidget(mutedLabel(look.helper, 12, card));
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  QPushButton* confirm = card->addButton(look.confirm, true);
  QPointer<QWidget> host(context);
  // Shared by the accept handler, which writes it, and the close callback, which reads it. It
  // starts as none, so closing in any way but accept reports none.
  auto answer = std::make_shared<std::optional<QString>>();
  ModalLayer* layer = DialogCard::open(context, card, [host, answer, done = std::move(done)](std::optional<int>) {
    if (host && done) done(*answer);
  });
  // The text is stored before finish(), so it is there when the close callback reads it. A blank
  // field gives an empty string, not none, which keeps "top level" in a move apart from a cancel.
  auto accept = [layer, field, answer] {
    *answer = field->text().trimmed();
    layer->finish(1);
  };
  // The layer is the context object of these connections, so the handlers, which hold it as a raw
  // pointer, are dropped when it is destroyed.
  QObject::connect(confirm, &QPushButton::clicked, layer, accept);
  QObject::connect(field, &QLineEdit::returnPressed, layer, accept);
  QObject::connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(std::nullopt); });
  field->setFocus(Qt::PopupFocusReason);
  // With everything selected, the first key typed replaces the initial text, such as the old name
  // in a rename.
  field->selectAll();
  return layer;
}
}  // namespace

// For the parent "work" the title reads "New tag in #work" and the helper "Nested under #work".
// The field itself starts empty, and the parent is joined to the answer only when the dialog
// closes.
ModalLayer* showNewTagDialog(QWidget* context, const QString& parent, std::function<void(std::optional<QString>)> done) {
  const bool nested = !parent.isEmpty();
  return askTagText(context,
                    {nested ? QStringLiteral("New tag in #") + parent : QStringLiteral("New tag"), QString(), QString(),
                     nested ? QStringLiteral("Nested under #") + parent : QStringLiteral("A new top-level tag"),
                     QStringLiteral("Create")},
                    [parent, done = std::move(done)](std::optional<QString> answer) {
                      if (done) done(newTagPathFromAnswer(parent, answer));
                    });
}

ModalLayer* showRenameTagDialog(QWidget* context, const QString& path, std::function<void(std::optional<QString>)> done) {
  return askTagText(context,
                    {QStringLiteral("Rename tag"), tagLeaf(path), QString(),
                     QStringLiteral("Renames this tag and everything nested under it"), QStringLiteral("Rename")},
                    [path, done = std::move(done)](std::optional<QString> answer) {
                      // The field held only the last segment, so the old path is needed here to
                      // give back a full one.
                      if (done) done(renamedTagPathFromAnswer(path, answer));
                    });
}

// The field starts with the current parent rather than the tag's own name; the callback still gets
// the full new path of the tag, not the parent.
ModalLayer* showMoveTagDialog(QWidget* context, const QString& path, std::function<void(std::optional<QString>)> done) {
  return askTagText(context,
                    {QStringLiteral("Move #") + path, tagParent(path), QStringLiteral("Destination parent"),
                     QStringLiteral("Blank moves it to the top level"), QStringLiteral("Move")},
                    [path, done = std::move(done)](std::optional<QString> answer) {
                      if (done) done(movedTagPathFromAnswer(path, answer));
                    });
}

ModalLayer* showDeleteTagDialog(QWidget* context, const QString& path, std::function<void(bool)> done) {
  auto* card = new DialogCard(QStringLiteral("Delete #") + path + u'?');
  card->addText(
      QStringLiteral("The tag and anything nested under it is removed from every note. The notes themselves are kept."));
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  QPushButton* remove = card->addButton(QStringLiteral("Delete"), true, true);
  QPointer<QWidget> host(context);
  ModalLayer* layer = DialogCard::open(context, card, [host, done = std::move(done)](std::optional<int> result) {
    // Only the Delete button finishes with 1. Cancel gives 0, and a close without a result counts
    // as 0 as well, so both report false.
    if (host && done) done(result.value_or(0) == 1);
  });
  QObject::connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(0); });
  QObject::connect(remove, &QPushButton::clicked, layer, [layer] { layer->finish(1); });
  return layer;
}
