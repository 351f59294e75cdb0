/*
 * Shows the title of the note the workspace has open and a row of shell actions. The constructor
 * builds the widgets once; afterwards two paths end in refresh(): the workspace's changed signal
 * and a new set of options. Each refresh reads the selection from the workspace and the title from
 * the local store, so the pane keeps no note state of its own.
 */
#include "app/screens/editor_pane.h"

#include <QHBoxLayout>

#include "app/data/local_store.h"
#include "app/screens/stand_in_parts.h"
#include "app/state/workspace_controller.h"

EditorPane::EditorPane(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
                       WorkspaceController* workspace, Options options, QWidget* parent)
    : QWidget(parent), _client(client), _store(std::move(store)), _engine(engine), _workspace(workspace) {
  auto* layout = StandInParts::column(this, QStringLiteral("editorPane"));
  auto* actions = new QHBoxLayout;
  // The buttons look up _options at the moment of the click, so setOptions() can swap the
  // callbacks without connecting anything again.
  _back = StandInParts::button(QStringLiteral("Back"), QStringLiteral("editorBack"),
                               [this] { if (_options.onBack) _options.onBack(); }, this);
  _showNotes = StandInParts::button(QStringLiteral("Show notes list"), QStringLiteral("editorShowNotes"),
                                    [this] { if (_options.onShowNotes) _options.onShowNotes(); }, this);
  _showTags = StandInParts::button(QStringLiteral("Show tags"), QStringLiteral("editorShowTags"),
                                   [this] { if (_options.onShowTags) _options.onShowTags(); }, this);
  _focus = StandInParts::button(QStringLiteral("Focus on note"), QStringLiteral("editorFocus"),
                                [this] { if (_options.onFocus) _options.onFocus(); }, this);
  for (QPushButton* b : {_back, _showNotes, _showTags, _focus}) actions->addWidget(b);
  actions->addStretch(1);
  layout->addLayout(actions);
  _title = StandInParts::title(QString(), this);
  _title->setObjectName(QStringLiteral("editorTitle"));
  layout->addWidget(_title);
  layout->addStretch(1);
  // The pane's page holds no keyboard focus of its own yet: dropping it only tells the workspace.
  workspace->blurEditorHandler.set([] {}, this);
  connect(workspace, &WorkspaceController::changed, this, &EditorPane::refresh);
  // Last, because it touches all four buttons and then fills the title through refresh().
  setOptions(std::move(options));
}

EditorPane::~EditorPane() {
  // The workspace may have gone first; the guarded pointer is null then.
  if (_workspace) _workspace->blurEditorHandler.clearIfOwner(this);
}

void EditorPane::setOptions(Options options) {
  _options = std::move(options);
  _back->setVisible(bool(_options.onBack));
  _showNotes->setVisible(bool(_options.onShowNotes));
  _showTags->setVisible(bool(_options.onShowTags));
  _focus->setVisible(bool(_options.onFocus));
  refresh();
}

void EditorPane::refresh() {
  if (!_workspace) return;
  QString text = QStringLiteral("No note open");
  if (_workspace->composingNew()) {
    text = QStringLiteral("New note");
  } else if (const auto& id = _workspace->selectedNoteId()) {
    // Stays empty when the store is closed, has no such note or throws; each of these ends as
    // "Note not found".
    std::optional<Note> note;
    try {
      if (_store && _store->isOpen()) note = _store->getNote(*id);
    } catch (const std::exception&) {
    }
    text = note ? (note->title.isEmpty() ? QStringLiteral("Untitled") : note->title) : QStringLiteral("Note not found");
  }
  _title->setText(text);
}
