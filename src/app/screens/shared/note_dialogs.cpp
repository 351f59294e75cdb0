/*
 * Builds modal questions and pickers whose answers arrive through a callback. The card dialogs
 * share one order: fill a card, open it with a result handler, then connect the buttons to
 * finish() on the layer that opening returned. The yes/no handlers take 1 as the go-ahead and a
 * missing result as a refusal. Each result handler guards the context with a QPointer and tests it
 * before calling back, since the context can be destroyed while the dialog is up.
 */
#include "app/screens/shared/note_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/services/app_prefs.h"
#include "app/services/note_templates.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/glass_card.h"
#include "app/widgets/modal_layer.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/toggle_box.h"
#include "app/widgets/ui_font.h"

AppIcon templateIcon(NoteTemplateIcon icon) {
  switch (icon) {
    case NoteTemplateIcon::notes: return AppIcon::notes;
    case NoteTemplateIcon::groups: return AppIcon::group;
    case NoteTemplateIcon::gavel: return AppIcon::gavel;
    case NoteTemplateIcon::flag: return AppIcon::flag;
    case NoteTemplateIcon::luggage: return AppIcon::luggage;
    case NoteTemplateIcon::checklist: return AppIcon::checklist;
    case NoteTemplateIcon::bookmark: return AppIcon::bookmark;
    // Shares the return below with values outside the enumerators. Without a default case, a
    // compiler can warn when a new enumerator is not handled here.
    case NoteTemplateIcon::document: break;
  }
  return AppIcon::document;
}

ModalLayer* confirmTrashNote(QWidget* context, const QString& noteTitle, std::function<void(bool)> done) {
  // On this path the callback runs inside the call itself, so whatever it relies on must be ready
  // before the caller asks.
  if (!AppPrefs::confirmTrash().value()) {
    if (done) done(true);
    return nullptr;
  }
  const QString trimmed = noteTitle.trimmed();
  // Only a real title gets quotes: "  Plan " is shown as "Plan" in quotes, while a title of blanks
  // reads This note without them.
  const QString subject = trimmed.isEmpty() ? QStringLiteral("This note") : QLatin1Char('"') + trimmed + QLatin1Char('"');
  auto* card = new DialogCard(QStringLiteral("Move to Trash?"));
  card->addText(subject + QStringLiteral(" will be moved to the Trash. You can restore it later."));
  card->content()->addSpacing(14);
  auto* dontAsk = new ToggleBox(ToggleBox::Kind::checkBox, QStringLiteral("Don't ask again"), card);
  dontAsk->setObjectName(QStringLiteral("dontAskAgain"));
  dontAsk->setFont(uiFont(13));
  dontAsk->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().muted().name()));
  card->content()->addWidget(dontAsk);
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  QPushButton* move = card->addButton(QStringLiteral("Move to Trash"), true, true, QSize(140, 40));
  QPointer<QWidget> host(context);
  // The tick box is held by a guarded pointer because it belongs to the card; if it is gone when
  // the handler runs, it counts as not ticked.
  ModalLayer* layer = DialogCard::open(context, card, [host, done = std::move(done), dontAsk = QPointer<QCheckBox>(dontAsk)](
                                                    std::optional<int> result) {
    // Closing without a result becomes 0, so just the button that finishes with 1 means yes.
    const bool go = result.value_or(0) == 1;
    // The tick counts only together with "Move to Trash".
    if (go && dontAsk && dontAsk->isChecked()) AppPrefs::setConfirmTrash(false);
    if (host && done) done(go);
  }, /*outsideCancels=*/true);
  // Connected after opening because the lambdas need the layer. It is also the context object of
  // the connections, so they end when it is destroyed.
  QObject::connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(0); });
  QObject::connect(move, &QPushButton::clicked, layer, [layer] { layer->finish(1); });
  return layer;
}

ModalLayer* confirmQuitUnsaved(QWidget* context, std::function<void(bool)> done) {
  auto* card = new DialogCard(QStringLiteral("Your last changes could not be saved"));
  card->addText(QStringLiteral("Corvel could not store them in your library, nor keep a copy beside it. If you quit "
                               "now they may be lost. Keep Corvel open: it keeps trying, and the notice above the "
                               "note goes once they are saved."));
  QPushButton* quit = card->addButton(QStringLiteral("Quit Anyway"), false);
  QPushButton* keep = card->addButton(QStringLiteral("Keep Corvel Open"), true, false, QSize(160, 40));
  quit->setObjectName(QStringLiteral("quitAnyway"));
  keep->setObjectName(QStringLiteral("keepCorvelOpen"));
  QPointer<QWidget> host(context);
  ModalLayer* layer = DialogCard::open(context, card, [host, done = std::move(done)](std::optional<int> result) {
    // Quitting needs an explicit 1; a close that carries no result keeps the program open.
    if (host && done) done(result.value_or(0) == 1);
  });
  QObject::connect(keep, &QPushButton::clicked, layer, [layer] { layer->finish(0); });
  QObject::connect(quit, &QPushButton::clicked, layer, [layer] { layer->finish(1); });
  // Focus is set once the card is in its layer, so that Space pressed right away lands on the
  // choice that loses nothing.
  keep->setFocus(Qt::OtherFocusReason);
  return layer;
}

// Unlike confirmTrashNote, this reads no setting and offers no way to turn the question off, so it
// opens a dialog on each call.
ModalLayer* confirmPurgeNote(QWidget* context, const QString& noteTitle, std::function<void(bool)> done) {
  const QString trimmed = noteTitle.trimmed();
  const QString subject = trimmed.isEmpty() ? QStringLiteral("This note") : trimmed;
  auto* card = new DialogCard(QStringLiteral("Delete forever?"));
  card->addText(QLatin1Char('"') + subject + QStringLiteral("\" will be permanently deleted. This cannot be undone."));
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  QPushButton* purge = card->addButton(QStringLiteral("Delete forever"), true, true, QSize(140, 40));
  QPointer<QWidget> host(context);
  ModalLayer* layer = DialogCard::open(context, card, [host, done = std::move(done)](std::optional<int> result) {
    if (host && done) done(result.value_or(0) == 1);
  });
  QObject::connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(0); });
  QObject::connect(purge, &QPushButton::clicked, layer, [layer] { layer->finish(1); });
  return layer;
}

// The popup deals only in template ids, and the handler turns the chosen id back into the full
// template. It captures its own copy of the list, so the id is resolved against what the popup was
// given even if the saved templates change meanwhile.
ModalLayer* showNoteTemplatePicker(QWidget* context, std::function<void(std::optional<NoteTemplate>)> done) {
  const QList<NoteTemplate> templates = allNoteTemplates();
  QList<PopupAction<>> actions;
  for (const NoteTemplate& t : templates)
    actions.append({t.id, t.label, templateIcon(t.icon), std::nullopt, t.subtitle});
  QPointer<QWidget> host(context);
  return showActionsPopup<QString>(
      context, actions, {std::nullopt, std::nullopt, QStringLiteral("New from template")},
      [host, templates, done = std::move(done)](std::optional<QString> id) {
        if (!host || !done) return;
        if (id) {
          // The first match wins, so ids have to be unique across the list for the right template
          // to come back.
          for (const NoteTemplate& t : templates)
            if (t.id == *id) return done(t);
        }
        // Reached both when the popup closes without a choice and when the id matches no template.
        done(std::nullopt);
      });
}

ModalLayer* showSaveNoteTemplateDialog(QWidget* context, const QString& body,
                                       const std::optional<QString>& suggestedName,
                                       std::function<void(std::optional<NoteTemplate>)> done) {
  auto* card = new DialogCard(QStringLiteral("Save as template"));
  auto* label = plainLabel(QStringLiteral("Name"), card);
  label->setFont(uiFont(13));
  label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().muted().name()));
  card->content()->addWidget(label);
  card->content()->addSpacing(4);
  // Without a suggestion the field starts empty and shows its placeholder.
  auto* field = new QLineEdit(suggestedName.value_or(QString()).trimmed(), card);
  field->setObjectName(QStringLiteral("templateName"));
  field->setPlaceholderText(QStringLiteral("e.g. Client call"));
  field->setMinimumWidth(280);
  field->setAccessibleName(QStringLiteral("Name"));
  card->content()->addWidget(field);
  QPushButton* cancel = card->addButton(QStringLiteral("Cancel"), false);
  QPushButton* save = card->addButton(QStringLiteral("Save"), true);
  QPointer<QWidget> host(context);
  // The field is the card's child: it goes with the layer once the dialog has closed.
  auto name = std::make_shared<QString>();
  ModalLayer* layer = DialogCard::open(context, card, [host, body, name, done = std::move(done)](std::optional<int> result) {
    std::optional<NoteTemplate> saved;
    // Cancel finishes without a result and skips the save. A name of blanks was trimmed to
    // nothing, so it skips it too, and the callback gets no template although the dialog finished
    // with 1. The save does not depend on the host; only the callback does.
    if (result && !name->isEmpty()) saved = saveNoteAsTemplate(body, *name);
    if (host && done) done(saved);
  }, /*outsideCancels=*/true);
  // Save and Return share this path. The name must be copied before finish(), because the result
  // handler reads the shared string and not the field.
  auto accept = [layer, field, name] {
    *name = field->text().trimmed();
    layer->finish(1);
  };
  QObject::connect(save, &QPushButton::clicked, layer, accept);
  QObject::connect(field, &QLineEdit::returnPressed, layer, accept);
  QObject::connect(cancel, &QPushButton::clicked, layer, [layer] { layer->finish(std::nullopt); });
  field->setFocus(Qt::PopupFocusReason);
  // With the suggested name selected, the first key typed replaces it.
  field->selectAll();
  return layer;
}

QRect shareOriginFromContext(const QWidget* context) {
  if (const auto rect = anchorRectOf(context)) return *rect;
  const int width = context && context->window() ? context->window()->width() : 0;
  // Counted from the right edge: in a window 1000 wide the rectangle starts at x = 944 and is 40
  // wide, which leaves 16 beside it.
  return QRect(width - 56, 24, 40, 40);
}

