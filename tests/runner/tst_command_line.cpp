// test-options: DEPENDS corvel
#include <QProcess>
#include <QtTest>

#include "runner/command_line.h"

using Action = CommandLine::Action;

// The program's options: what parse() makes of an argument list, and what the real
// program prints and exits with.
class TestCommandLine : public QObject {
  Q_OBJECT

  struct Run {
    // Stays -1 when the program timed out, did not start or crashed, so it can't pass for a real
    // exit code.
    int exitCode = -1;
    QString out;
    QString err;
  };

  // Runs the real program to its end and returns its exit code and both output streams. The binary
  // is looked up in CORVEL_BIN_DIR, which the test's environment has to set.
  static Run corvel(const QStringList& args) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No screen at all: the answers must come before anything needs one.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    // An inherited value such as offscreen would let a GUI start without a screen and hide an
    // answer that comes too late.
    env.remove("QT_QPA_PLATFORM");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("CORVEL_BIN_DIR") + "/corvel", args);
    Run r;
    // Also false when the program could not be started. The second wait lets the killed process
    // end before QProcess is destroyed; the untouched Run then fails the caller's exit code check.
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      return r;
    }
    // After a crash exitCode() means nothing, hence the look at exitStatus() first.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }

 private slots:
  void initTestCase() { QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7")); }

  void parses_data() {
    QTest::addColumn<QStringList>("args");
    // The action travels as an int, which QCOMPARE can print when a row fails.
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("links");
    // The percent escapes are expected back unchanged: parse() hands links on without decoding
    // them.
    const QString link = QStringLiteral("corvel://pair?host=https%3A%2F%2Fnotes.example&token=t");
    QTest::newRow("nothing") << QStringList{} << int(Action::Run) << QStringList{};
    QTest::newRow("a link") << QStringList{link} << int(Action::Run) << QStringList{link};
    QTest::newRow("two links") << QStringList{link, "corvel://note/01ABC"} << int(Action::Run)
                               << QStringList{link, "corvel://note/01ABC"};
    // After "--" a leading dash no longer makes an option, and the "--" itself is not among the
    // links.
    QTest::newRow("after --") << QStringList{"--", "-odd"} << int(Action::Run) << QStringList{"-odd"};
    QTest::newRow("--help") << QStringList{"--help"} << int(Action::Help) << QStringList{};
    QTest::newRow("-h") << QStringList{"-h"} << int(Action::Help) << QStringList{};
    QTest::newRow("--version") << QStringList{"--version"} << int(Action::Version) << QStringList{};
    QTest::newRow("-v") << QStringList{"-v"} << int(Action::Version) << QStringList{};
    QTest::newRow("unknown long") << QStringList{"--frobnicate"} << int(Action::Fail) << QStringList{};
    // A failed parse gives no links, even though a good one follows the bad option.
    QTest::newRow("unknown short") << QStringList{"-x", link} << int(Action::Fail) << QStringList{};
    // Must not be read as -v with more letters behind it, which would give Version.
    QTest::newRow("unknown single-dash word") << QStringList{"-verbose"} << int(Action::Fail) << QStringList{};
    // Qt's options, with their values, are Qt's.
    QTest::newRow("-platform value") << QStringList{"-platform", "offscreen", link} << int(Action::Run)
                                     << QStringList{link};
    // xcb has to be consumed as the option's value; otherwise it would turn up in the links.
    QTest::newRow("--platform value") << QStringList{"--platform", "xcb"} << int(Action::Run) << QStringList{};
    // Here the value is part of the argument and -reverse takes none, so the link after them must
    // not be swallowed as a value.
    QTest::newRow("-style=value") << QStringList{"-style=Fusion", "-reverse", link} << int(Action::Run)
                                  << QStringList{link};
    QTest::newRow("-qwindowgeometry and -version") << QStringList{"-qwindowgeometry", "800x600", "--version"}
                                                  << int(Action::Version) << QStringList{};
    // What follows --webEngineArgs is not judged: elsewhere an unknown option such as the port one
    // would give Fail.
    QTest::newRow("web engine tail") << QStringList{link, "--webEngineArgs", "--remote-debugging-port=9222"}
                                     << int(Action::Run) << QStringList{link};
  }

  void parses() {
    QFETCH(QStringList, args);
    QFETCH(int, action);
    QFETCH(QStringList, links);
    // The program's path goes first, as in a real argument list, and must not come back as a link.
    const CommandLine::Outcome outcome = CommandLine::parse(QStringList{"/usr/bin/corvel"} + args);
    QCOMPARE(int(outcome.action), action);
    QCOMPARE(outcome.links, links);
  }

  void theProgramAnswers() {
    const Run version = corvel({"--version"});
    QCOMPARE(version.exitCode, 0);
    // Only the shape is checked: the child is a process of its own and knows nothing of the 9.8.7
    // set in initTestCase().
    QVERIFY2(QRegularExpression("^corvel \\d+\\.\\d+\\.\\d+\\n$").match(version.out).hasMatch(), qPrintable(version.out));

    const Run help = corvel({"--help"});
    QCOMPARE(help.exitCode, 0);
    QVERIFY2(help.out.startsWith("Usage: corvel [options] [link...]"), qPrintable(help.out));
    for (const char* word : {"--help", "--version", "corvel://", "-platform"})
      QVERIFY2(help.out.contains(QLatin1String(word)), word);

    // The complaint belongs on stderr and stdout stays empty, so a caller reading the output gets
    // no error text mixed in.
    const Run unknown = corvel({"--frobnicate"});
    QCOMPARE(unknown.exitCode, CommandLine::kUsageExitCode);
    QVERIFY2(unknown.err.contains("Unknown option 'frobnicate'"), qPrintable(unknown.err));
    QVERIFY(unknown.out.isEmpty());

    // A Qt option before ours leaves ours answered.
    const Run withQt = corvel({"-platform", "offscreen", "-v"});
    QCOMPARE(withQt.exitCode, 0);
    QVERIFY(withQt.out.startsWith("corvel "));
  }
};

// The test itself runs on a QCoreApplication and needs no screen either.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
