#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEngineView>
#include <QtTest>

#include "app/data/local_store.h"
#include "app/screens/editor/editor_pane.h"
#include "app/state/workspace_controller.h"
#include "app/widgets/modal_layer.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/test_wait.h"
#include "support/x_input.h"

// The assembled application driven as a person drives it: keys and clicks through the
// X server into the real window, one note open in the editor.
struct XApp {
  AppHarness app;
  XInput x;
  QString noteId;

  // Started, the window holding the X server's focus, `body` open in the editor.
  bool start(const QString& body, const QStringList& tags = {}) {
    if (!x.ok() || !app.startToEditor() || !x.activate(app.window())) return false;
    noteId = app.store()->upsertNoteLocal(body, tags).id;
    app.workspace().bumpRevision();
    return app.openNote(noteId);
  }

  // The Markdown the page holds now.
  QString markdown() const {
    return QJsonDocument::fromJson(app.eval(QStringLiteral("getDocPair()")).toString().toUtf8())
        .object()
        .value(QStringLiteral("md"))
        .toString();
  }

  QWebEngineView* view() const { return qobject_cast<QWebEngineView*>(app.editor()->webView()); }
  ModalLayer* layer() const { return ModalLayer::topmost(app.window()); }

  // A click into the note's text: the window's keyboard is the page's, and the page has a
  // field of the note focused. (After a dialog the page may keep its caret without saying
  // so again: the workspace's editor-focused flag is not waited for.)
  bool caretInEditor() {
    x.click(view(), QPoint(view()->width() / 2, 60));
    return TestWait::until(
        [&] {
          return view()->focusProxy()->hasFocus() &&
                 app.eval(QStringLiteral("document.hasFocus() && document.activeElement !== document.body")).toBool();
        },
        10000);
  }

  // A point of the window away from `avoid` (a card), in global coordinates.
  QPoint outside(const QRect& avoid) const {
    const QRect window = app.window()->rect();
    for (const QPoint p : {QPoint(40, window.height() - 40), QPoint(window.width() - 40, window.height() - 40),
                           QPoint(40, 80), QPoint(window.width() - 40, 80)})
      if (!avoid.adjusted(-8, -8, 8, 8).contains(p)) return app.window()->mapToGlobal(p);
    return app.window()->mapToGlobal(QPoint(2, 2));
  }
};
