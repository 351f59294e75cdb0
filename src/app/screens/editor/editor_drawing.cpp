/*
 * Opens a drawing over the editor pane and brings the result back to the page that asked for it.
 * The callback given to DrawScreen chooses between applyDrawing, followed by saving the note, and
 * cancelDrawing; it does nothing if the core or the pane has gone.
 */
#include "app/screens/editor/editor_drawing.h"

#include <QPointer>
#include <optional>

#include "app/screens/editor/draw_screen.h"
#include "app/services/editor_page_bridge.h"
#include "app/state/editor_core.h"
#include "app/widgets/root_navigator.h"
#include "app/widgets/theme_colors.h"

namespace {
// Shared by all panes. The QPointer clears itself when the screen is deleted, which lets the next
// drawing open.
QPointer<DrawScreen>& openScreen() {
  static QPointer<DrawScreen> screen;
  return screen;
}
}  // namespace

void EditorDrawing::open(EditorCore* core, QWidget* pane, const QString& kind, const QString& svgB64) {
  if (!core || !pane || openScreen()) return;
  const QPointer<EditorCore> guard(core);
  const QPointer<QWidget> paneGuard(pane);
  const std::optional<QString> noteId = core->noteId();
  auto* screen = new DrawScreen(kind, svgB64, ThemeColors::current().dark,
                                [guard, paneGuard, noteId](const std::optional<QString>& saved) {
    if (!guard || !paneGuard) return;
    EditorPageBridge* bridge = guard->bridge();
    // A drawing of a note no longer shown is dropped: the page forgets where it would go.
    if (saved && !saved->isEmpty() && guard->noteId() == noteId) {
      // Saving waits for the page's answer, so the note is stored with the drawing in it; the
      // focus returns after that.
      bridge->callPage(QStringLiteral("applyDrawing"), {*saved}, [guard](const QVariant&) {
        if (guard) guard->persistNote([guard] { if (guard) guard->refocusEditor(); });
      });
    } else {
      if (saved && !saved->isEmpty())
        emit guard->message(QStringLiteral("The drawing was not added: its note is no longer open."));
      bridge->callPage(QStringLiteral("cancelDrawing"), {}, [guard](const QVariant&) {
        if (guard) guard->refocusEditor();
      });
    }
  });
  openScreen() = screen;
  const QPointer<DrawScreen> screenGuard(screen);
  if (RootNavigator* navigator = RootNavigator::of(pane)) {
    navigator->push(screen, [screenGuard] {
      // Back only asks the screen, which closes itself once the page has answered.
      if (screenGuard) screenGuard->requestBack();
      return false;
    });
    return;
  }
  // A pane outside the window's navigator: the page covers its window.
  QWidget* host = pane->window();
  // The screen was made without a parent: this hands it to the window, and a child added this way
  // stays hidden until show().
  screen->setParent(host);
  screen->setGeometry(host->rect());
  screen->show();
  screen->raise();
}
