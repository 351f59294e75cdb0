/*
 * Hosts the drawing page and turns its answer into one callback. The constructor builds only the
 * header and leaves _createView to run after the first frame; that sets up the bridge handlers,
 * puts the web view below the header and loads the page. The page reports drawReady and gets the
 * drawing through openDraw, then ends with drawSave or drawCancel, which both lead to _finish.
 */
#include "app/screens/editor/draw_screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/screens/shared/web_views.h"
#include "app/services/editor_page_bridge.h"
#include "app/widgets/after_paint.h"
#include "app/widgets/theme_colors.h"
#include "app/widgets/ui_font.h"

namespace {
constexpr int kHeaderHeight = 36;
const QColor kDarkBackground(0x12, 0x12, 0x12);
}  // namespace

DrawScreen::DrawScreen(const QString& kind, const QString& svgB64, bool dark, Closed closed, QWidget* parent)
    : QWidget(parent), _kind(kind), _svgB64(svgB64), _dark(dark), _closed(std::move(closed)) {
  setObjectName(QStringLiteral("drawScreen"));
  // Closing also deletes the screen, so code that may run later holds it through a QPointer and
  // checks it first.
  setAttribute(Qt::WA_DeleteOnClose);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, dark ? kDarkBackground : QColor(Qt::white));
  setPalette(palette);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(this);
  header->setFixedHeight(kHeaderHeight);
  auto* bar = new QHBoxLayout(header);
  bar->setContentsMargins(16, 0, 16, 0);
  auto* back = new QPushButton(QStringLiteral("Back"), header);
  back->setObjectName(QStringLiteral("drawBack"));
  back->setCursor(Qt::PointingHandCursor);
  back->setFocusPolicy(Qt::NoFocus);
  back->setFont(uiFont(13, 600));
  back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                          .arg(ThemeColors::current().primary.name()));
  connect(back, &QPushButton::clicked, this, &DrawScreen::requestBack);
  bar->addWidget(back, 0, Qt::AlignVCenter);
  bar->addStretch(1);
  column->addWidget(header);
  // Layout item 1, after the header at 0, holds the space until _createView removes it by that
  // index. An item added between them would break the swap.
  column->addStretch(1);

  // Starting a web view holds the GUI thread: the page shows first.
  AfterPaint::runAfterFrame(this, [self = QPointer<DrawScreen>(this)] {
    if (self) self->_createView();
  });
}

DrawScreen::~DrawScreen() {
  // The view lets go of the page before the bridge deletes it.
  delete _view;
  _view = nullptr;
}

QString DrawScreen::painterFor(const QString& kind) {
  return kind == QLatin1String("pixel") ? QStringLiteral("pixel") : QStringLiteral("excalidraw");
}

void DrawScreen::_createView() {
  // Back can finish the screen before the first frame; no view is started for it then.
  if (_view || _finished) return;
  _bridge = new EditorPageBridge(this);
  QPointer<DrawScreen> self(this);
  // The handlers are registered before loadAsset, so the page's first call finds them. Each
  // replies even when the screen is gone.
  _bridge->setHandler(QStringLiteral("drawReady"), [self](const QJsonArray&, const EditorPageBridge::Reply& reply) {
    reply();
    if (!self) return;
    self->_bridge->callPage(QStringLiteral("openDraw"),
                            {painterFor(self->_kind), self->_svgB64, self->_dark ? QStringLiteral("dark") : QStringLiteral("light")});
  });
  _bridge->setHandler(QStringLiteral("drawSave"), [self](const QJsonArray& args, const EditorPageBridge::Reply& reply) {
    reply();
    // A missing, non-string or empty argument counts as nothing saved and ends like a cancel.
    const QString saved = !args.isEmpty() && args.at(0).isString() ? args.at(0).toString() : QString();
    if (!self) return;
    if (saved.isEmpty()) return self->_finish(std::nullopt);
    self->_finish(saved);
  });
  _bridge->setHandler(QStringLiteral("drawCancel"), [self](const QJsonArray&, const EditorPageBridge::Reply& reply) {
    reply();
    if (self) self->_finish(std::nullopt);
  });

  _bridge->pageSettings().scrollBars = false;
  WebPage* page = _bridge->page();
  if (page) page->setBackgroundColor(_dark ? kDarkBackground : QColor(Qt::white));
  _view = WebViews::make(this);
  _view->setObjectName(QStringLiteral("drawView"));
  WebViews::show(_view, page);
  // The view takes the place held for it below the header.
  delete layout()->takeAt(1);
  static_cast<QVBoxLayout*>(layout())->addWidget(_view, 1);
  // Listeners can already use bridge() and view() here, before loading starts.
  emit viewCreated();
  _bridge->loadAsset(QStringLiteral("editor/draw.html"), QStringLiteral("drawReady"));
  _view->setFocus();
}

void DrawScreen::requestBack() {
  if (_finished) return;
  // Until the bridge exists there is no page to ask, so back ends the screen directly with nothing
  // saved.
  if (!_bridge) return _finish(std::nullopt);
  _bridge->callPage(QStringLiteral("closeDraw"));
}

void DrawScreen::_finish(const std::optional<QString>& saved) {
  if (_finished || !isVisible()) return;
  // Set before close() and the callback, so a second answer or back request arriving during either
  // returns early.
  _finished = true;
  // A copy, because close() gives up the screen and its members with it.
  const Closed closed = _closed;
  close();
  if (closed) closed(saved);
}
