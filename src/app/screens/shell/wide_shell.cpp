/*
 * Fits the title bar, the panes, the drawer and the back-swipe strip to the window's width and the
 * workspace's state. layoutPass() decides: it picks the column count and the mode, hands the panes
 * their options and chooses one Arrangement. arrange() carries that out by setting parents,
 * geometry, visibility and stacking, and runs again for steps of the column and slide animations.
 * Buttons and keys mainly change the workspace, whose changed signal then brings the next pass.
 * The panes are kept throughout and move between parents, so their state survives a change of
 * layout.
 */
#include "app/screens/shell/wide_shell.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <utility>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

#include "app/screens/covers/notes_graph_pane.h"
#include "app/screens/covers/notes_map_pane.h"
#include "app/screens/editor/editor_pane.h"
#include "app/screens/list/note_list_pane.h"
#include "app/screens/shell/mac_title_bar.h"
#include "app/screens/shell/shell_drawer.h"
#include "app/screens/shell/shell_layout.h"
#include "app/screens/shell/shell_routes.h"
#include "app/screens/tags/tag_pane.h"
#include "app/services/app_prefs.h"
#include "app/state/live_sync_status.h"
#include "app/util/text_scale.h"
#include "app/widgets/animated_column.h"
#include "app/widgets/edge_swipe_strip.h"
#include "app/widgets/key_bindings.h"
#include "app/widgets/theme_colors.h"

namespace {
// A 1-pixel line between columns in the theme's outline colour.
class Divider : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), ThemeColors::current().outline); }
};

// A cover that goes while it holds the keyboard gives it back to where it was when the
// cover came, before the toolkit hands it to the next control in the chain (the tag
// column's buttons). The note's caret comes back through the editor, which holds the keys
// typed meanwhile.
class CoverKeyboardReturn : public QObject {
 public:
  // The cover is the QObject parent, so this helper is deleted along with it.
  CoverKeyboardReturn(QWidget* cover, EditorPane* editor) : QObject(cover), _cover(cover), _editor(editor) {
    cover->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != _cover) return false;
    QWidget* focus = QApplication::focusWidget();
    if (event->type() == QEvent::Show) {
      // Focus already inside the cover is not recorded, since it would be no place to return to
      // once the cover hides.
      if (focus && !_cover->isAncestorOf(focus)) _before = focus;
    } else if (event->type() == QEvent::Hide && focus && _cover->isAncestorOf(focus)) {
      // The remembered widget is used once. If it is null or was destroyed, the visible editor
      // gets the keyboard; if it lies elsewhere, it gets the focus back provided it is still
      // visible.
      const QPointer<QWidget> before = std::exchange(_before, nullptr);
      if (_editor && _editor->isVisible() && (!before || before == _editor || _editor->isAncestorOf(before))) {
        _editor->keyboardBack();
      } else if (before && before->isVisible()) {
        before->setFocus(Qt::OtherFocusReason);
      }
    }
    // The filter just watches: the cover still has to receive its own show and hide events.
    return false;
  }

 private:
  QWidget* _cover;
  QPointer<EditorPane> _editor;
  QPointer<QWidget> _before;
};
}  // namespace

// Builds the widgets but runs no layout pass: the first one comes with a resize of the body, when
// its width is known. Until then _decision is empty and arrange() returns at once, so early
// signals from the columns are harmless.
WideShell::WideShell(Messenger* messenger, CorvelClient* client, std::shared_ptr<LocalStore> store,
                     SyncEngine* engine, WorkspaceController* workspace, std::function<void()> onConfigChanged,
                     QWidget* parent)
    : QWidget(parent),
      _store(std::move(store)),
      _workspace(workspace),
      _onConfigChanged(std::move(onConfigChanged)) {
  setObjectName(QStringLiteral("wideShell"));
  // The areas it composes open each other's pages through the shell.
  ShellRoutes::install();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  _titleBar = new MacTitleBar(messenger, this);
  layout->addWidget(_titleBar);
  _body = new QWidget(this);
  _body->setObjectName(QStringLiteral("shellBody"));
  _body->installEventFilter(this);
  layout->addWidget(_body, 1);

  _tagColumn = new AnimatedColumn(ShellLayout::kTagColumnWidth, _body);
  _tagColumn->setObjectName(QStringLiteral("tagColumn"));
  // The divider is an animated column of width 1, so it opens and closes together with the tag
  // column.
  _tagDivider = new AnimatedColumn(1, _body);
  _tagDivider->setObjectName(QStringLiteral("tagDivider"));
  _tagDivider->setPaintsDivider(true);
  _listColumn = new AnimatedColumn(ShellLayout::kListColumnWidth, _body);
  _listColumn->setObjectName(QStringLiteral("listColumn"));
  _listDivider = new Divider(_body);
  _coverDivider = new Divider(_body);
  for (AnimatedColumn* c : {_tagColumn, _tagDivider, _listColumn})
    connect(c, &AnimatedColumn::extentChanged, this, &WideShell::arrange);

  // The five panes, made once; each layout pass hands them the actions of its layout.
  TagPane::Config tags;
  tags.client = client;
  tags.store = _store;
  tags.engine = engine;
  tags.workspace = workspace;
  tags.onConfigChanged = _onConfigChanged;
  _tagPane = new TagPane(std::move(tags), _body);
  _listPane = new NoteListPane(client, _store, engine, workspace, {}, _body);
  _editorPane = new EditorPane(client, _store, engine, workspace, false, messenger, {}, _body);
  connect(_editorPane, &EditorPane::backRequested, this, &WideShell::onExitFocusToNotes);
  connect(_editorPane, &EditorPane::showNotesRequested, this, [this] { _workspace->setNotesColumnVisible(true); });
  connect(_editorPane, &EditorPane::showTagsRequested, this, &WideShell::onShowTagsColumn);
  connect(_editorPane, &EditorPane::focusNoteRequested, this, &WideShell::onEnterFocus);
  _mapPane = new NotesMapPane(_store, client, workspace, false, {}, _body);
  _graphPane = new NotesGraphPane(_store, client, workspace, false, {}, _body);
  // Not kept in a member: each helper belongs to the cover it is given.
  new CoverKeyboardReturn(_mapPane, _editorPane);
  new CoverKeyboardReturn(_graphPane, _editorPane);

  _edgeStrip = new EdgeSwipeStrip(_body);
  _edgeStrip->hide();
  connect(_edgeStrip, &EdgeSwipeStrip::dragEnded, this, [this](double velocity) {
    // A swipe to the right goes back; the desktop offers no haptic tap to give.
    if (velocity > kSwipeVelocity) onExitFocusToNotes();
  });

  _drawer = new ShellDrawer(ShellLayout::kDrawerWidth, _body);
  // One tag pane serves both the drawer and the tag column. The drawer takes it just before
  // showing, and the closed signal puts it back in the column.
  connect(_drawer, &ShellDrawer::aboutToShow, this, [this] { _drawer->setContent(_tagPane); });
  connect(_drawer, &ShellDrawer::closed, this, &WideShell::placeTagPane);

  // Animates the "slide" property, so the steps go through setSlide(), which rearranges the panes.
  _slideAnimation = new QPropertyAnimation(this, "slide", this);
  _slideAnimation->setDuration(ShellLayout::kPageSlideMs);
  _slideAnimation->setEasingCurve(QEasingCurve::OutCubic);

  _bindings = new KeyBindings(_body);
  _bindings->add(
      desktopActivator(Qt::Key_Backslash),
      [this] {
        if (!_workspace) return;
        if (_workspace->notesColumnVisible()) _workspace->enterFocusMode();
        else _workspace->exitFocusMode();
      },
      [this] { return _multi; });
  _bindings->add(
      desktopActivator(Qt::Key_T, {.alt = true}),
      [this] {
        if (_workspace) _workspace->toggleTagsColumn();
      },
      [this] { return _multi; });

  _titleBar->setToggleActions(
      [this] {
        if (_workspace) _workspace->toggleTagsColumn();
      },
      [this] {
        // A cover hides the list column, so the cover goes first; otherwise toggling the list
        // would change nothing in view.
        if (!_workspace) return;
        _workspace->setCover(std::nullopt);
        _workspace->toggleNotesColumn();
      });
  _titleBar->setTextScale(TextScale::current());
  _liveSync = new LiveSyncStatus(client, engine, this);
  connect(_liveSync, &LiveSyncStatus::changed, this, &WideShell::updateLiveState);
  updateLiveState();

  // Taken before the connection is made, so the first change is compared with the state at this
  // point.
  _snapshot = snapshotOf();
  connect(workspace, &WorkspaceController::changed, this, &WideShell::onWorkspaceChanged);
  connect(&AppPrefs::shellPreferList(), &ObservableBase::changed, this, &WideShell::layoutPass);
}

WideShell::~WideShell() = default;

// The two thresholds keep the layout from flipping back and forth around one width. At 880 a
// multi-column shell stays multi-column, since 880 is not below 860, and a single-column one stays
// single, since 880 is less than 900. Without a previous decision 880 gives a single column.
bool WideShell::multiColumnFor(std::optional<bool> previous, double width) {
  if (!previous) return width >= ShellLayout::kMultiColumnAt;
  if (*previous) return !(width < ShellLayout::kSingleColumnBelow);
  return width >= ShellLayout::kMultiColumnAt;
}

WideShell::Snapshot WideShell::snapshotOf() const {
  Snapshot s;
  if (!_workspace) return s;
  s.page = _workspace->page();
  s.tags = _workspace->tagsColumnVisible();
  s.notes = _workspace->notesColumnVisible();
  s.focus = _workspace->focusMode();
  s.map = _workspace->mapView();
  s.graph = _workspace->graphView();
  return s;
}

// Filters the workspace's changes, so that one touching none of the compared fields costs no
// layout pass. A page change by itself matters in the single-column layout alone. The snapshot is
// stored before the pass, so a change raised during it would be compared with the new state.
void WideShell::onWorkspaceChanged() {
  const Snapshot now = snapshotOf();
  const bool relevant = now.tags != _snapshot.tags || now.notes != _snapshot.notes ||
                        now.focus != _snapshot.focus || now.map != _snapshot.map || now.graph != _snapshot.graph;
  const bool pageChanged = now.page != _snapshot.page;
  _snapshot = now;
  if (relevant) {
    layoutPass();
  } else if (pageChanged && !_multi) {
    layoutPass();
  }
  // In a single column the editor page replaces what was on screen, so a drawer still open over it
  // has to go.
  if (pageChanged && !_multi && now.page == ShellPage::editor) _drawer->close();
}

bool WideShell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _body && event->type() == QEvent::Resize) layoutPass();
  return QWidget::eventFilter(watched, event);
}

// Works out the layout from the width and the workspace, then applies it through arrange(). A body
// without width is skipped, because it would record a single-column decision that the next pass
// would take as its previous state.
void WideShell::layoutPass() {
  if (!_workspace || _body->width() <= 0) return;
  const bool first = !_decision;
  const Arrangement before = _arrangement;
  const bool multiBefore = _multi;
  const double width = _body->width();
  ++_passes;

  // 1-3: the kind of layout, the mode and what follows from them.
  _multi = multiColumnFor(_decision, width);
  _decision = _multi;
  _mode = _workspace->modeForLayout(_multi, width);
  const bool cover = _mode == ShellMode::map || _mode == ShellMode::graph;
  // In a single column, focus mode and the covers show one page at a time, stacked instead of side
  // by side.
  _phoneStack = !_multi && (_mode == ShellMode::focus || cover);
  const bool tagsShown = _workspace->tagsColumnVisible();
  // A single column always keeps the tags in the drawer. Several columns do so when the tag column
  // is hidden and no cover shows; over a cover, openTags() brings back the column instead.
  _tagsInDrawer = _multi ? (!tagsShown && !cover) : true;
  _canPinTags = _multi && !tagsShown && !cover;
  const std::optional<CoverKind> returnTo = _workspace->returnToCover();
  const ShellPage page = _workspace->page();

  // 4: what each pane is given in this layout.
  _tagPane->setShellOptions(_phoneStack,
                            _multi && tagsShown ? std::function<void()>([this] { onHideTagsColumn(); })
                                                : std::function<void()>(),
                            _canPinTags ? std::function<void()>([this] { onPinTagsColumn(); })
                                        : std::function<void()>());
  // Actions that this layout doesn't offer are passed as empty functions, so the options must be
  // handed over again on each pass.
  _listPane->setOptions(
      {.showTagsButton = _phoneStack || _mode == ShellMode::split || _tagsInDrawer,
       .onOpenTags = [this] { openTags(); },
       .onPinTags = _canPinTags ? std::function<void()>([this] { onPinTagsColumn(); }) : std::function<void()>(),
       .onEnterFocus = _multi && (_mode == ShellMode::triple || _mode == ShellMode::split)
                           ? std::function<void()>([this] { onEnterFocus(); })
                           : std::function<void()>()});
  const CoverStandIn::Options coverOptions{.showTagsButton = !_multi || !tagsShown,
                                           .onOpenTags = [this] { openTags(); }};
  _mapPane->setOptions(coverOptions);
  _graphPane->setOptions(coverOptions);
  const bool tripleOrSplit = _mode == ShellMode::triple || _mode == ShellMode::split;
  _editorPane->setShellLayout(_phoneStack || _mode == ShellMode::noteFocus,
                              {.back = _phoneStack || _mode == ShellMode::noteFocus || returnTo,
                               .showNotes = _multi && _mode == ShellMode::noteFocus,
                               .showTags = _multi && !tagsShown,
                               .focusNote = _multi && tripleOrSplit});

  // 5: the arrangement, the first case that applies.
  if (_phoneStack && (_workspace->graphView() || returnTo == CoverKind::graph))
    _arrangement = Arrangement::graphOverlay;
  else if (_phoneStack)
    _arrangement = Arrangement::slidingStack;
  else if (cover || returnTo)
    _arrangement = Arrangement::cover;
  else if (_mode == ShellMode::noteFocus)
    _arrangement = Arrangement::noteFocus;
  else
    _arrangement = Arrangement::row;

  // The tag column animates only between the two modes of the row; elsewhere it jumps.
  const bool multiRowBefore = !first && before == Arrangement::row && multiBefore;
  // Going from triple to split animates the tag column, but coming from note focus or from a
  // single column it jumps, because the previous arrangement was not a multi-column row.
  if (_arrangement == Arrangement::row) {
    const bool open = _multi && _mode == ShellMode::triple;
    _tagColumn->setOpen(open, multiRowBefore && _multi);
    _tagDivider->setOpen(open, multiRowBefore && _multi);
    // Stays true while the column is closing: open is already false then, but arrange() still has
    // to lay out the shrinking width.
    _tagColumnInUse = _multi;
  } else {
    const bool open = _arrangement != Arrangement::slidingStack && _arrangement != Arrangement::graphOverlay &&
                      _multi && tagsShown;
    _tagColumn->setOpen(open, false);
    _tagDivider->setOpen(open, false);
    _tagColumnInUse = open;
  }
  _listColumn->setOpen(true, false);

  // The back layer of the stack slides away on the editor page.
  const double slideTarget = page == ShellPage::editor ? 1 : 0;
  if (_arrangement == Arrangement::slidingStack && before == Arrangement::slidingStack && !first) {
    // A pass in mid-slide, from a resize for instance, leaves an animation with the same target
    // running; restarting it would stretch the slide. A changed target starts from the current
    // _slide, so a reversal doesn't jump.
    if (_slide != slideTarget &&
        !(_slideAnimation->state() == QAbstractAnimation::Running && _slideAnimation->endValue() == slideTarget)) {
      _slideAnimation->stop();
      _slideAnimation->setStartValue(_slide);
      _slideAnimation->setEndValue(slideTarget);
      _slideAnimation->start();
    }
  } else {
    _slideAnimation->stop();
    // Set directly, not through setSlide(), because arrange() runs at the end of this pass anyway.
    _slide = slideTarget;
  }

  // 7: the drawer, when the tags live in it.
  if (!_tagsInDrawer && _drawer->isVisible()) _drawer->closeNow();
  // On the editor page of the single-column stack the left edge belongs to the swipe that goes
  // back, so the drawer gives it up there. Graph mode turns the drawer's edge off as well.
  _drawer->setEdgeDragEnabled(_tagsInDrawer && _mode != ShellMode::graph &&
                              !(_phoneStack && page == ShellPage::editor));

  updateTitleBar();
  arrange();
}

// setParent() hides a widget, so show() has to follow. Skipping it for an unchanged parent avoids
// hiding the pane on each animation step.
void WideShell::moveTo(QWidget* pane, QWidget* parent) {
  if (pane->parentWidget() != parent) pane->setParent(parent);
  pane->show();
}

// Also runs on the drawer's closed signal, which is emitted after hiding, so the visibility test
// lets the pane return to its column.
void WideShell::placeTagPane() {
  // The drawer keeps the pane while it shows; otherwise the pane stands in its column.
  if (_drawer->isVisible()) return;
  _tagColumn->setContent(_tagPane);
  _tagPane->show();
}

void WideShell::setSlide(double slide) {
  slide = qBound(0.0, slide, 1.0);
  if (slide == _slide) return;
  _slide = slide;
  arrange();
}

// Applies the current _arrangement without choosing a new one, which lets animation steps call it
// cheaply. Whatever an arrangement may have switched on, such as mouse transparency, the strip and
// the dividers, is reset first, so nothing is left over from the previous one.
void WideShell::arrange() {
  if (!_workspace || !_decision) return;
  const QRect area = _body->rect();
  const int w = area.width();
  const int h = area.height();
  const ShellPage page = _workspace->page();
  const std::optional<CoverKind> returnTo = _workspace->returnToCover();

  for (QWidget* pane : std::initializer_list<QWidget*>{_listPane, _editorPane, _mapPane, _graphPane})
    pane->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  placeTagPane();
  _edgeStrip->hide();
  _listDivider->hide();
  _coverDivider->hide();

  // The tag column of the row, the cover and the note-focus layouts.
  int x = 0;
  const bool tagColumnShows = _tagColumnInUse && _tagColumn->currentWidth() > 0;
  _tagColumn->setVisible(tagColumnShows);
  _tagDivider->setVisible(_tagColumnInUse && _tagDivider->currentWidth() > 0);
  // x is the left edge of what comes next. With the tag column open it reaches 260 + 1 = 261; in
  // the row the list then ends at 601, its divider takes one pixel, and the editor starts at 602,
  // leaving it 398 pixels of a body 1000 wide.
  if (_tagColumnInUse) {
    _tagColumn->setGeometry(0, 0, _tagColumn->currentWidth(), h);
    x += _tagColumn->currentWidth();
    _tagDivider->setGeometry(x, 0, _tagDivider->currentWidth(), h);
    x += _tagDivider->currentWidth();
  }

  QList<QWidget*> order;  // bottom to top
  switch (_arrangement) {
    case Arrangement::graphOverlay: {
      _listColumn->hide();
      _listPane->hide();
      _mapPane->hide();
      moveTo(_graphPane, _body);
      _graphPane->setGeometry(area);
      order << _graphPane;
      // The editor lies over the graph at full size and doesn't slide; the strip on top of it
      // takes the swipe back.
      if (page == ShellPage::editor) {
        moveTo(_editorPane, _body);
        _editorPane->setGeometry(area);
        order << _editorPane;
        _edgeStrip->show();
        order << _edgeStrip;
      } else {
        _editorPane->hide();
      }
      break;
    }
    case Arrangement::slidingStack: {
      _listColumn->hide();
      _graphPane->hide();
      // The back layer is the map when a cover is active or waits to be returned to, otherwise the
      // list.
      QWidget* back = (_workspace->activeCover() || returnTo) ? static_cast<QWidget*>(_mapPane) : _listPane;
      QWidget* other = back == _listPane ? static_cast<QWidget*>(_mapPane) : _listPane;
      // Sends the list back to its hidden column, since an earlier pass may have made it a direct
      // child of the body.
      if (other == _listPane) _listColumn->setContent(_listPane);
      other->hide();
      moveTo(_editorPane, _body);
      _editorPane->setGeometry(area);
      moveTo(back, _body);
      // The editor stands still underneath while the back layer moves off to the left: at width
      // 400 a slide of 0.25 puts it at x = -100. At 1 it is fully outside and gets hidden.
      back->setGeometry(qRound(-_slide * w), 0, w, h);
      // While slid away it takes no pointer input.
      back->setAttribute(Qt::WA_TransparentForMouseEvents, page == ShellPage::editor);
      back->setVisible(_slide < 1);
      order << _editorPane << back;
      if (page == ShellPage::editor) {
        _edgeStrip->show();
        order << _edgeStrip;
      }
      break;
    }
    case Arrangement::cover: {
      _listColumn->hide();
      const bool graph = _mode == ShellMode::graph || returnTo == CoverKind::graph;
      QWidget* shown = graph ? static_cast<QWidget*>(_graphPane) : _mapPane;
      (graph ? static_cast<QWidget*>(_mapPane) : _graphPane)->hide();
      moveTo(shown, _body);
      const QRect coverRect(x, 0, qMax(0, w - x), h);
      shown->setGeometry(coverRect);
      moveTo(_editorPane, _body);
      // Under the cover or over it, the editor keeps to the cover's place: nothing of it (its
      // task chip, say) reaches under the tag column.
      _editorPane->setGeometry(coverRect);
      // With a cover to return to, the note is open on top of it; otherwise the cover lies on top
      // and the editor waits below.
      if (returnTo) {
        order << shown << _editorPane;
      } else {
        // Alive under the cover, out of the pointer's way.
        _editorPane->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        order << _editorPane << shown;
      }
      break;
    }
    case Arrangement::noteFocus: {
      _mapPane->hide();
      _graphPane->hide();
      // The list keeps its place in the hidden column, ready for the row layout.
      _listColumn->setContent(_listPane);
      _listColumn->hide();
      moveTo(_editorPane, _body);
      _editorPane->setGeometry(x, 0, qMax(0, w - x), h);
      order << _editorPane;
      break;
    }
    case Arrangement::row: {
      _mapPane->hide();
      _graphPane->hide();
      _listColumn->setContent(_listPane);
      _listPane->show();
      _listColumn->show();
      _listColumn->setGeometry(x, 0, _listColumn->currentWidth(), h);
      x += _listColumn->currentWidth();
      _listDivider->setGeometry(x, 0, 1, h);
      _listDivider->show();
      x += 1;
      moveTo(_editorPane, _body);
      _editorPane->setGeometry(x, 0, qMax(0, w - x), h);
      order << _listColumn << _listDivider << _editorPane;
      break;
    }
  }
  // The tag column goes to the bottom in note focus but above the panes in the row and the cover.
  // The two single-column stacks leave it out.
  if (_arrangement == Arrangement::noteFocus) {
    order.prepend(_tagDivider);
    order.prepend(_tagColumn);
  } else if (_arrangement == Arrangement::row || _arrangement == Arrangement::cover) {
    // Over the editor that stays alive under a cover across the whole body.
    order << _tagColumn << _tagDivider;
  }
  // Raising from bottom to top leaves the last widget uppermost. The drawer's edge and the drawer
  // follow, so its scrim covers the panes.
  for (QWidget* widget : std::as_const(order)) widget->raise();
  _edgeStrip->setGeometry(0, 0, ShellLayout::kEdgeStripWidth, h);
  _drawer->edge()->raise();
  _drawer->raise();
}

void WideShell::updateTitleBar() {
  if (!_workspace) return;
  _titleBar->setMultiColumn(_multi);
  _titleBar->setColumns(_workspace->tagsColumnVisible(), _workspace->notesColumnVisible());
}

void WideShell::updateLiveState() { _titleBar->setLiveState(_liveSync->state()); }

void WideShell::openTags() {
  if (_tagsInDrawer) _drawer->open();
  else if (_workspace) _workspace->setTagsColumnVisible(true);
}

// The drawer closes first and without animation, so its closed signal returns the tag pane to the
// column before the column opens.
void WideShell::onPinTagsColumn() {
  if (_drawer->isOpen() || _drawer->isVisible()) _drawer->closeNow();
  if (_workspace) _workspace->setTagsColumnVisible(true);
}

void WideShell::onHideTagsColumn() {
  if (_workspace) _workspace->setTagsColumnVisible(false);
}

void WideShell::onShowTagsColumn() {
  if (_workspace) _workspace->setTagsColumnVisible(true);
}

void WideShell::onEnterFocus() {
  if (_workspace) _workspace->enterFocusMode();
}

// Leaves focus mode first and then sets the page only if that did not already lead to the notes.
void WideShell::onExitFocusToNotes() {
  if (!_workspace) return;
  _workspace->exitFocusMode();
  if (_workspace->page() != ShellPage::notes) _workspace->setShellPage(ShellPage::notes);
}

// Returns true when leaving may go ahead. In note focus, or on the editor page in focus mode or
// with a cover to return to, it steps back to the notes and returns false, so leaving takes
// another request.
bool WideShell::requestLeave() {
  if (!_workspace) return true;
  const ShellPage page = _workspace->page();
  const bool refused = _mode == ShellMode::noteFocus ||
                       (page == ShellPage::editor && (_mode == ShellMode::focus || _workspace->returnToCover()));
  if (!refused) return true;
  onExitFocusToNotes();
  return false;
}
