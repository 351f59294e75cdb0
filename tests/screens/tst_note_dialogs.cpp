/*
 * Drives the note dialogs in a real, shown window and checks what the user sees and what the
 * callbacks receive; two small helpers, for the share origin and for match highlighting, are
 * tested as well. init() gives each test a new preferences file and a 1000 by 700 window, and
 * cleanup() drops both. The dialog functions return a ModalLayer, and a test waits for it to
 * settle before clicking, then compares the answer its callback captured. Trash choices are also
 * checked against the stored preference, and saved templates against the stored list.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/screens/shared/note_dialogs.h"
#include "app/services/app_prefs.h"
#include "app/services/note_templates.h"
#include "app/widgets/actions_popup.h"
#include "app/widgets/highlight_matches.h"
#include "app/widgets/modal_layer.h"
#include "platform/key_value_store.h"
#include "support/shell_screenshots.h"
#include "support/test_wait.h"

class TestNoteDialogs : public QObject {
  Q_OBJECT

  QTemporaryDir _dir;
  // Passed to AppPrefs::load() by reference; trashChoices() reads it back to check that a choice
  // reached storage and not just AppPrefs.
  std::unique_ptr<KeyValueStore> _prefs;
  std::unique_ptr<QWidget> _window;
  // Raised before every use, so the stores are p1.conf, p2.conf and so on. A "don't ask again"
  // saved by one data row therefore can't silence the dialog in the next.
  int _files = 0;

  // Returns the first button whose text matches exactly, or nullptr. The callers use the result
  // without a check, so the label they pass must exist in that layer.
  static QPushButton* button(ModalLayer* layer, const QString& text) {
    for (auto* b : layer->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }

 private slots:
  // Points the standard user locations at test directories before init() first touches the shared
  // KeyValueStore.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void init() {
    _prefs = std::make_unique<KeyValueStore>(_dir.filePath(QStringLiteral("p%1.conf").arg(++_files)));
    AppPrefs::load(*_prefs);
    // Custom templates are cleared from the shared store, which a new _prefs file does not
    // replace. Without this, templates from earlier rows would upset the row count in
    // templatePicker() and the 0 or 1 expected by saveTemplate().
    KeyValueStore::instance().remove(QString::fromLatin1(kCustomTemplatesKey));
    _window = std::make_unique<QWidget>();
    _window->resize(1000, 700);
    _window->show();
    QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
  }
  void cleanup() {
    // The window goes first, so a dialog left open by a failed test is destroyed while the
    // preferences still exist.
    _window.reset();
    _prefs.reset();
  }

  void trashWithoutConfirmationAnswersAtOnce() {
    AppPrefs::setConfirmTrash(false);
    std::optional<bool> result;
    // With confirmation off there is no layer to return, and the callback has already run with
    // true by the time the call returns, so the next line compares without waiting.
    QCOMPARE(confirmTrashNote(_window.get(), QStringLiteral("Groceries"), [&](bool go) { result = go; }), nullptr);
    QCOMPARE(result, std::optional<bool>(true));
    QVERIFY(_window->findChildren<ModalLayer*>().isEmpty());
  }

  // The title is trimmed before it is quoted: "  Groceries " reads as "Groceries", while three
  // spaces leave nothing to quote and the text falls back to "This note".
  void trashSubject_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("title") << "  Groceries " << "\"Groceries\" will be moved to the Trash. You can restore it later.";
    QTest::newRow("blank") << "   " << "This note will be moved to the Trash. You can restore it later.";
    // The title as it reads: no reordering by bidirectional controls, no markup.
    QTest::newRow("bidirectional controls") << QString::fromUtf16(u"Links \u202Eevil\u202C title")
                                            << "\"Links evil title\" will be moved to the Trash. You can restore it later.";
    QTest::newRow("markup") << "<h1 style=\"color:red\">INJECTED</h1>"
                            << "\"<h1 style=\"color:red\">INJECTED</h1>\" will be moved to the Trash. You can restore it later.";
  }
  void trashSubject() {
    QFETCH(QString, title);
    QFETCH(QString, text);
    ModalLayer* layer = confirmTrashNote(_window.get(), title, [](bool) {});
    QStringList texts;
    for (auto* l : layer->findChildren<QLabel*>()) texts << l->text();
    QVERIFY2(texts.contains(text), qPrintable(texts.join(" | ")));
    QVERIFY(texts.contains(QStringLiteral("Move to Trash?")));
    // A QLabel's default format guesses whether its text is rich text, so a title with tags could
    // be rendered. Requiring plain text on every label keeps the title literal.
    for (auto* l : layer->findChildren<QLabel*>()) QCOMPARE(l->textFormat(), Qt::PlainText);
    QVERIFY(button(layer, QStringLiteral("Move to Trash"))->minimumWidth() >= 140);
    QVERIFY(button(layer, QStringLiteral("Cancel"))->minimumWidth() >= 88);
    layer->finish(std::nullopt);
  }

  // "how" is "escape", "outside" or the label of the button to press. The tick only takes effect
  // together with "Move to Trash": ticking and then cancelling must leave stillAsks true.
  void trashChoices_data() {
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("stillAsks");
    QTest::newRow("move") << false << "Move to Trash" << true << true;
    QTest::newRow("move, don't ask again") << true << "Move to Trash" << true << false;
    QTest::newRow("cancel keeps asking even when ticked") << true << "Cancel" << false << true;
    QTest::newRow("escape") << true << "escape" << false << true;
    QTest::newRow("click outside") << false << "outside" << false << true;
  }
  void trashChoices() {
    QFETCH(bool, tick);
    QFETCH(QString, how);
    QFETCH(bool, result);
    QFETCH(bool, stillAsks);
    std::optional<bool> got;
    ModalLayer* layer = confirmTrashNote(_window.get(), QStringLiteral("Note"), [&](bool go) { got = go; });
    QTRY_VERIFY(layer->isSettled());
    if (tick) QTest::mouseClick(layer->findChild<QCheckBox*>(QStringLiteral("dontAskAgain")), Qt::LeftButton);
    // The point (5, 5) lies by the layer's top left corner, well clear of the dialog card.
    if (how == QLatin1String("escape")) QTest::keyClick(layer, Qt::Key_Escape);
    else if (how == QLatin1String("outside")) QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    else QTest::mouseClick(button(layer, how), Qt::LeftButton);
    QCOMPARE(got, std::optional<bool>(result));
    QCOMPARE(AppPrefs::confirmTrash().value(), stillAsks);
    // A missing key counts as still asking, because rows that leave the preference alone may never
    // write it.
    QCOMPARE(_prefs->getBool(QStringLiteral("confirmTrash")).value_or(true), stillAsks);
  }

  void templatePicker() {
    saveNoteAsTemplate(QStringLiteral("# Weekly\n"), QStringLiteral("Weekly review"));
    std::optional<NoteTemplate> chosen;
    bool done = false;
    ModalLayer* layer = showNoteTemplatePicker(_window.get(), [&](std::optional<NoteTemplate> t) {
      chosen = t;
      done = true;
    });
    auto* card = qobject_cast<ActionsCard*>(layer->content());
    // The template saved above is the last of the seven, at index 6, so the other six come before
    // it.
    QCOMPARE(card->rows().size(), 7);
    QCOMPARE(card->rows()[6]->action().label, QStringLiteral("Weekly review"));
    QCOMPARE(layer->accessibleName(), QStringLiteral("New from template"));
    // Without an anchor the card is centred.
    QVERIFY((layer->contentRect().center() - QPoint(500, 350)).manhattanLength() <= 2);
    QTRY_VERIFY(layer->isSettled());
    QTest::mouseClick(card->rows()[1], Qt::LeftButton);
    QVERIFY(done);
    QCOMPARE(chosen->id, QStringLiteral("meeting"));

    // The flag is cleared for the second run, but chosen still holds "meeting". The final check
    // thus proves that Escape passed an empty optional, not merely that nothing was chosen.
    done = false;
    layer = showNoteTemplatePicker(_window.get(), [&](std::optional<NoteTemplate> t) {
      chosen = t;
      done = true;
    });
    QTest::keyClick(layer, Qt::Key_Escape);
    QVERIFY(done);
    QVERIFY(!chosen);
  }

  void saveTemplate_data() {
    QTest::addColumn<QString>("suggested");
    // Null and blank differ here: QString() leaves the field as it is, while "   " is really
    // entered and must be refused as a name.
    QTest::addColumn<QString>("typed");  // null: keep the suggestion
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("saved");  // empty: nothing saved
    QTest::newRow("enter keeps the trimmed suggestion") << "  Client call  " << QString() << "enter" << "Client call";
    QTest::newRow("save a typed name") << "" << "  Retro " << "Save" << "Retro";
    QTest::newRow("empty name stores nothing") << "Draft" << "   " << "Save" << "";
    QTest::newRow("cancel") << "Draft" << QString() << "Cancel" << "";
    QTest::newRow("escape") << "Draft" << QString() << "escape" << "";
  }
  // Trimming is tested at both ends: "  Client call  " already shows as "Client call" in the
  // field, and "  Retro " is put in with its spaces but saved as "Retro".
  void saveTemplate() {
    QFETCH(QString, suggested);
    QFETCH(QString, typed);
    QFETCH(QString, how);
    QFETCH(QString, saved);
    std::optional<NoteTemplate> result;
    bool done = false;
    ModalLayer* layer = showSaveNoteTemplateDialog(_window.get(), QStringLiteral("# Call\n\nNotes"), suggested,
                                                   [&](std::optional<NoteTemplate> t) {
                                                     result = t;
                                                     done = true;
                                                   });
    auto* field = layer->findChild<QLineEdit*>(QStringLiteral("templateName"));
    QCOMPARE(field->text(), suggested.trimmed());
    QCOMPARE(field->placeholderText(), QStringLiteral("e.g. Client call"));
    // The field has to take focus by itself, as nothing in the test clicks it.
    QTRY_VERIFY(field->hasFocus());
    if (!typed.isNull()) field->setText(typed);
    // Keys go to the line edit and not to the layer, so Return and Escape must work while the user
    // is typing.
    if (how == QLatin1String("enter")) QTest::keyClick(field, Qt::Key_Return);
    else if (how == QLatin1String("escape")) QTest::keyClick(field, Qt::Key_Escape);
    else QTest::mouseClick(button(layer, how), Qt::LeftButton);
    // The callback must run in every row, including cancel, escape and a blank name, where it gets
    // an empty optional.
    QVERIFY(done);
    QCOMPARE(result ? result->label : QString(), saved);
    QCOMPARE(loadCustomNoteTemplates().size(), saved.isEmpty() ? 0 : 1);
    if (result) QCOMPARE(result->body, QStringLiteral("# Call\n\nNotes"));
  }

  // The layer is used after its screen is deleted, so it must not be a child of that screen.
  // finish(1) carries a result, unlike the std::nullopt used to dismiss, so only the missing
  // screen can hold the callback back.
  void noCallbackWhenTheScreenIsGone() {
    auto* screen = new QWidget(_window.get());
    bool called = false;
    ModalLayer* layer = confirmTrashNote(screen, QStringLiteral("x"), [&](bool) { called = true; });
    delete screen;
    layer->finish(1);
    QVERIFY(!called);
  }

  void shareOrigin() {
    auto* control = new QPushButton(QStringLiteral("Share"), _window.get());
    control->setGeometry(600, 10, 60, 30);
    // A child added to a window already on screen stays hidden until show(). Until then the origin
    // is a 40 by 40 square at the top right, ending 16 short of the window's right edge: 944 + 40
    // = 984 of 1000.
    QCOMPARE(shareOriginFromContext(control), QRect(944, 24, 40, 40));  // not shown yet
    control->show();
    QCOMPARE(shareOriginFromContext(control), QRect(600, 10, 60, 30));
  }

  void highlightFormats() {
    QTextCharFormat base;
    base.setFontWeight(400);
    const ThemeColors colors = ThemeColors::defaultLight();
    const auto runs = highlightMatches(QStringLiteral("ABCab"), QStringLiteral("ab"), base, colors);
    // Matching ignores case but keeps the original letters: "ABCab" splits into "AB", "C", "ab"
    // and an empty run after the match that ends the text.
    QCOMPARE(runs.size(), 4);
    QCOMPARE(runs[0].text, QStringLiteral("AB"));
    QCOMPARE(runs[0].format.fontWeight(), 700);
    QCOMPARE(runs[0].format.foreground().color(), colors.primary);
    QCOMPARE(runs[0].format.background().color(), withAlpha(colors.primary, 0.16));
    QCOMPARE(runs[1].format.fontWeight(), 400);
    QCOMPARE(runs[3].text, QString());
  }

  void screenshots() {
    inBothThemes([&](const QString& theme) {
      ModalLayer* layer = confirmTrashNote(_window.get(), QStringLiteral("Groceries"), [](bool) {});
      QTRY_VERIFY(layer->isSettled());
      saveScreenshot(_window.get(), QStringLiteral("trash-dialog-") + theme);
      layer->finish(std::nullopt);
      // Closing takes a while, so the old layer must be gone before the next opens, or it could
      // show in the following screenshot.
      QTRY_VERIFY(_window->findChildren<ModalLayer*>().isEmpty());
      layer = showNoteTemplatePicker(_window.get(), [](std::optional<NoteTemplate>) {});
      QTRY_VERIFY(layer->isSettled());
      saveScreenshot(_window.get(), QStringLiteral("template-picker-") + theme);
      layer->finish(std::nullopt);
      QTRY_VERIFY(_window->findChildren<ModalLayer*>().isEmpty());
    });
  }
};

QTEST_MAIN(TestNoteDialogs)
#include "tst_note_dialogs.moc"
