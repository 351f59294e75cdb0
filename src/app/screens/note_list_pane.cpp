/*
 * Builds a header of buttons around a search field, above a plain text line and empty space. The
 * buttons look up their callbacks in _options at the moment of the click, so setOptions() can
 * replace them without reconnecting anything. The pane also registers itself with the workspace as
 * the target for focusing the search, and withdraws when destroyed.
 */
#include "app/screens/note_list_pane.h"

#include <QHBoxLayout>
#include <QLineEdit>

#include "app/screens/stand_in_parts.h"
#include "app/state/workspace_controller.h"

NoteListPane::NoteListPane(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
                           WorkspaceController* workspace, Options options, QWidget* parent)
    : QWidget(parent), _client(client), _store(std::move(store)), _engine(engine), _workspace(workspace) {
  auto* layout = StandInParts::column(this, QStringLiteral("noteListPane"));
  auto* header = new QHBoxLayout;
  _tags = StandInParts::button(QStringLiteral("Tags"), QStringLiteral("listTagsButton"),
                               [this] { if (_options.onOpenTags) _options.onOpenTags(); }, this);
  _pin = StandInParts::button(QStringLiteral("Pin"), QStringLiteral("listPinButton"),
                              [this] { if (_options.onPinTags) _options.onPinTags(); }, this);
  _pin->setToolTip(QStringLiteral("Pin tags column"));
  _search = new QLineEdit(this);
  _search->setObjectName(QStringLiteral("listSearch"));
  _search->setPlaceholderText(QStringLiteral("Search notes"));
  _focus = StandInParts::button(QStringLiteral("Focus"), QStringLiteral("listFocusButton"),
                                [this] { if (_options.onEnterFocus) _options.onEnterFocus(); }, this);
  _focus->setToolTip(QStringLiteral("Focus on note"));
  header->addWidget(_tags);
  header->addWidget(_pin);
  header->addWidget(_search, 1);
  header->addWidget(_focus);
  layout->addLayout(header);
  layout->addWidget(StandInParts::line(QStringLiteral("Notes"), this));
  layout->addStretch(1);
  // The handler captures this pane, so the destructor must withdraw it. The workspace is used
  // unchecked here and must not be null.
  workspace->focusSearchHandler.set([this] { _search->setFocus(Qt::ShortcutFocusReason); }, this);
  // Comes last because setOptions() dereferences the three buttons.
  setOptions(std::move(options));
}

NoteListPane::~NoteListPane() {
  // The workspace may be destroyed before the pane; the QPointer is null then and there is nothing
  // to withdraw.
  if (_workspace) _workspace->focusSearchHandler.clearIfOwner(this);
}

void NoteListPane::setOptions(Options options) {
  _options = std::move(options);
  _tags->setVisible(_options.showTagsButton);
  _tags->setToolTip(_options.onPinTags ? QStringLiteral("Tags drawer · long-press to pin column")
                                       : QStringLiteral("Tags"));
  // An empty callback hides its button. With only showTagsButton set, just the Tags button shows,
  // with the short tooltip.
  _pin->setVisible(bool(_options.onPinTags));
  _focus->setVisible(bool(_options.onEnterFocus));
}
