// test-options: WEBENGINE XSERVER TIMEOUT 300 LIBS corvel_runner corvel_app_harness Qt6::WebEngineWidgets
// The dialogs, pickers and menus over the real window, driven through the X server: while
// one is open nothing under it takes a key or a click (the editor's page included, which
// has a focus and shortcuts of its own), Enter and Escape do what the dialog says, and a
// click outside closes only what closes on one, else the dialog stays and shakes.
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/screens/editor/note_info_popup.h"
#include "app/screens/settings/color_picker_dialog.h"
#include "app/screens/shared/note_dialogs.h"
#include "app/screens/shell/wide_shell.h"
#include "app/screens/tags/tag_dialogs.h"
#include "app/screens/tags/tag_pane.h"
#include "app/state/editor_core.h"
#include "app/state/tag_tree_model.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/date_picker_dialog.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/dialog_card.h"
#include "app/widgets/link_address_dialog.h"
#include "app/widgets/server_link_dialog.h"
#include "app/widgets/tag_editor_dialog.h"
#include "app/widgets/tag_pill_fab.h"
#include "app/widgets/tag_tree.h"
#include "app/widgets/time_picker_dialog.h"
#include "x_app_env.h"

namespace {
// Opens a dialog over `context`; what it answers is written to `answer` as text.
using Opener = std::function<void(QWidget* context, std::shared_ptr<QString> answer)>;

template <typename T>
std::function<void(std::optional<T>)> writes(std::shared_ptr<QString> answer, std::function<QString(const T&)> text) {
  return [answer, text](std::optional<T> v) { *answer = v ? text(*v) : QStringLiteral("none"); };
}
std::function<void(bool)> writesBool(std::shared_ptr<QString> answer) {
  return [answer](bool yes) { *answer = yes ? QStringLiteral("yes") : QStringLiteral("no"); };
}
QString same(const QString& s) { return s; }
// What a dismissed dialog answers: no value, or "no" where the answer is yes or no.
QString dismissed(const QString& answer) { return answer == QLatin1String("no") ? answer : QStringLiteral("none"); }

const QString kBody = QStringLiteral("# Keep me\n\nThe body stays as it is.");
}  // namespace
Q_DECLARE_METATYPE(Opener)

class TestAppOverlays : public QObject {
  Q_OBJECT

  std::unique_ptr<XApp> _x;

 private slots:
  void initTestCase() {
    _x = std::make_unique<XApp>();
    QVERIFY2(_x->start(kBody), "the app did not come up in the X server");
    // Tags of another note: the tag editor suggests them.
    _x->app.store()->upsertNoteLocal(QStringLiteral("# Other"), {QStringLiteral("reading"), QStringLiteral("recipes")});
    _x->app.workspace().bumpRevision();
    QTRY_VERIFY(_x->markdown().contains(QStringLiteral("The body stays")));
  }
  void cleanupTestCase() { _x.reset(); }
  // Each case starts with nothing over the window, whatever the case before it left.
  void init() {
    while (ModalLayer* left = _x->layer()) left->finish(std::nullopt);
    QTRY_VERIFY(!ModalLayer::topmost(_x->app.window()) && !_x->app.window()->findChild<ModalLayer*>());
  }

  // Every overlay of the app. "outside" is what a click outside the card does: "stays"
  // (the card shakes, nothing is answered) or the answer it closes with. "enter" is the
  // answer to Enter, or "stays".
  void nothingReachesWhatLiesUnder_data() {
    QTest::addColumn<Opener>("open");
    QTest::addColumn<QString>("outside");
    QTest::addColumn<QString>("enter");
    QTest::addColumn<QString>("typed");  // before Enter
    const QDate day(2026, 3, 4);
    QTest::newRow("Move to Trash?") << Opener([](QWidget* c, auto a) { confirmTrashNote(c, "Keep me", writesBool(a)); })
                                    << "no" << "yes" << "";
    QTest::newRow("Delete forever?") << Opener([](QWidget* c, auto a) { confirmPurgeNote(c, "Keep me", writesBool(a)); })
                                     << "stays" << "yes" << "";
    QTest::newRow("Save as template")
        << Opener([](QWidget* c, auto a) { showSaveNoteTemplateDialog(c, "x", QStringLiteral("Plan"),
                                                                      writes<NoteTemplate>(a, [](const NoteTemplate& t) { return t.label; })); })
        << "none" << "Plan" << "";
    QTest::newRow("due date picker")
        << Opener([day](QWidget* c, auto a) { showDatePickerDialog(c, "Due date", day.addDays(-30), day.addDays(30), day,
                                                                   writes<QDate>(a, [](const QDate& d) { return d.toString(Qt::ISODate); })); })
        << "stays" << "2026-03-04" << "";
    QTest::newRow("reminder time picker")
        << Opener([](QWidget* c, auto a) { showTimePickerDialog(c, "Reminder time", QTime(9, 0),
                                                                writes<QTime>(a, [](const QTime& t) { return t.toString("HH:mm"); })); })
        << "stays" << "09:00" << "";
    QTest::newRow("link address") << Opener([](QWidget* c, auto a) { askLinkAddress(c, writes<QString>(a, same)); })
                                  << "stays" << "https://example.com" << "example.com";
    QTest::newRow("new tag") << Opener([](QWidget* c, auto a) { showNewTagDialog(c, "", writes<QString>(a, same)); })
                             << "stays" << "fresh" << "fresh";
    QTest::newRow("rename tag") << Opener([](QWidget* c, auto a) { showRenameTagDialog(c, "work", writes<QString>(a, same)); })
                                << "stays" << "job" << "job";
    QTest::newRow("move tag") << Opener([](QWidget* c, auto a) { showMoveTagDialog(c, "home/work", writes<QString>(a, same)); })
                              << "stays" << "areas/work" << "areas";
    QTest::newRow("delete tag") << Opener([](QWidget* c, auto a) { showDeleteTagDialog(c, "work", writesBool(a)); })
                                << "stays" << "yes" << "";
    QTest::newRow("server link")
        << Opener([](QWidget* c, auto a) {
             confirmServerLink(c, {"Connect to this server?", "https://notes.example", "", "It becomes the library.", "Connect"},
                               writesBool(a));
           })
        << "no" << "yes" << "";
    QTest::newRow("confirmation")
        << Opener([](QWidget* c, auto a) { SettingsParts::confirm(c, "Sign out?", "This device forgets its token.", "Sign out", writesBool(a)); })
        << "stays" << "yes" << "";
    QTest::newRow("colour picker")
        << Opener([](QWidget* c, auto a) { ColorPickerDialog::open(c, "Accent", QColor("#336699"),
                                                                   writes<QColor>(a, [](const QColor& v) { return v.name(); })); })
        << "stays" << "#336699" << "";
    QTest::newRow("actions menu")
        << Opener([](QWidget* c, auto a) {
             showActionsPopup<QString>(c, {{"one", "One"}, {"two", "Two"}}, {QPointF(300, 200), std::nullopt, QString("Menu")},
                                       writes<QString>(a, same));
           })
        << "none" << "stays" << "";
    QTest::newRow("template picker")
        << Opener([](QWidget* c, auto a) { showNoteTemplatePicker(c, writes<NoteTemplate>(a, [](const NoteTemplate& t) { return t.id; })); })
        << "none" << "stays" << "";
    QTest::newRow("tag editor")
        << Opener([](QWidget* c, auto a) { showTagEditor(c, {}, {}, {}, {}, [a] { *a = QStringLiteral("none"); }); })
        << "none" << "stays" << "";
    QTest::newRow("note info") << Opener([](QWidget* c, auto a) {
      NoteInfoInputs in;
      in.body = kBody;
      in.title = QStringLiteral("Keep me");
      showNoteInfoPopup(c, in, [a] { *a = QStringLiteral("none"); });
    }) << "none" << "stays" << "";
  }
  void nothingReachesWhatLiesUnder() {
    QFETCH(Opener, open);
    QFETCH(QString, outside);
    QFETCH(QString, enter);
    QFETCH(QString, typed);
    XApp& x = *_x;
    QVERIFY(!x.layer());

    ModalLayer* layer = openOverTheNote(open);
    QVERIFY(layer);
    QTRY_VERIFY(layer->isSettled());
    const QRect card = layer->contentRect();
    x.x.key(QStringLiteral("ctrl+a"));
    x.x.type(QStringLiteral("zq"));
    x.x.key(QStringLiteral("ctrl+n"));
    x.x.key(QStringLiteral("Delete"));
    x.x.settle(300);
    QVERIFY2(!x.view()->focusProxy()->hasFocus(), "the page under the dialog took the keyboard");
    QCOMPARE(x.layer(), layer);
    QVERIFY(!x.app.workspace().composingNew());
    QCOMPARE(x.app.workspace().selectedNoteId(), std::optional<QString>(x.noteId));

    x.x.clickAt(x.outside(card));
    if (outside == QLatin1String("stays")) {
      QCOMPARE(x.layer(), layer);
      QVERIFY(!layer->isClosing());
      QCOMPARE(layer->refusedClicks(), 1);
      QCOMPARE(*_answer, QString());
      x.x.key(QStringLiteral("Escape"));
      QTRY_COMPARE(*_answer, dismissed(*_answer));
    } else {
      QTRY_COMPARE(*_answer, outside);
    }
    QTRY_VERIFY(!x.layer());
    const QString md = x.markdown();
    QVERIFY2(md.contains(QStringLiteral("The body stays as it is.")) && !md.contains(QStringLiteral("zq")), qPrintable(md));

    // Escape answers nothing; Enter the dialog's answer.
    layer = openOverTheNote(open);
    QTRY_VERIFY(layer && layer->isSettled());
    x.x.key(QStringLiteral("Escape"));
    QTRY_VERIFY(!x.layer());
    QCOMPARE(*_answer, dismissed(*_answer));

    layer = openOverTheNote(open);
    QTRY_VERIFY(layer && layer->isSettled());
    if (!typed.isEmpty()) x.x.type(typed);
    x.x.key(QStringLiteral("Return"));
    if (enter == QLatin1String("stays")) {
      x.x.settle(200);
      QCOMPARE(x.layer(), layer);
      QCOMPARE(*_answer, QString());
      x.x.key(QStringLiteral("Escape"));
    } else {
      QTRY_COMPARE(*_answer, enter);
    }
    QTRY_VERIFY(!x.layer());
    QVERIFY(x.markdown().contains(QStringLiteral("The body stays as it is.")));
  }

  // The tag pill of a note without tags opens the editor where it can be seen, and each
  // tag added draws the card anew: every line apart, the whole card inside the window.
  void tagEditorOfAnUntaggedNote() {
    XApp& x = *_x;
    auto* pill = x.app.editor()->findChild<TagPillFab*>();
    QVERIFY(pill && pill->isVisible());
    x.x.click(pill);
    QTRY_VERIFY(x.layer() && x.layer()->isSettled());
    auto* card = x.layer()->findChild<TagEditorCard*>();
    QVERIFY(card);
    QTRY_VERIFY(card->field()->hasFocus());
    const auto drawnApart = [&] {
      const QRect window(QPoint(0, 0), x.app.window()->size());
      const QRect rest = x.layer()->contentRect();
      if (!window.contains(rest)) return QStringLiteral("card %1,%2 %3x%4 leaves the window").arg(rest.x()).arg(rest.y()).arg(rest.width()).arg(rest.height());
      const QRect inCard(QPoint(0, 0), card->size());
      QList<QWidget*> parts{card->field()};
      for (QPushButton* line : card->lines())
        if (line->isVisible()) parts << line;
      QList<QRect> taken;
      for (QWidget* part : parts) {
        const QRect r(part->mapTo(card, QPoint(0, 0)), part->size());
        if (r.height() < part->sizeHint().height() || !inCard.contains(r))
          return QStringLiteral("%1 is cut: %2 high at %3").arg(part->objectName()).arg(r.height()).arg(r.y());
        for (const QRect& other : taken)
          if (other.intersects(r)) return QStringLiteral("%1 drawn over another part").arg(part->objectName());
        taken << r;
      }
      return QString();
    };
    QTRY_COMPARE(drawnApart(), QString());

    x.x.type(QStringLiteral("alpha\n"));
    QTRY_COMPARE(x.app.store()->getNote(x.noteId)->tags, QStringList{QStringLiteral("alpha")});
    QTRY_COMPARE(card->chipCloseButtons().size(), 1);
    QTRY_COMPARE(drawnApart(), QString());
    x.x.type(QStringLiteral("re"));
    QTRY_COMPARE(card->lines().size(), 3);  // two suggestions and "Create"
    QTRY_COMPARE(drawnApart(), QString());
    x.x.key(QStringLiteral("Escape"));
    QTRY_VERIFY(!x.layer());
  }

  // A long menu opened low in the tag tree moves up into the window: its last row,
  // "Delete tag", can be reached and chosen.
  void tallMenuOpenedLowStaysInTheWindow() {
    XApp& x = *_x;
    for (int i = 0; i < 40; ++i)
      x.app.store()->upsertNoteLocal(QStringLiteral("# T%1").arg(i), {QStringLiteral("tag%1").arg(i, 2, 10, QLatin1Char('0'))});
    x.app.workspace().bumpRevision();
    x.app.shell()->openTags();
    TagPane* pane = x.app.shell()->tagPane();
    QTRY_VERIFY(pane->isVisible());
    TagTree* tree = pane->tree();
    QWidget* window = x.app.window();
    // The lowest row of the tree that the window shows.
    QPoint at(-1, -1);
    QTRY_VERIFY([&] {
      for (int y = tree->viewport()->height() - 4; y > 0; y -= 4) {
        const QPoint p(24, y);
        const int row = tree->rowAt(p);
        if (QApplication::widgetAt(tree->viewport()->mapToGlobal(p)) == tree->viewport() && row >= 0 &&
            tree->treeModel()->row(row).kind == TagTreeModel::Kind::tag) {
          at = p;
          return tree->viewport()->mapTo(window, p).y() > window->height() - 200;
        }
      }
      return false;
    }());
    x.x.click(tree->viewport(), at, 3);
    QTRY_VERIFY(x.layer() && x.layer()->isSettled());
    auto* menu = x.layer()->findChild<ActionsCard*>();
    QVERIFY(menu);
    const QRect inside(QPoint(0, 0), window->size());
    QVERIFY2(inside.contains(x.layer()->contentRect()), "the menu leaves the window");
    PopupRow* last = menu->rows().last();
    QCOMPARE(last->action().label, QStringLiteral("Delete tag"));
    QVERIFY(inside.contains(QRect(last->mapTo(window, QPoint(0, 0)), last->size())));
    x.x.click(last);
    QTRY_VERIFY(x.layer() && x.layer()->findChild<DialogCard*>() &&
                x.layer()->findChild<DialogCard*>()->accessibleName().startsWith(QStringLiteral("Delete #tag")));
    x.x.key(QStringLiteral("Escape"));
    QTRY_VERIFY(!x.layer());
  }

 private:
  std::shared_ptr<QString> _answer;

  // The caret in the note, then the dialog over it, while the editor still has a focus
  // request in flight (a menu that closed gives the note its caret back), as when a
  // dialog follows a menu's choice.
  ModalLayer* openOverTheNote(const Opener& open) {
    if (!_x->caretInEditor()) return nullptr;
    _answer = std::make_shared<QString>();
    _x->app.core()->refocusEditor();
    open(_x->app.editor(), _answer);
    return _x->layer();
  }
};

CORVEL_APP_TEST_MAIN(TestAppOverlays)
#include "tst_app_overlays.moc"
