/*
 * Shows scopes, covers, quick filters and tags in one tree, and turns clicks, drops and menu
 * choices into calls on the workspace, the tag operations or the folder import and export. The
 * tree is refilled whole: rebuild() makes a new configuration from the workspace, the pinned tags
 * and the last tags read, and runs again when one of them changes. refresh() starts a read of the
 * tags in the background, which ends in another rebuild(). Menus and dialogs answer later, so
 * their callbacks hold the pane through a QPointer and check it first.
 */
#include "app/screens/tags/tag_pane.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/screens/tags/tag_dialogs.h"
#include "app/screens/tags/tag_pane_footer.h"
#include "app/services/action_screen.h"
#include "app/state/pinned_tags_store.h"
#include "app/state/tag_pane_controller.h"
#include "app/state/workspace_controller.h"
#include "app/util/futures.h"
#include "app/util/tag_paths.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/icon_tool_button.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/screen_routes.h"
#include "app/widgets/tag_tree.h"
#include "app/widgets/theme_colors.h"

namespace {
// Runs the invokable method `signature` on the nearest ancestor that has it.
template <typename... Args>
bool invokeOnAncestor(QWidget* from, const char* name, const char* signature, Args... args) {
  // The walk starts at the parent, so a method of the widget itself is never picked, and the
  // nearest match wins. Only methods known to Qt's meta-object system are found: a plain C++
  // member of the same name is passed over. The direct connection runs the method before this
  // returns.
  for (QWidget* w = from ? from->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (w->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature).constData()) < 0) continue;
    return QMetaObject::invokeMethod(w, name, Qt::DirectConnection, args...);
  }
  return false;
}

// The last case breaks to the return after the switch, so a scope added to the enum without a case
// here would be labelled Tasks. The three functions below follow the same pattern with their own
// last value.
QString scopeLabel(NoteScope scope) {
  switch (scope) {
    case NoteScope::all: return QStringLiteral("All Knowledge");
    case NoteScope::notes: return QStringLiteral("Notes");
    case NoteScope::tasks: break;
  }
  return QStringLiteral("Tasks");
}

AppIcon scopeIcon(NoteScope scope) {
  switch (scope) {
    case NoteScope::all: return AppIcon::mosaic;
    case NoteScope::notes: return AppIcon::notes;
    case NoteScope::tasks: break;
  }
  return AppIcon::checkCircleOutlined;
}

QString filterLabel(QuickFilter filter) {
  switch (filter) {
    case QuickFilter::canopy: return QStringLiteral("Canopy");
    case QuickFilter::inbox: return QStringLiteral("Inbox");
    case QuickFilter::dueToday: return QStringLiteral("Today");
    case QuickFilter::untagged: return QStringLiteral("Untagged");
    case QuickFilter::published: return QStringLiteral("Published");
    case QuickFilter::trash: break;
  }
  return QStringLiteral("Trash");
}

AppIcon filterIcon(QuickFilter filter) {
  switch (filter) {
    case QuickFilter::canopy: return AppIcon::leafOutlined;
    case QuickFilter::inbox: return AppIcon::inboxOutlined;
    case QuickFilter::dueToday: return AppIcon::calendar;
    case QuickFilter::untagged: return AppIcon::labelOff;
    case QuickFilter::published: return AppIcon::globe;
    case QuickFilter::trash: break;
  }
  return AppIcon::deleteOutlined;
}

// The order here is the order of the entries in the tree, with Trash at the end for each scope.
// The tasks scope, for example, gives Canopy, Inbox, Today, Trash.
QList<QuickFilter> filtersOfScope(NoteScope scope) {
  QList<QuickFilter> out;
  switch (scope) {
    case NoteScope::all:
      out = {QuickFilter::canopy, QuickFilter::dueToday, QuickFilter::untagged, QuickFilter::published};
      break;
    case NoteScope::notes: out = {QuickFilter::canopy, QuickFilter::untagged, QuickFilter::published}; break;
    case NoteScope::tasks: out = {QuickFilter::canopy, QuickFilter::inbox, QuickFilter::dueToday}; break;
  }
  // Also without a server: the notes deleted here wait in the device's own trash.
  out.append(QuickFilter::trash);
  return out;
}
}  // namespace

// The source and the operations are built from _config, since the parameter has been moved from by
// then; _config must therefore be declared before both. The two callbacks given to _ops may run
// after the pane is gone: the first then answers false and the second does nothing.
TagPane::TagPane(Config config, QWidget* parent)
    : QWidget(parent),
      _config(std::move(config)),
      _source(new TagPaneController(_config.client, _config.store, _config.engine, this)),
      _ops(_config.client, _config.store, _config.engine, _config.workspace,
           {[self = QPointer<TagPane>(this)] { return self && self->isShown(); },
            [self = QPointer<TagPane>(this)](const QString& text) {
              if (self) self->notify(text);
            }}) {
  setObjectName(QStringLiteral("tagPane"));
  const ThemeColors& theme = ThemeColors::current();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* strip = new QHBoxLayout;
  strip->setContentsMargins(8, 4, 8, 2);
  strip->addStretch(1);
  // The shell changes these with its layout: each button shows while its action is given.
  _pinButton = iconToolButton(this, AppIcon::pushPin, theme.primary, QStringLiteral("Pin tags column"),
                              QStringLiteral("pinTags"));
  connect(_pinButton, &QToolButton::clicked, this, [this] {
    if (_config.onPin) _config.onPin();
  });
  strip->addWidget(_pinButton);
  _hideButton = iconToolButton(this, AppIcon::chevronLeft, theme.muted(), QStringLiteral("Hide tags"),
                               QStringLiteral("hideTags"));
  connect(_hideButton, &QToolButton::clicked, this, [this] {
    if (_config.onHide) _config.onHide();
  });
  strip->addWidget(_hideButton);
  _stripSpacer = new QWidget(this);
  // Shown only when both buttons are hidden. It keeps the strip at 8 pixels plus the margins of 4
  // and 2, 14 in all, instead of letting it shrink to the margins.
  _stripSpacer->setFixedSize(8, 8);
  strip->addWidget(_stripSpacer);
  // Needs both buttons and the spacer, so it can't run any earlier.
  applyShellOptions();
  column->addLayout(strip);

  _progress = new QProgressBar(this);
  _progress->setObjectName(QStringLiteral("syncProgress"));
  _progress->setRange(0, 1000);
  _progress->setTextVisible(false);
  _progress->setFixedHeight(2);
  _progress->setStyleSheet(QStringLiteral("QProgressBar { background: transparent; border: none; }"
                                          " QProgressBar::chunk { background: %1; }")
                               .arg(theme.primary.name()));
  _progress->hide();
  column->addWidget(_progress);
  if (_source->hasSync()) {
    auto showProgress = [this] {
      const double value = _source->syncProgress();
      // The bar counts in thousandths: 0.25 becomes 250, and a value above 1 stops at 1000.
      // Visibility goes by the raw value, so the bar stays up at 1 and hides only when the
      // progress is back at 0 or below.
      _progress->setValue(int(qBound(0.0, value, 1.0) * 1000));
      _progress->setVisible(value > 0);
    };
    connect(_source, &TagPaneController::syncProgressChanged, this, showProgress);
    // The signal tells only of later changes, so a sync already running is picked up by hand.
    showProgress();
  }

  _tree = new TagTree(this);
  column->addWidget(_tree, 1);
  // An empty parent makes the new tag a top-level one.
  connect(_tree, &TagTree::unclaimedSecondaryClick, this, [this] { createTag(QString()); });

  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(withAlpha(theme.outline, 0.5).name(QColor::HexArgb)));
  column->addWidget(divider);

  _footer = new TagPaneFooter([this] { openSettings(); }, [this](QWidget* button) { importExportMenu(button); }, this);
  column->addWidget(_footer);

  connect(&PinnedTagsStore::instance(), &ObservableBase::changed, this, [this] { rebuild(); });
  if (_config.workspace) connect(_config.workspace, &WorkspaceController::changed, this, [this] { onWorkspaceChanged(); });
  // refresh() does not wait for its read, so rebuild() fills the tree right away: the scopes,
  // covers and filters can be used while the tags are still marked as loading.
  refresh();
  rebuild();
}

TagPane::~TagPane() = default;

namespace {
// The pane as the screen of the folder operations: shown while the pane is, with its
// notices in the window's notice area.
class PaneActionScreen : public ActionScreen {
 public:
  explicit PaneActionScreen(TagPane* pane) : ActionScreen(pane), _pane(pane) {}
  bool isShown() const override { return _pane && _pane->isShown(); }
  void showNotice(const QString& text) override {
    // The area is looked up for each notice, so it is the one that belongs to the pane's present
    // place; without one the notice is dropped.
    if (NoticeArea* area = NoticeArea::of(_pane)) area->showNotice(Notice::plain(text));
  }
  void hideNotice() override {
    if (NoticeArea* area = NoticeArea::of(_pane)) area->hideCurrent();
  }

 private:
  QPointer<TagPane> _pane;
};
}  // namespace

// The choices are the ids of importExportMenu(), and the two must be kept in step: an id not
// listed here does nothing. Without a client the call returns at once.
void TagPane::runPortation(const QString& choice) {
  if (!_source->hasClient()) return;
  if (!_actionScreen) _actionScreen = new PaneActionScreen(this);
  // Both places that fill _actionScreen, here and in exportTag(), store a PaneActionScreen, which
  // is what makes this cast valid. It is made on first use and then kept for later runs.
  auto* screen = static_cast<ActionScreen*>(_actionScreen);
  if (choice == QLatin1String("import")) _source->importFromFolder(screen, false);
  else if (choice == QLatin1String("import-files")) _source->importFromFolder(screen, true);
  else if (choice == QLatin1String("export")) _source->exportToFolder(screen, QStringLiteral("your library"));
}

void TagPane::exportTag(const QString& path) {
  if (!_source->hasClient()) return;
  if (!_actionScreen) _actionScreen = new PaneActionScreen(this);
  // For the tag "work" this passes "#work" where the full export passes "your library", and adds
  // "tag:work", an argument the full export leaves at its default.
  _source->exportToFolder(static_cast<ActionScreen*>(_actionScreen), QStringLiteral("#") + path,
                          QStringLiteral("tag:") + path);
}


void TagPane::notify(const QString& text) {
  if (NoticeArea* area = NoticeArea::of(this)) area->showNotice(Notice::plain(text));
}

// The workspace also signals changes that leave the data alone, such as a new selection. Those
// only rebuild the tree; the costly read is started when the data revision has moved.
void TagPane::onWorkspaceChanged() {
  if (_config.workspace && _config.workspace->dataRevision() != _loadedRevision) refresh();
  rebuild();
}

void TagPane::refresh() {
  // The revision moves first, so a failing read is not retried before the next change.
  _loadedRevision = _config.workspace ? _config.workspace->dataRevision() : 0;
  if (!_source->canReadTags()) return;
  // Counting the tags reads every note: on a worker of its own, so that neither the start
  // nor a change waits for it. Only the newest read is shown, so an older one finishing
  // late never covers a change read after it.
  const int asked = ++_readsAsked;
  Futures::then(_source->readTags(), this, [this, asked](QFuture<QList<Tag>> read) {
    // If reads 1 and 2 overlap, _readsAsked is already 2 when read 1 arrives, so read 1 is dropped
    // before it touches any member.
    if (asked != _readsAsked) return;
    _readsDone = asked;
    // Set before the result is opened, so a failed read also ends the loading state.
    _tagsRead = true;
    try {
      // result() rethrows a failure of the worker before the assignment, so _tags keeps the last
      // list that was read well.
      _tags = read.result();
    } catch (const std::exception& e) {
      qWarning("tag pane: tags not loaded: %s", e.what());
    }
    // Runs before the signal, so a listener of tagsLoaded() finds the tree already configured with
    // the new tags.
    rebuild();
    emit tagsLoaded();
  });
}

void TagPane::rebuild() {
  WorkspaceController* w = _config.workspace;
  // Without a workspace the tree keeps the configuration it has.
  if (!w) return;
  // While the map or graph is up, no scope is marked as selected; the cover's own entry is marked
  // instead. The quick filters keep their mark either way.
  const bool coverShown = w->activeCover().has_value();
  TagTreeConfig c;
  c.tags = _tags;
  c.tagsLoading = !_tagsRead;
  c.selectedTag = w->activeTag();
  c.pinned = PinnedTagsStore::instance().value();
  c.onSelect = [this](const QString& path) {
    _config.workspace->selectTag(path);
    // The cover is asked for after selectTag(), so what counts is whether one is still up then,
    // not whether one was up at the click.
    if (_config.compact || _config.workspace->activeCover()) closeDrawer();
  };
  c.onTagActions = [this](const QString& path, const QPoint& pos) { tagActions(path, pos); };
  c.onDropNote = [this](const QString& path, const QString& id) { _ops.dropNoteOnTag(path, id); };
  c.onDropTag = [this](const QString& dragged, const QString& target) { _ops.reparentTag(dragged, target); };

  for (NoteScope scope : NoteScope::values) {
    TagFilterEntry e{scopeLabel(scope), scopeIcon(scope), w->activeScope() == scope && !coverShown,
                     [this, scope] {
                       // Choosing a scope also leaves the map or graph; otherwise the cover would
                       // still count as shown and the chosen scope would stay unmarked.
                       _config.workspace->setCover(std::nullopt);
                       _config.workspace->selectScope(scope);
                       if (_config.compact) closeDrawer();
                     },
                     {}};
    // All Knowledge gets no drop handler; its onDrop stays empty.
    if (scope != NoteScope::all) e.onDrop = [this, scope](const QString& id) { _ops.dropNoteOnScope(scope, id); };
    c.scopes.append(std::move(e));
  }
  c.covers.append({QStringLiteral("Map"), AppIcon::mapFolded, w->mapView(),
                   [this] {
                     // Reads the state at the click rather than the one captured at the rebuild,
                     // so a second click turns the map off again. Unlike the scopes, the covers
                     // ask for the drawer to close in every layout.
                     _config.workspace->setMapView(!_config.workspace->mapView());
                     closeDrawer();
                   },
                   {}});
  c.covers.append({QStringLiteral("Graph"), AppIcon::hub, w->graphView(),
                   [this] {
                     _config.workspace->setGraphView(!_config.workspace->graphView());
                     closeDrawer();
                   },
                   {}});
  // The list depends on the active scope, so choosing another scope can change which filters are
  // offered.
  for (QuickFilter filter : filtersOfScope(w->activeScope())) {
    TagFilterEntry e{filterLabel(filter), filterIcon(filter), w->activeFilter() == filter,
                     [this, filter] {
                       WorkspaceController* ws = _config.workspace;
                       // A click on the active filter clears it: with Inbox active, Inbox gives
                       // none, while Trash replaces it.
                       ws->selectFilter(ws->activeFilter() == filter ? std::nullopt : std::optional(filter));
                       if (_config.compact || ws->activeCover()) closeDrawer();
                     },
                     {}};
    if (filter != QuickFilter::untagged)
      e.onDrop = [this, filter](const QString& id) { _ops.dropNoteOnFilter(filter, id); };
    c.filters.append(std::move(e));
  }
  _tree->setConfig(std::move(c));
}

// The tree needs no rebuild here, because its handlers read _config.compact when clicked and so
// follow the new value. An empty function hides the matching button.
void TagPane::setShellOptions(bool compact, std::function<void()> onHide, std::function<void()> onPin) {
  _config.compact = compact;
  _config.onHide = std::move(onHide);
  _config.onPin = std::move(onPin);
  applyShellOptions();
}

void TagPane::applyShellOptions() {
  _pinButton->setVisible(bool(_config.onPin));
  _hideButton->setVisible(bool(_config.onHide));
  _stripSpacer->setVisible(!_config.onPin && !_config.onHide);
}

// When no ancestor offers the method, the false result is ignored and nothing happens, so callers
// need not know whether the pane sits in a drawer.
void TagPane::closeDrawer() { invokeOnAncestor(this, "closeDrawer", "closeDrawer()"); }

void TagPane::openSettings() {
  ScreenRoutes::current().openSettings(this, _config.client, _config.engine, _config.onConfigChanged);
}

// The pinned state is read once, when the menu opens, and only picks the wording; the choice
// itself goes to toggleCanopy(). The ids in this list must match the comparisons in the callback
// below.
void TagPane::tagActions(const QString& path, const QPoint& globalPos) {
  const bool pinned = PinnedTagsStore::instance().contains(path);
  const QList<PopupAction<>> actions{
      {QStringLiteral("subtag"), QStringLiteral("New sub-tag…"), AppIcon::add, std::nullopt,
       QStringLiteral("Inside #") + path},
      {QStringLiteral("canopy"), pinned ? QStringLiteral("Remove from Canopy") : QStringLiteral("Add to Canopy"),
       AppIcon::leafOutlined},
      {QStringLiteral("rename"), QStringLiteral("Rename tag"), AppIcon::editDocument},
      {QStringLiteral("move"), QStringLiteral("Move to…"), AppIcon::folderMove, std::nullopt,
       QStringLiteral("Re-nest under another tag")},
      {QStringLiteral("export"), QStringLiteral("Export…"), AppIcon::share, std::nullopt,
       QStringLiteral("This tag and everything nested under it")},
      {QStringLiteral("delete"), QStringLiteral("Delete tag"), AppIcon::deleteOutlined, std::nullopt,
       QStringLiteral("Notes are kept; the tag is removed"), true},
  };
  PopupOptions options;
  // The click comes in screen coordinates, while the popup is anchored in those of the window.
  options.anchor = QPointF(window()->mapFromGlobal(globalPos));
  options.title = QStringLiteral("#") + path;
  QPointer<TagPane> self(this);
  showActionsPopup<QString>(this, actions, options, [self, path](std::optional<QString> choice) {
    // The menu may close without a choice, and the pane may have been hidden or destroyed while it
    // was open.
    if (!self || !self->isShown() || !choice) return;
    TagPane* pane = self;
    if (*choice == QLatin1String("subtag")) {
      pane->createTag(path);
    } else if (*choice == QLatin1String("canopy")) {
      pane->_source->toggleCanopy(path);
    } else if (*choice == QLatin1String("rename")) {
      showRenameTagDialog(pane, path, [self, path](std::optional<QString> renamed) {
        // The answer is handed on still optional, so rewriteTag() also gets the none of a
        // cancelled dialog.
        if (self) self->_ops.rewriteTag(path, renamed, QStringLiteral("Renamed"));
      });
    } else if (*choice == QLatin1String("move")) {
      showMoveTagDialog(pane, path, [self, path](std::optional<QString> moved) {
        if (!moved || !self || !self->isShown()) return;
        // The dialog gives the tag's full new path, but reparentTag() takes the new parent, as it
        // does for a tag dropped on another. Moving a tag under "work" therefore passes "work"
        // here.
        self->_ops.reparentTag(path, tagParent(*moved));
      });
    } else if (*choice == QLatin1String("export")) {
      pane->exportTag(path);
    } else if (*choice == QLatin1String("delete")) {
      showDeleteTagDialog(pane, path, [self, path](bool yes) {
        if (yes && self) self->_ops.deleteTag(path);
      });
    }
  });
}

// The parent is empty for a click on free space in the tree and the tag's own path for a new
// sub-tag.
void TagPane::createTag(const QString& parent) {
  QPointer<TagPane> self(this);
  showNewTagDialog(this, parent, [self](std::optional<QString> path) {
    // Checked again because the dialog stays open for as long as the user likes.
    if (!path || !self || !self->isShown()) return;
    self->_ops.createTag(*path);
  });
}

void TagPane::importExportMenu(QWidget* button) {
  const QList<PopupAction<>> actions{
      {QStringLiteral("import"), QStringLiteral("Import Markdown folder…"), AppIcon::folderOpen, std::nullopt,
       QStringLiteral("A folder of .md or .txt notes")},
      {QStringLiteral("import-files"), QStringLiteral("Import files as notes…"), AppIcon::notePlus, std::nullopt,
       QStringLiteral("Each PDF, drawing, or document becomes a note")},
      {QStringLiteral("export"), QStringLiteral("Export everything…"), AppIcon::share, std::nullopt,
       QStringLiteral("All notes as Markdown into a folder")},
  };
  PopupOptions options;
  // Without a rectangle for the button the anchor is left unset, and the popup opens with its
  // default placement.
  if (const auto rect = anchorRectOf(button)) options.anchorRect = QRectF(*rect);
  options.title = QStringLiteral("Import / Export");
  QPointer<TagPane> self(this);
  showActionsPopup<QString>(this, actions, options, [self](std::optional<QString> choice) {
    if (!self || !self->isShown() || !choice) return;
    self->runPortation(*choice);
  });
}
