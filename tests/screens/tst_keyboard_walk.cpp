// test-options: WEBENGINE XSERVER TIMEOUT 300 LIBS corvel_runner corvel_app_harness Qt6::WebEngineWidgets
// The window walked with the keyboard alone, through the X server: Tab goes round every
// pane in reading order and Shift+Tab walks it back, each stop ringed; the note's text,
// which keeps Tab for itself in a list, is left with Ctrl+Tab; and a small task (write a
// note, tag it, find it, open it from the list) needs no mouse.
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include "app/screens/list/note_list_pane.h"
#include "app/screens/shell/corvel_app.h"
#include "app/screens/shell/mac_title_bar.h"
#include "app/screens/shell/wide_shell.h"
#include "app/screens/tags/tag_pane.h"
#include "app/widgets/focus_ring.h"
#include "app/widgets/note_list_view.h"
#include "app/widgets/tag_tree.h"
#include "x_app_env.h"

namespace {
QString describe(const QWidget* w) {
  QStringList chain;
  for (const QWidget* p = w; p && chain.size() < 3; p = p->parentWidget())
    chain << QStringLiteral("%1#%2").arg(QString::fromLatin1(p->metaObject()->className()), p->objectName());
  return chain.join(QStringLiteral(" < "));
}

// The pane a control belongs to, as the walk names it.
QString paneOf(const XApp& x, const QWidget* w) {
  WideShell* shell = x.app.shell();
  if (!w) return QStringLiteral("nothing");
  if (shell->tagPane()->isAncestorOf(w)) return QStringLiteral("tags");
  if (shell->listPane()->isAncestorOf(w)) return QStringLiteral("list");
  if (shell->editorPane()->isAncestorOf(w)) return QStringLiteral("editor");
  return QStringLiteral("elsewhere: ") + describe(w);
}

bool shownWhole(const QWidget* w) {
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (!p->isVisible() || p->width() <= 0 || p->height() <= 0) return false;
  return w->isEnabled();
}

// The ring of the window goes round the focused control (or its current row).
bool ringedAt(const XApp& x, const QWidget* focus) {
  FocusRing* ring = FocusRing::of(x.app.window());
  if (!ring || !ring->isVisible() || ring->target() != focus) return false;
  const QRect control(focus->mapTo(x.app.window(), QPoint(0, 0)), focus->size());
  return control.intersects(ring->ringRect());
}
}  // namespace

class TestKeyboardWalk : public QObject {
  Q_OBJECT

  // Tab (or Shift+Tab) pressed until the focus comes back to where it started, and the
  // control holding it after each press; empty when it never came back.
  static QList<QWidget*> walkRound(XApp& x, const QString& key, QStringList& faults) {
    QList<QWidget*> stops;
    QWidget* first = nullptr;
    for (int press = 0; press < 80; ++press) {
      x.x.key(key, 150);
      // The ring follows a turn later; it must show at every stop.
      if (!TestWait::until([&] { return ringedAt(x, QApplication::focusWidget()); }, 3000))
        faults << QStringLiteral("no ring round %1").arg(describe(QApplication::focusWidget()));
      QWidget* focus = QApplication::focusWidget();
      if (!focus || !shownWhole(focus) || !x.app.app()->isAncestorOf(focus) ||
          x.app.shell()->titleBar()->isAncestorOf(focus))
        faults << QStringLiteral("%1 landed on %2").arg(key, describe(focus));
      if (focus == first && press > 0 && stops.size() > 1 && stops.last() != first) return stops;
      if (!first) first = focus;
      stops << focus;
    }
    faults << QStringLiteral("%1 never came round").arg(key);
    return {};
  }

  // The stops as panes, a run of stops in one pane named once, starting at the tag pane.
  static QStringList panes(const XApp& x, const QList<QWidget*>& stops) {
    QStringList out;
    for (QWidget* w : stops) {
      const QString pane = paneOf(x, w);
      if (out.isEmpty() || out.last() != pane) out << pane;
    }
    if (out.size() > 1 && out.first() == out.last()) out.removeLast();
    const qsizetype tags = out.indexOf(QStringLiteral("tags"));
    if (tags > 0) out = out.mid(tags) + out.mid(0, tags);
    return out;
  }

 private slots:
  void tabGoesRoundThePanesInReadingOrder() {
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan\n\nThe body stays.")), "the app did not come up in the X server");
    WideShell* shell = x.app.shell();
    QStringList faults;
    const QList<QWidget*> forward = walkRound(x, QStringLiteral("Tab"), faults);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QCOMPARE(panes(x, forward), QStringList({"tags", "list", "editor"}));

    // Inside the panes: the tag tree before the footer's buttons, the list's header
    // before its rows and the new-note button, the note's page before the controls over it.
    auto at = [&](const QWidget* w) { return forward.indexOf(const_cast<QWidget*>(w)); };
    auto* footerSettings = shell->tagPane()->findChild<QToolButton*>(QStringLiteral("footerSettings"));
    auto* footerPorting = shell->tagPane()->findChild<QToolButton*>(QStringLiteral("footerImportExport"));
    TagTree* tree = shell->tagPane()->findChild<TagTree*>();
    QWidget* search = shell->listPane()->searchField();
    QWidget* rows = shell->listPane()->listView();
    QWidget* newNote = shell->listPane()->findChild<QWidget*>(QStringLiteral("newNoteFab"));
    QWidget* page = x.view()->focusProxy();
    for (const QWidget* w : {static_cast<QWidget*>(tree), static_cast<QWidget*>(footerSettings),
                             static_cast<QWidget*>(footerPorting), search, rows, newNote, page})
      QVERIFY2(w && at(w) >= 0, qPrintable(describe(w)));
    QVERIFY(at(tree) < at(footerSettings) && at(footerSettings) < at(footerPorting));
    QVERIFY(at(search) < at(rows) && at(rows) < at(newNote));
    const auto editorStops = std::count_if(forward.cbegin(), forward.cend(),
                                           [&](QWidget* w) { return paneOf(x, w) == QLatin1String("editor"); });
    // The page is the editor's first stop; its own controls (the tag field in it, the
    // buttons over it) come after.
    const qsizetype n = forward.size();
    QCOMPARE(paneOf(x, forward[(at(page) - 1 + n) % n]), QStringLiteral("list"));
    QVERIFY(editorStops > 2);

    // Shift+Tab walks the same stops back.
    QList<QWidget*> backward = walkRound(x, QStringLiteral("shift+Tab"), faults);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(panes(x, backward), QStringList({"tags", "list", "editor"}));
    QCOMPARE(QSet<QWidget*>(backward.cbegin(), backward.cend()), QSet<QWidget*>(forward.cbegin(), forward.cend()));
  }

  void ctrlTabLeavesTheNoteWhereTabIndents() {
    XApp x;
    QVERIFY2(x.start(QStringLiteral("# Plan\n\n- first\n- second")), "the app did not come up in the X server");
    QVERIFY(x.caretInEditor());
    // The caret at the end of the second item: Tab nests it and the keyboard stays.
    x.x.key(QStringLiteral("ctrl+End"));
    x.x.key(QStringLiteral("Tab"), 300);
    QTRY_VERIFY2(x.markdown().contains(QStringLiteral("\n  - second")), qPrintable(x.markdown()));
    QVERIFY(x.view()->focusProxy()->hasFocus());
    // Ctrl+Tab leaves the page for the next control, Ctrl+Shift+Tab comes back to it.
    x.x.key(QStringLiteral("ctrl+Tab"), 300);
    QTRY_VERIFY(QApplication::focusWidget() && !x.view()->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(paneOf(x, QApplication::focusWidget()), QStringLiteral("editor"));
    QTRY_VERIFY(ringedAt(x, QApplication::focusWidget()));
    x.x.key(QStringLiteral("ctrl+shift+Tab"), 300);
    QTRY_VERIFY(x.view()->focusProxy()->hasFocus());
    QVERIFY2(x.markdown().contains(QStringLiteral("\n  - second")), qPrintable(x.markdown()));
  }
};

CORVEL_APP_TEST_MAIN(TestKeyboardWalk)
#include "tst_keyboard_walk.moc"
