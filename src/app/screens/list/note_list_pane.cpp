/*
 * Shows the note list with its header, tag banner, trash view and floating buttons, and turns
 * input into calls on NoteListCore and the workspace. State flows one way: the core's signals run
 * syncList(), syncState() and syncSelection(), which copy it into the row model and the widgets.
 * Taps, swipes, menus, keys, dropped files and dictation go the other way, and the display follows
 * once the core reports back. Dialogs and futures answer later, so their handlers check a QPointer
 * before they touch the pane.
 */
#include "app/screens/list/note_list_pane.h"

#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/models/note_template.h"
#include "app/screens/list/dictation_popup.h"
#include "app/screens/list/list_layout.h"
#include "app/screens/list/server_trash_view.h"
#include "app/screens/shared/note_dialogs.h"
#include "app/services/action_screen.h"
#include "app/services/app_prefs.h"
#include "app/services/attachment_cache.h"
#include "app/services/file_ingest.h"
#include "app/services/media_links.h"
#include "app/state/note_list_core.h"
#include "app/state/note_list_reach.h"
#include "app/state/workspace_controller.h"
#include "app/util/futures.h"
#include "app/util/note_row_text.h"
#include "app/util/shortcuts.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/after_paint.h"
#include "app/widgets/fab_stack.h"
#include "app/widgets/file_drop_veil.h"
#include "app/widgets/glass_card.h"
#include "app/widgets/icon_painter.h"
#include "app/widgets/key_bindings.h"
#include "app/widgets/note_list_frame.h"
#include "app/widgets/note_thumbnails.h"
#include "app/widgets/notice_area.h"
#include "app/widgets/plain_label.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
const QColor kCanopyGreen(0x2E, 0x7D, 0x32);
constexpr int kLongPressMs = 500;

// The button shows an icon without text, so the tooltip doubles as its name for assistive
// technology.
QToolButton* headerButton(QWidget* parent, AppIcon icon, const QString& tooltip, const QString& name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setIcon(makeIcon(icon, ThemeColors::current().onSurface, 20));
  b->setIconSize(QSize(20, 20));
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setFixedSize(32, 32);
  return b;
}

// A missing status and an empty one both make a plain note. This decides whether a swipe from the
// start reschedules or pins, and whether "Reschedule" is offered at all.
bool isTask(const Note& note) { return note.status && !note.status->isEmpty(); }

// Read from the preferences at each call, so the menu follows a changed setting.
QString rescheduleWord() { return rescheduleTargetLabel(AppPrefs::rescheduleTarget().value()).toLower(); }

// The pane as the screen of a file import: its notices go to the window's notice area
// while the pane is shown.
class PaneScreen : public ActionScreen {
 public:
  explicit PaneScreen(QWidget* pane) : ActionScreen(pane), _pane(pane) {}
  // False too when a parent of the pane is hidden, and once the pane has been deleted.
  bool isShown() const override { return _pane && _pane->isVisible(); }
  void showNotice(const QString& text) override {
    if (_pane) NoticeArea::of(_pane)->showNotice(Notice::plain(text));
  }
  void hideNotice() override {
    if (_pane) NoticeArea::of(_pane)->hideCurrent();
  }

 private:
  QPointer<QWidget> _pane;
};

// The image of a thumbnail address: server attachments through the attachment cache,
// other addresses fetched as they are, without the token.
QFuture<QImage> loadThumbnail(const std::function<QString(const QString&)>& addressOf, const QString& reference) {
  // A reference without an address becomes a failed future, so the caller handles it the same way
  // as a failed download.
  const auto source = attachmentThumb(reference, addressOf);
  if (!source) return Futures::failed<QImage>(std::make_exception_ptr(std::runtime_error("no image address")));
  if (const auto* attachment = std::get_if<AttachmentImage>(&*source)) return attachment->load();
  return std::get<NetworkImage>(*source).load();
}

// The list area: one child laid over the whole area, shifted while the list slides in.
class SlidingArea : public QWidget {
 public:
  explicit SlidingArea(QWidget* parent) : QWidget(parent) {}
  // The child sits in no layout, since a layout would put it back in place during the slide.
  void setChild(QWidget* child) {
    _child = child;
    place();
  }
  void setShift(int x) {
    _shift = x;
    place();
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  // Shared by the child, shift and resize paths, so a resize in mid-slide keeps the current shift.
  // The child keeps the full width; what is shifted past the right edge is cut off.
  void place() {
    if (_child) _child->setGeometry(_shift, 0, width(), height());
  }
  QWidget* _child = nullptr;
  int _shift = 0;
};
}  // namespace

NoteListPane::NoteListPane(CorvelClient* client, std::shared_ptr<LocalStore> store, SyncEngine* engine,
                           WorkspaceController* workspace, Options options, QWidget* parent)
    : QWidget(parent),
      _client(client),
      _reach(std::make_unique<NoteListReach>(client, store, engine)),
      _ws(workspace),
      _options(std::move(options)) {
  setObjectName(QStringLiteral("noteListPane"));
  setAcceptDrops(true);

  NoteListCore::Collaborators c;
  c.client = client;
  // The pointer can be moved away here because _reach was given it earlier, in the initialiser
  // list.
  c.store = std::move(store);
  c.workspace = workspace;
  c.engine = engine;
  c.heldWholeMax = _options.heldWholeMax;
  c.reconcileReminders = _reach->reminderReconciler();
  // The rest of a long list is read once its top is on screen: the window's first frame
  // does not wait for 100,000 rows.
  c.afterFirstPage = [this](std::function<void()> rest) { AfterPaint::run(listView()->viewport(), std::move(rest)); };
  // The core is made before the views that need it but started at the end of the constructor: its
  // afterFirstPage callback goes through listView(), and _frame does not exist yet.
  _core = std::make_unique<NoteListCore>(c);
  // The lambda holds the address function itself and not the pane, so a load does not depend on
  // the pane's members.
  _thumbnails = new NoteThumbnails(
      [addressOf = _reach->imageAddresses()](const QString& ref) { return loadThumbnail(addressOf, ref); }, this);
  _model.setThumbFinder(thumbUrls);
  _screen = new PaneScreen(this);
  // The list is loaded without bodies; a card reads its own when it is first shown, unless
  // the reader's thread read it with the note.
  _model.setBodySource(_reach->bodies());

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(this);
  buildHeader(header);
  column->addWidget(header);

  _banner = new QWidget(this);
  _banner->setObjectName(QStringLiteral("tagBanner"));
  auto* bannerRow = new QHBoxLayout(_banner);
  bannerRow->setContentsMargins(14, 2, 8, 4);
  _bannerText = plainLabel(_banner);
  _bannerText->setObjectName(QStringLiteral("tagBannerText"));
  _bannerText->setFont(uiFont(13, 700));
  // With an ignored width, a long tag cannot widen the pane; syncState() shortens the text to the
  // room it gets.
  _bannerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  bannerRow->addWidget(_bannerText, 1);
  QToolButton* closeTag = headerButton(_banner, AppIcon::close, QStringLiteral("Clear tag"), "tagBannerClose");
  closeTag->setFixedSize(26, 26);
  closeTag->setIconSize(QSize(14, 14));
  bannerRow->addWidget(closeTag);
  // The tag is cleared in the workspace alone. The banner hides when syncState() finds no active
  // tag in the core.
  connect(closeTag, &QToolButton::clicked, this, [this] {
    if (_ws) _ws->selectTag(std::nullopt);
  });
  _banner->hide();
  column->addWidget(_banner);

  auto* area = new SlidingArea(this);
  _listArea = area;
  _stack = new QStackedWidget(area);
  area->setChild(_stack);
  _frame = new NoteListFrame(&_model, _thumbnails, _stack);
  _trash = new ServerTrashView(_core.get(), _thumbnails, _stack);
  _stack->addWidget(_frame);
  _stack->addWidget(_trash);
  column->addWidget(area, 1);

  NoteListView* view = _frame->view();
  view->setDragEnabledForNotes(true);
  // The checks must match onSwipe(): towards the start deletes, towards the end reschedules a task
  // and pins or unpins any other note. The leaf shows the state to come: outlined for a pinned
  // note, filled for an unpinned one.
  view->setSwipeBackground([](const Note& note, SwipeDirection dir) {
    const ThemeColors& theme = ThemeColors::current();
    if (dir == SwipeDirection::endToStart)
      return SwipeBackground{withAlpha(theme.error, 0.16), AppIcon::deleteOutlined, theme.error};
    if (isTask(note)) return SwipeBackground{withAlpha(theme.primary, 0.16), AppIcon::reschedule, theme.primary};
    return SwipeBackground{withAlpha(kCanopyGreen, 0.18), note.pinned ? AppIcon::leafOutlined : AppIcon::leafFilled,
                           kCanopyGreen};
  });
  view->setRowActions([this](int row) { return rowSemanticsActions(_model.noteAt(row)); });
  connect(view, &NoteListView::tapped, this, &NoteListPane::onTap);
  connect(view, &NoteListView::swipeCommitted, this,
          [this](int row, SwipeDirection dir) { onSwipe(row, dir == SwipeDirection::startToEnd); });
  connect(view, &NoteListView::contextMenuRequested, this, &NoteListPane::openContextMenu);
  connect(view, &NoteListView::refreshRequested, this, &NoteListPane::syncAndRefresh);

  connect(_core.get(), &NoteListCore::listChanged, this, &NoteListPane::syncList);
  // Cards read ahead go straight into the model, without a pass through syncList().
  connect(_core.get(), &NoteListCore::cardsPrefetched, this,
          [this](const PrefetchedCards& cards) { _model.addPrefetchedCards(cards); });
  connect(_core.get(), &NoteListCore::stateChanged, this, &NoteListPane::syncState);
  connect(_core.get(), &NoteListCore::selectionChanged, this, &NoteListPane::syncSelection);
  connect(_core.get(), &NoteListCore::tagChanged, this, &NoteListPane::startTransition);
  connect(_core.get(), &NoteListCore::editorTookFocus, this, [this] { _search->clearFocus(); });
  connect(_core.get(), &NoteListCore::searchTextCleared, this, [this] {
    // clear() emits textChanged before it returns. The flag keeps the core from taking its own
    // clearing for something the user typed.
    _settingSearchText = true;
    _search->clear();
    _settingSearchText = false;
  });
  // The core asks through this function when it needs to know, so no copy of the focus state has
  // to be kept up to date.
  _core->setSearchFocused([this] { return _search->hasFocus(); });

  bindKeys();
  if (_ws) {
    // The pane is given as owner, which lets the code below and the destructor tell its own
    // handler from a cover's.
    _ws->selectAdjacentHandler.set([core = _core.get()](int delta) { core->selectAdjacent(delta); }, this);
    _ws->focusSearchHandler.set([this] { focusSearch(); }, this);
    // A cover takes the search key while it shows; once none shows, the key is the list's again.
    connect(_ws, &WorkspaceController::changed, this, [this] {
      // The owner check avoids setting the handler again at every change of the workspace.
      if (!_ws->activeCover() && _ws->focusSearchHandler.owner() != this)
        _ws->focusSearchHandler.set([this] { focusSearch(); }, this);
    });
  }
  // Started after the connections are made, so that no signal is missed. The three syncs then show
  // the state as it stands, even if start() has sent none.
  _core->start();
  syncState();
  syncList();
  syncSelection();
}

NoteListPane::~NoteListPane() {
  delete _transition;  // its end touches the list area, which goes with the children
  if (_ws) {
    _ws->selectAdjacentHandler.clear();
    // A cover may hold the search handler at this moment; clearing it only as its owner leaves the
    // cover's in place.
    _ws->focusSearchHandler.clearIfOwner(this);
  }
  // The child widgets are deleted after this body, so a signal the core sends while it is disposed
  // still finds them.
  _core->dispose();
}

NoteListView* NoteListPane::listView() const { return _frame->view(); }

// --- Header --------------------------------------------------------------------------------

void NoteListPane::buildHeader(QWidget* header) {
  header->setObjectName(QStringLiteral("noteListHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(10, 10, 10, 8);
  row->setSpacing(4);
  // The shell changes the options with its layout: the buttons are made once and show
  // while their options ask for them (applyOptions).
  _tagsButton = headerButton(header, AppIcon::menu, QStringLiteral("Tags"), "tagsButton");
  // Tells a long press from a click. Released after 300 ms, the timer is stopped, `held` is false
  // and the click opens the tags. Released after 600 ms, the timeout at 500 ms has pinned the
  // column and set `held`, so the click that Qt sends after the release is ignored.
  auto* hold = new QTimer(_tagsButton);
  hold->setSingleShot(true);
  hold->setInterval(kLongPressMs);
  // Shared by the lambdas below, which outlive this function; a local variable would be gone when
  // they run.
  auto held = std::make_shared<bool>(false);
  connect(_tagsButton, &QToolButton::pressed, hold, [hold, held] {
    *held = false;
    hold->start();
  });
  connect(hold, &QTimer::timeout, this, [this, held] {
    *held = true;
    if (_options.onPinTags) _options.onPinTags();
  });
  connect(_tagsButton, &QToolButton::released, hold, &QTimer::stop);
  // A right-click or the context-menu key pins the column as the long press does.
  _tagsButton->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(_tagsButton, &QWidget::customContextMenuRequested, this, [this] {
    if (_options.onPinTags) _options.onPinTags();
  });
  connect(_tagsButton, &QToolButton::clicked, this, [this, held] {
    if (!*held && _options.onOpenTags) _options.onOpenTags();
  });
  row->addWidget(_tagsButton);
  _pinButton = headerButton(header, AppIcon::pushPin, QStringLiteral("Pin tags column"), "pinTagsButton");
  connect(_pinButton, &QToolButton::clicked, this, [this] {
    if (_options.onPinTags) _options.onPinTags();
  });
  row->addWidget(_pinButton);

  const ThemeColors& theme = ThemeColors::current();
  _search = new QLineEdit(header);
  _search->setObjectName(QStringLiteral("searchField"));
  _search->setPlaceholderText(QStringLiteral("Search notes"));
  _search->setAccessibleName(QStringLiteral("Search notes"));
  _search->setFont(uiFont(13.5));
  _search->setFixedHeight(32);
  // The two translucent colours are written as HexArgb, since name() alone would lose their alpha.
  _search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                                        " border-radius: 10px; padding: 0 6px; }"
                                        " QLineEdit:focus { border: 1px solid %4; }")
                             .arg(withAlpha(theme.onSurface, 0.06).name(QColor::HexArgb), theme.onSurface.name(),
                                  withAlpha(theme.outline, 0.5).name(QColor::HexArgb), theme.primary.name()));
  // The field's icons are buttons to assistive technology, read by their actions' text.
  _search->addAction(makeIcon(AppIcon::search, theme.muted(), 16), QLineEdit::LeadingPosition)
      ->setText(QStringLiteral("Search"));
  // A later trailing action stands further left: the clear button goes in first.
  _clear = _search->addAction(makeIcon(AppIcon::close, theme.muted(), 14), QLineEdit::TrailingPosition);
  _clear->setToolTip(QStringLiteral("Clear search"));
  _clear->setText(_clear->toolTip());
  _clear->setObjectName(QStringLiteral("clearSearch"));
  _clear->setVisible(false);
  _offline = _search->addAction(makeIcon(AppIcon::cloudOffOutlined, theme.muted(), 16), QLineEdit::TrailingPosition);
  _offline->setToolTip(QStringLiteral("Offline — showing this device's results"));
  _offline->setText(_offline->toolTip());
  _offline->setObjectName(QStringLiteral("offlineMarker"));
  _offline->setVisible(false);
  connect(_clear, &QAction::triggered, this, [this] { _core->clearSearch(); });
  connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
    // The clear button follows the text even when the core cleared it; only the report to the core
    // is held back by the flag.
    _clear->setVisible(!text.isEmpty());
    if (!_settingSearchText) _core->onSearchChanged(text);
  });
  // Mouse presses on the field are watched in eventFilter(), which asks the editor to let go.
  _search->installEventFilter(this);
  row->addWidget(_search, 1);

  _sortButton = headerButton(header, AppIcon::sort, QStringLiteral("Sort notes"), "sortButton");
  connect(_sortButton, &QToolButton::clicked, this, &NoteListPane::showSortMenu);
  row->addWidget(_sortButton);
  _focusButton = headerButton(header, AppIcon::fullscreen, QStringLiteral("Focus on note"), "focusButton");
  connect(_focusButton, &QToolButton::clicked, this, [this] {
    if (_options.onEnterFocus) _options.onEnterFocus();
  });
  row->addWidget(_focusButton);
  // Sets the buttons' first visibility and tooltip from the options given to the constructor.
  applyOptions();
}

// Updates the header alone: heldWholeMax went to the core when the pane was made, and a new value
// does not reach it from here.
void NoteListPane::setOptions(Options options) {
  _options = std::move(options);
  applyOptions();
}

void NoteListPane::applyOptions() {
  if (!_tagsButton) return;
  const QString tip =
      _options.onPinTags ? QStringLiteral("Tags drawer · right-click to pin column") : QStringLiteral("Tags");
  _tagsButton->setToolTip(tip);
  _tagsButton->setAccessibleName(tip);
  _tagsButton->setVisible(_options.showTagsButton);
  // A button whose callback is empty would do nothing, so it is hidden; the callbacks themselves
  // serve as the switches.
  _pinButton->setVisible(bool(_options.onPinTags));
  _focusButton->setVisible(bool(_options.onEnterFocus));
}

bool NoteListPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _search && event->type() == QEvent::MouseButtonPress && _ws) {
    // The press has already given the field the keyboard (a click always may: see
    // syncSelection); the editor lets go of its caret, so that nothing it still has
    // in flight takes the keyboard back.
    _ws->requestEditorBlur();
  }
  return QWidget::eventFilter(watched, event);
}

void NoteListPane::bindKeys() {
  _keys = new KeyBindings(this);
  // While the search field has the keyboard, these keys belong to its text: Delete must remove a
  // character there, not the selected note.
  auto outsideSearch = [this] { return !_search->hasFocus(); };
  _keys->add(plainActivator(Qt::Key_Delete), [this] { deleteSelected(); }, outsideSearch);
  _keys->add(desktopActivator(Qt::Key_Backspace), [this] { deleteSelected(); }, outsideSearch);
  _keys->add(desktopActivator(Qt::Key_Down, {.alt = true}), [this] { _core->selectAdjacent(1); }, outsideSearch);
  _keys->add(desktopActivator(Qt::Key_Up, {.alt = true}), [this] { _core->selectAdjacent(-1); }, outsideSearch);
  // Has no such condition, so it also works while the field already has the focus.
  _keys->add(desktopActivator(Qt::Key_F, {.shift = true}), [this] { focusSearch(); });
  // The keyboard's pull to refresh.
  _keys->add(plainActivator(Qt::Key_F5), [this] { syncAndRefresh(); });

  _searchKeys = new KeyBindings(_search);
  // Escape works in two steps: the first press clears the text, and a press in the empty field
  // gives up the focus.
  _searchKeys->add(plainActivator(Qt::Key_Escape), [this] {
    if (!_search->text().isEmpty()) _core->clearSearch();
    else _search->clearFocus();
  });
}

// --- Showing the core ----------------------------------------------------------------------

void NoteListPane::syncList() {
  // A long list held whole is ordered on a worker: the rows stay as they are until its order
  // comes, and the rules are taken as shown only then (the top note is not kept through them).
  if (!_core->shownRows()) {
    // Called for its effect: afterwards reordering() tells whether the order is being made on a
    // worker. In that case _shownRules stays as it was, so the call that brings the rows still
    // sees the rules as changed.
    _core->visibleNotes();
    if (_core->reordering()) {
      syncState();
      return;
    }
  }
  // Sort field, shared ids and query go in before the rows, so that new rows are not laid out by
  // the old ones.
  _model.setSortField(_core->sort().field);
  _model.setSharedIds(_core->sharedIds());
  _model.setQuery(_core->query());
  const ListRules rules{_core->query(),        _core->activeTag(), _core->activeFilter(),   _core->activeScope(),
                        _core->sort(),         _core->hideCompleted(), _core->trashActive()};
  const auto apply = [&] {
    if (const auto rows = _core->shownRows()) {
      // The listed changes fit only the source they were worked out from. If the model shows
      // exactly that one, they are applied row by row; if it shows another, the new source
      // replaces it whole; if it already holds the new one, nothing is done.
      const NoteListCore::RowsUpdate update = _core->takeRowsUpdate();
      // Rows written move one by one: the view keeps its place.
      if (rows != _model.source() && update.from && update.from == _model.source())
        _model.updateSource(rows, update.changes, update.written);
      else if (rows != _model.source())
        _model.setSource(rows);
    } else {
      // Without shared rows the model takes the core's visible notes as a plain list.
      _model.setNotes(_core->visibleNotes());
    }
  };
  // Many notes written at once (a sync's pages) come as the whole list read again.
  if (_shownRules == rules)
    _frame->view()->keepTopNoteThrough(apply);
  else
    apply();
  // Remembered for the next call. Equal rules mean that just the notes changed, so the top note
  // keeps its place; a new query, tag, filter, scope or sort order shows the list without that.
  _shownRules = rules;
  syncState();
}

void NoteListPane::syncState() {
  const bool trash = _core->trashActive();
  // The cast gives both branches one pointer type, which the conditional needs.
  _stack->setCurrentWidget(trash ? static_cast<QWidget*>(_trash) : _frame);
  if (trash) {
    _trash->sync();
  } else {
    _frame->setLoading(_core->loading());
    // The message waits for the loading to end, so an empty list is not called empty while its
    // notes are still being read.
    _frame->setEmptyText(!_core->loading() && _core->shownCount() == 0 ? _core->emptyListMessage() : QString());
  }
  _offline->setVisible(_core->showOfflineMarker());
  // A search works while the index is built (by reading every note); the field says so.
  const auto indexed = _core->searchIndexProgress();
  // At a progress of 42 the field reads "Search notes (indexing, 42 %)".
  _search->setPlaceholderText(indexed ? QStringLiteral("Search notes (indexing, %1 %)").arg(*indexed)
                                      : QStringLiteral("Search notes"));

  const auto tag = _core->activeTag();
  _banner->setVisible(tag.has_value());
  if (tag) {
    const QString text = QStringLiteral("#") + *tag;
    _bannerText->setToolTip(plainToolTip(text));
    // Shortened to the label's current width, but to no less than 40 px, since the label may not
    // be laid out yet. resizeEvent() calls back here for the final width, and the tooltip holds
    // the full tag.
    _bannerText->setText(_bannerText->fontMetrics().elidedText(text, Qt::ElideRight, qMax(40, _bannerText->width())));
    _bannerText->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeColors::current().onSurface.name()));
  }

  const bool dictation = _reach->serverConfigured();
  // FabStack takes its callbacks when it is made, so it is made anew when dictation becomes
  // available or goes away. On other calls the old one stays, because syncState() runs often.
  if (!_fabs || dictation != _fabsWithDictate) {
    delete _fabs;
    _fabsWithDictate = dictation;
    std::function<void()> onDictate;
    if (dictation) onDictate = [this] { dictate(); };
    _fabs = new FabStack([this] { if (_ws) _ws->composeNew(); }, [this] { composeFromTemplate(); }, onDictate, this);
    _fabs->show();
    // The stack is in no layout, so a new one has to be placed by hand at once.
    placeOverlays();
  }
}

void NoteListPane::syncSelection() {
  if (_ws) {
    // A note being composed has no row yet, so no row is marked meanwhile, even if the workspace
    // still has a selected id.
    _model.setSelectedId(_ws->composingNew() ? std::nullopt : _ws->selectedNoteId());
    // While the editor holds the keyboard, Tab does not move it into the field; a click
    // does. Without focus at the press, Qt would hand the keyboard to the nearest parent
    // that takes clicks, the editor would drop its flag on that move, and the field
    // would be left without the keyboard and the keys typed next lost.
    _search->setFocusPolicy(_ws->editorFocused() ? Qt::ClickFocus : Qt::StrongFocus);
  }
}

void NoteListPane::startTransition() {
  // Deleting the running animation calls its destroyed handler at once, which resets the shift and
  // removes the graphics effect. It must therefore happen before the new effect is set, or it
  // would remove that one.
  if (_transition) delete _transition;
  auto* effect = new QGraphicsOpacityEffect(_stack);
  effect->setOpacity(0);
  _stack->setGraphicsEffect(effect);
  auto* animation = new QVariantAnimation(this);
  _transition = animation;
  animation->setDuration(ListLayout::kPaneTransitionMs);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  auto* area = static_cast<SlidingArea*>(_listArea);
  connect(animation, &QVariantAnimation::valueChanged, this, [area, effect](const QVariant& v) {
    const double t = v.toDouble();
    effect->setOpacity(t);
    // The slide starts at 4 % of the width and ends at 0: in an area 600 px wide it goes from 24
    // px through 12 px at half way to 0.
    area->setShift(qRound((1 - t) * ListLayout::kPaneSlideShare * area->width()));
  });
  // Cleans up on both ways out, the normal end and an early delete. Removing the effect also
  // deletes it, as the widget owns it; the animation that used it is gone by then.
  connect(animation, &QObject::destroyed, this, [this, area] {
    _transition = nullptr;
    area->setShift(0);
    _stack->setGraphicsEffect(nullptr);
  });
  // DeleteWhenStopped brings about the destroyed signal that the clean-up above waits for.
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NoteListPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
  // The tag in the banner was shortened for the old width, so it is measured again.
  if (_banner->isVisible()) syncState();
}

void NoteListPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), ThemeColors::current().surface);
}

void NoteListPane::placeOverlays() {
  if (_fabs) {
    const QSize s = _fabs->sizeHint();
    // Anchored to the lower right corner: in a pane 400 px wide, a stack 56 px wide starts at x =
    // 400 - 18 - 56 = 326.
    _fabs->setGeometry(width() - ListLayout::kFabInset - s.width(),
                       height() - ListLayout::kFabInset - s.height(), s.width(), s.height());
    _fabs->raise();
  }
  // Raised after the buttons, so that the veil covers them while files hover.
  if (_veil) _veil->raise();
}

// --- Rows ----------------------------------------------------------------------------------

void NoteListPane::onTap(int row) {
  if (!_ws || row < 0 || row >= _model.rowCount()) return;
  // The id is copied before the blur request: if that saves the note and reorders the list, `row`
  // may stand for another note.
  const QString id = _model.noteAt(row).id;
  _ws->requestEditorBlur();
  _ws->selectNote(id);
}

void NoteListPane::onSwipe(int row, bool startToEnd) {
  if (row < 0 || row >= _model.rowCount()) return;
  // A copy, since the confirmation or the future may answer after the row has moved or gone.
  const Note note = _model.noteAt(row);
  QPointer<NoteListView> view(listView());
  if (startToEnd) {
    // The action runs, then the row slides back and stays.
    QFuture<void> done = isTask(note) ? _core->rescheduleNote(note, NoticeArea::sinkFor(this)) : _core->togglePinNote(note);
    // The row stays swiped until the action has finished; the future's result is not looked at
    // here.
    Futures::then(done, this, [view](QFuture<void>) {
      if (view) view->settleSwipe(true);
    });
    return;
  }
  // A "no" slides the row back. A "yes" settles it as leaving, and then the note is deleted.
  confirmDelete(note, [this, view, note](bool yes) {
    if (view) view->settleSwipe(!yes);
    if (yes) deleteNote(note);
  });
}

// Offers the swipe actions by name for a row, for users who cannot swipe. Each action holds a copy
// of the note as it was when the list was built, and deletion asks first, as it does elsewhere.
QList<RowAction> NoteListPane::rowSemanticsActions(const Note& note) {
  QList<RowAction> actions;
  actions.append({note.pinned ? QStringLiteral("Remove from Canopy") : QStringLiteral("Add to Canopy"),
                  [this, note] { _core->togglePinNote(note); }});
  if (isTask(note))
    actions.append({QStringLiteral("Reschedule"), [this, note] { _core->rescheduleNote(note, NoticeArea::sinkFor(this)); }});
  actions.append({QStringLiteral("Move to Trash"), [this, note] {
                    confirmDelete(note, [this, note](bool yes) {
                      if (yes) deleteNote(note);
                    });
                  }});
  return actions;
}

void NoteListPane::openContextMenu(int row, const QPoint& windowPos) {
  // The row comes from a signal and is checked against the model, which may have fewer rows by
  // now.
  if (row < 0 || row >= _model.rowCount()) return;
  const Note note = _model.noteAt(row);
  QList<PopupAction<QString>> actions;
  actions.append({QStringLiteral("open"), QStringLiteral("Open"), AppIcon::document});
  actions.append({QStringLiteral("canopy"), note.pinned ? QStringLiteral("Remove from Canopy") : QStringLiteral("Add to Canopy"),
                  AppIcon::leafOutlined});
  if (isTask(note))
    actions.append({QStringLiteral("reschedule"), QStringLiteral("Reschedule"), AppIcon::reschedule, std::nullopt,
                    QStringLiteral("Due ") + rescheduleWord()});
  actions.append({QStringLiteral("trash"), QStringLiteral("Move to Trash"), AppIcon::deleteOutlined, std::nullopt,
                  std::nullopt, true});
  PopupOptions options;
  options.anchor = QPointF(windowPos);
  options.title = noteRowTitle(note);
  QPointer<NoteListPane> self(this);
  // The popup answers after this function has returned, with no value if nothing was chosen. The
  // strings compared here must match the ids given to the actions above.
  showActionsPopup<QString>(this, actions, options, [self, note](std::optional<QString> value) {
    if (!self || !value || !self->_ws) return;
    if (*value == QLatin1String("open")) {
      self->_ws->requestEditorBlur();
      self->_ws->selectNote(note.id);
    } else if (*value == QLatin1String("canopy")) {
      self->_core->togglePinNote(note);
    } else if (*value == QLatin1String("reschedule")) {
      self->_core->rescheduleNote(note, NoticeArea::sinkFor(self));
    } else if (*value == QLatin1String("trash")) {
      // The confirmation is a second wait, so `self` has to be checked again when it answers.
      self->confirmDelete(note, [self, note](bool yes) {
        if (self && yes) self->deleteNote(note);
      });
    }
  });
}

// Asks and passes the answer on without deleting anything; swipe, row action, context menu and key
// all come through here before deleteNote().
void NoteListPane::confirmDelete(const Note& note, std::function<void(bool)> done) {
  confirmTrashNote(this, note.title, std::move(done));
}

void NoteListPane::deleteNote(const Note& note) { _core->deleteNote(note, NoticeArea::sinkFor(this)); }

// --- Commands ------------------------------------------------------------------------------

void NoteListPane::focusSearch() {
  if (_ws) _ws->requestEditorBlur();
  QPointer<QLineEdit> field(_search);
  // The focus is set in the next turn of the event loop, so that the editor can first act on the
  // blur request and does not take the keyboard back.
  QTimer::singleShot(0, this, [field] {
    if (field) field->setFocus(Qt::ShortcutFocusReason);
  });
}

void NoteListPane::deleteSelected() {
  // While text is being edited, in the editor or in the search field, a delete key must not reach
  // the selected note.
  if (!_ws || _ws->editorFocused() || _search->hasFocus()) return;
  const auto note = _core->selectedNote();
  if (!note) return;
  const Note n = *note;
  QPointer<NoteListPane> self(this);
  confirmDelete(n, [self, n](bool yes) {
    if (self && yes) self->deleteNote(n);
  });
}

void NoteListPane::showSortMenu() {
  const NoteSort sort = _core->sort();
  const QList<QPair<SortField, QString>> fields = {{SortField::updated, QStringLiteral("Date updated")},
                                                   {SortField::created, QStringLiteral("Date created")},
                                                   {SortField::title, QStringLiteral("Title")},
                                                   {SortField::dueDate, QStringLiteral("Due date")}};
  QList<PopupAction<QString>> actions;
  for (const auto& [field, label] : fields) {
    // The field's number travels inside the action's id and is read back when the popup answers.
    PopupAction<QString> a{QStringLiteral("sort:%1").arg(int(field)), label};
    // The arrow marks the current field and its direction at once; the other fields show none.
    if (field == sort.field) a.trailing = sort.ascending ? AppIcon::arrowUp : AppIcon::arrowDown;
    actions.append(a);
  }
  PopupAction<QString> hide{QStringLiteral("toggle:hideCompleted"), QStringLiteral("Hide completed")};
  if (_core->hideCompleted()) hide.trailing = AppIcon::check;
  actions.append(hide);
  PopupOptions options;
  // Without a rectangle for the button, the options keep their default anchor.
  if (const auto rect = anchorRectOf(_sortButton)) options.anchorRect = QRectF(*rect);
  QPointer<NoteListPane> self(this);
  showActionsPopup<QString>(this, actions, options, [self](std::optional<QString> value) {
    if (!self || !value) return;
    if (*value == QLatin1String("toggle:hideCompleted")) {
      self->_core->setHideCompleted(!self->_core->hideCompleted());
    } else if (value->startsWith(QLatin1String("sort:"))) {
      bool ok = false;
      const int index = value->mid(5).toInt(&ok);
      // For "sort:2", mid(5) leaves "2", which is converted back to the enum. The upper bound
      // takes dueDate as the last SortField; a field added after it would be ignored here until
      // the bound is moved.
      if (ok && index >= 0 && index <= int(SortField::dueDate)) self->_core->chooseSortField(SortField(index));
    }
  });
}

void NoteListPane::syncAndRefresh() {
  // The view is chosen once, so the one that began to show the refresh is the one that ends it,
  // even if the user enters or leaves the trash meanwhile.
  QPointer<NoteListView> view(_core->trashActive() ? _trash->listView() : listView());
  if (view) view->setRefreshing(true);
  Futures::then(_core->syncAndRefresh(), this, [view](QFuture<void>) {
    if (view) view->setRefreshing(false);
  });
}

void NoteListPane::composeFromTemplate() {
  QPointer<NoteListPane> self(this);
  showNoteTemplatePicker(this, [self](std::optional<NoteTemplate> chosen) {
    if (!self || !chosen || !self->_ws) return;
    // The template only seeds a new note with its status, body and tags; the editor then opens
    // through the same call as for an empty one.
    self->_ws->composeNew(ComposeSeeds{chosen->status, chosen->filledBody(), chosen->extraTags});
  });
}

void NoteListPane::dictate() {
  QPointer<NoteListPane> self(this);
  showDictationPopup(this, _client, [self](std::optional<Note> note) {
    // No note means that the dictation was cancelled or failed, and the selection stays as it is.
    if (!self || !note) return;
    const QString id = note->id;
    // The server made the note, so this device may not have it yet. It is selected after a sync,
    // and by its id, because the pane may also be gone by then.
    self->_reach->afterSync(self.data(), [self, id] {
      if (!self || !self->_ws) return;
      self->_ws->bumpRevision();
      self->_ws->selectNote(id);
    });
  });
}

// --- Dropped files -------------------------------------------------------------------------

void NoteListPane::setDropHovering(bool on) {
  // The veil's existence is the hover state itself, so a repeated call with the same value does
  // nothing and veils do not pile up.
  if (on == (_veil != nullptr)) return;
  if (on) {
    _veil = new FileDropVeil(QStringLiteral("Drop to create notes"), this);
    _veil->show();
    _veil->raise();
  } else {
    delete _veil;
    _veil = nullptr;
  }
}

void NoteListPane::dragEnterEvent(QDragEnterEvent* event) {
  // A drag without addresses is left unaccepted, so Qt does not go on to send its drop here.
  if (!event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  setDropHovering(true);
}

void NoteListPane::dragLeaveEvent(QDragLeaveEvent*) { setDropHovering(false); }

void NoteListPane::dropEvent(QDropEvent* event) {
  // Qt sends no leave event after a drop, so the veil has to be removed here.
  setDropHovering(false);
  event->acceptProposedAction();
  QPointer<NoteListPane> self(this);
  // The files are collected behind a future, as a dropped folder may take a while to read; the
  // pane may be closed meanwhile.
  Futures::then(FileIngest::fromDrop(*event->mimeData()), this, [self](QFuture<FileIngest::Collected> f) {
    FileIngest::Collected dropped;
    try {
      // value() throws the collector's error again, which the catch below turns into a notice if
      // the pane is still shown.
      dropped = Futures::value(f);
    } catch (const std::exception&) {
      // An unreadable folder: nothing is made.
      if (self && self->_screen && self->_screen->isShown())
        self->_screen->showNotice(QStringLiteral("Could not read that folder; nothing was imported."));
      return;
    }
    // Hidden files and programs alone are passed over quietly; files too large are named.
    if (!self || (dropped.files.isEmpty() && dropped.tooLarge == 0) || !self->_reach->canCreateNotes())
      return;
    // A drop with nothing but oversized files also gets this far, with an empty list, so that
    // createNotes() learns their number. The workspace is held weakly because the callback runs
    // later.
    QPointer<WorkspaceController> ws(self->_ws);
    self->_reach->createNotes(
        self->_screen, dropped.files,
        [ws](const Note& first) {
          // Selects the first of the new notes, so one drop of many files moves the selection
          // once.
          if (ws) ws->selectNote(first.id);
        },
        self->_core->activeTag(), dropped.tooLarge);
  });
}
