// test-options: WEBENGINE XSERVER TIMEOUT 300 LIBS corvel_runner corvel_app_harness Qt6::WebEngineWidgets
// Markdown typed and pasted into new notes as a person does it: keys through the X server,
// the clipboard owned by another X client (xclip), Ctrl+V and Ctrl+Shift+V. The note in the
// SQLite file holds what was typed or pasted, as it was written.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "app/data/local_store.h"
#include "runner/main_window.h"
#include "support/app_harness.h"
#include "support/sqlite_fixture.h"
#include "support/test_wait.h"
#include "support/x_input.h"

// Drives the running application with X key events and, for pastes, a clipboard owned by a
// separate process, then compares the note bodies read from the SQLite file. One application
// serves all the data rows, so each row starts its own note with Ctrl+N and earlier notes stay in
// the store. The check therefore looks for one stored body equal to the expected text, and the
// distinct title in each row keeps an earlier note from satisfying it. The clipboard must be
// offered before the keys are sent.
class TestEditorMarkdownInput : public QObject {
  Q_OBJECT

  AppHarness app;
  XInput x;

  // Another X client owns the clipboard with `data` as `target` until it is ended.
  bool offerClipboard(QProcess& owner, const QString& target, const QString& data) {
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (xclip.isEmpty()) return false;
    // With -quiet xclip stays in the foreground, so the QProcess remains the clipboard's owner and
    // killing it ends the offer.
    owner.start(xclip, {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                        QStringLiteral("-t"), target, QStringLiteral("-i")});
    if (!owner.waitForStarted(5000)) return false;
    owner.write(data.toUtf8());
    // xclip reads its input to the end before it offers the selection, so the channel has to be
    // closed.
    owner.closeWriteChannel();
    // A started process does not yet own the selection, so this polls what Qt sees. HTML is
    // matched by its first 20 characters only, here up to "utf-8" in the meta tag; plain text must
    // match whole.
    return TestWait::until(
        [&] {
          const QMimeData* shown = QGuiApplication::clipboard()->mimeData();
          return shown && (target == QLatin1String("text/html") ? shown->html().contains(data.left(20))
                                                                : shown->text() == data);
        },
        10000);
  }

  QStringList storedBodies() {
    SqliteFixture db(app.store()->filePath());
    QStringList out;
    for (const QStringList& row : db.rows("SELECT body FROM notes")) out << row.value(0);
    return out;
  }

 private slots:
  void initTestCase() {
    QVERIFY2(x.ok(), "no X server with XTest");
    QVERIFY(app.startToEditor());
    // XTest keys go to whichever window has the focus, so the app's window needs it before the
    // first row.
    QVERIFY(x.activate(app.window()));
  }

  void typedAndPastedMarkdownIsStoredAsWritten_data() {
    QTest::addColumn<QString>("typed");  // into the new note's title; a line feed is Return
    QTest::addColumn<QString>("target");  // the clipboard's type, when something is pasted
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("chord");
    QTest::addColumn<QString>("markdown");
    QTest::newRow("bullet and box") << "Bullet box\n- [ ] write tests" << "" << "" << ""
                                    << "# Bullet box\n\n- [ ] write tests";
    // A box typed without a bullet is stored as a list item, with "- " put before it.
    QTest::newRow("box") << "Box alone\n[ ] write tests" << "" << "" << "" << "# Box alone\n\n- [ ] write tests";
    QTest::newRow("table") << "Typed table\n| a | b |\n|---|---|\n| 1 | 2 |" << "" << "" << ""
                           << "# Typed table\n\n| a | b |\n| --- | --- |\n| 1 | 2 |";
    QTest::newRow("list") << "Pasted list\n" << "UTF8_STRING" << "- one\n- two" << "ctrl+v"
                          << "# Pasted list\n\n- one\n- two";
    const QString meeting =
        "# Weekly sync\n\n## Decisions\n\n- [ ] ship it\n- [x] test it\n\n```sh\nmake -j 3\n```\n\nWrapped\nnotes.";
    // Nothing is typed first, so the paste lands in the empty title and its own "# Weekly sync"
    // becomes the heading.
    QTest::newRow("note into the title") << "" << "UTF8_STRING" << meeting << "ctrl+v" << meeting;
    QTest::newRow("plain lines") << "Plain lines\n" << "UTF8_STRING" << "alpha\nbeta\ngamma" << "ctrl+v"
                                 << "# Plain lines\n\nalpha\nbeta\ngamma";
    QTest::newRow("html") << "Html paste\n" << "text/html"
                          << "<meta charset=\"utf-8\"><p><strong>Bold</strong> and <em>it</em></p><ul><li>one</li></ul>"
                          << "ctrl+v"
                          << "# Html paste\n\n**Bold** and *it*\n\n- one";
    // Pasted as plain text, the hyphens are literal characters, hence the backslashes in the
    // stored Markdown.
    QTest::newRow("as plain text") << "Literal paste\n" << "UTF8_STRING" << "- one\n- two" << "ctrl+shift+v"
                                   << "# Literal paste\n\n\\- one\n\\- two";
    // Inside the code block the pasted lines stay raw: no list, no bold, no escapes.
    QTest::newRow("into code") << "Code paste\n```sh make\n" << "UTF8_STRING" << "- one\n**b**" << "ctrl+v"
                               << "# Code paste\n\n```sh\nmake\n- one\n**b**\n```";
  }
  void typedAndPastedMarkdownIsStoredAsWritten() {
    QFETCH(QString, typed);
    QFETCH(QString, target);
    QFETCH(QString, clipboard);
    QFETCH(QString, chord);
    QFETCH(QString, markdown);
    QProcess owner;
    if (!target.isEmpty()) QVERIFY2(offerClipboard(owner, target, clipboard), "xclip did not take the clipboard");
    x.key(QStringLiteral("ctrl+n"), 0);
    x.type(typed, 40);
    if (!chord.isEmpty()) x.key(chord);
    x.settle(200);
    QVERIFY(app.waitSaved(30000));
    QVERIFY2(TestWait::until([&] { return storedBodies().contains(markdown); }, 20000),
             qPrintable(QStringLiteral("no stored note is exactly:\n%1\nstored:\n%2")
                            .arg(markdown, storedBodies().join(QStringLiteral("\n----\n")))));
    // Rows without a clipboard never started the process and skip this.
    if (owner.state() != QProcess::NotRunning) {
      owner.kill();
      owner.waitForFinished(5000);
    }
  }
};

CORVEL_APP_TEST_MAIN(TestEditorMarkdownInput)
#include "tst_editor_markdown_input.moc"
