// test-options: WEBENGINE XSERVER LOADED TIMEOUT 600 NOCORE LIBS corvel_runner SQLite::SQLite3 DEPENDS corvel App
// A line typed into a new note just before the program is ended is in the library
// afterwards, whichever way it ends: the real `corvel` runs as a child process on this
// test's X server, the line is typed through the server as a person types it, and the
// end comes soon after the last key (a signal, a shortcut, the window manager's close).
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sqlite3.h>

#include "platform/key_value_store.h"
#include "support/test_wait.h"
#include "support/x_input.h"

// Last: Xlib's macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The bodies of the notes stored in the library file; none while there is no file.
QStringList storedBodies(const QString& path) {
  QStringList out;
  if (!QFileInfo::exists(path)) return out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT body FROM notes", -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return out;
}

// The child's windows as the X server knows them: found by the process id the toolkit
// puts on them, focused and closed as a window manager would.
class ForeignWindow {
 public:
  ForeignWindow() : _display(XOpenDisplay(nullptr)) {
    // A window that goes while it is asked about is no reason to end the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~ForeignWindow() {
    if (_display) XCloseDisplay(_display);
  }

  // The largest viewable top-level window of `pid`; 0 when it has none yet.
  unsigned long find(qint64 pid) {
    if (!_display) return 0;
    const Atom pidAtom = XInternAtom(_display, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    unsigned long best = 0;
    long bestArea = 0;
    if (!XQueryTree(_display, DefaultRootWindow(_display), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(_display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                             &data) != Success)
        continue;
      const bool ours = data && items == 1 && qint64(*reinterpret_cast<unsigned long*>(data)) == pid;
      if (data) XFree(data);
      XWindowAttributes attributes;
      if (!ours || !XGetWindowAttributes(_display, children[i], &attributes) || attributes.map_state != IsViewable)
        continue;
      const long area = long(attributes.width) * attributes.height;
      if (area > bestArea) {
        bestArea = area;
        best = children[i];
      }
    }
    if (children) XFree(children);
    return best;
  }

  // The keyboard goes to the window, as a window manager hands it over.
  void focus(unsigned long window) {
    XRaiseWindow(_display, window);
    XSetInputFocus(_display, window, RevertToParent, CurrentTime);
    XSync(_display, False);
  }

  // The window manager's close: WM_DELETE_WINDOW through WM_PROTOCOLS.
  void close(unsigned long window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(_display, window, False, NoEventMask, &event);
    XSync(_display, False);
  }

 private:
  Display* _display;
};

}  // namespace

class TestQuitKeepsTyping : public QObject {
  Q_OBJECT

  QString libraryFile() const {
    return QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("corvel/corvel.db"));
  }

 private slots:
  void initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("corvel"));
    QVERIFY2(qEnvironmentVariable("HOME").startsWith(QStringLiteral("/tmp")), "must run in a throwaway home");
    QVERIFY2(!qEnvironmentVariable("XDG_DATA_HOME").isEmpty(), "must run under with-xvfb.sh");
    // Straight to the notes: the welcome screen is not what is tested here.
    KeyValueStore::instance().setBool(QStringLiteral("welcomeSeen"), true);
    KeyValueStore::instance().sync();
  }

  void typedLineSurvivesTheEnd_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("SIGTERM") << "SIGTERM";
    QTest::newRow("SIGINT") << "SIGINT";
    QTest::newRow("SIGHUP") << "SIGHUP";
    QTest::newRow("Ctrl+Q") << "ctrl+q";
    QTest::newRow("window manager close") << "close";
    QTest::newRow("Ctrl+W") << "ctrl+w";
  }
  void typedLineSurvivesTheEnd() {
    QFETCH(QString, how);
    XInput x;
    QVERIFY2(x.ok(), "no X server with XTest");
    ForeignWindow windows;
    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.start(qEnvironmentVariable("CORVEL_BIN_DIR") + QStringLiteral("/corvel"), {});
    QVERIFY(app.waitForStarted());
    auto stop = qScopeGuard([&] {
      if (app.state() == QProcess::NotRunning) return;
      app.kill();
      app.waitForFinished(10000);
    });

    // The window the keys go to. The toolkit makes it anew when the web view comes (its
    // surface changes), so it is looked for again before each use.
    unsigned long window = 0;
    auto focusWindow = [&] {
      if (!TestWait::until([&] { return (window = windows.find(app.processId())) != 0; }, 60000)) return false;
      windows.focus(window);
      return true;
    };

    // The editor takes typing once a new note typed into is stored by its autosave; until
    // then the page may still be loading, and the note is composed again.
    const QString tag = QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' ')).remove(QLatin1Char('+'));
    const QString probe = QStringLiteral("ready %1").arg(tag);
    bool ready = false;
    for (int attempt = 0; attempt < 8 && !ready && app.state() == QProcess::Running; ++attempt) {
      QVERIFY(focusWindow());
      x.key(QStringLiteral("ctrl+n"), 1500);
      x.type(probe, 30);
      ready = TestWait::until([&] { return storedBodies(libraryFile()).join('\n').contains(probe); }, 15000);
    }
    QVERIFY2(ready, "the editor never stored what was typed");

    // The line, at a quick typist's pace, and the end soon after its last key.
    QVERIFY(focusWindow());
    x.key(QStringLiteral("ctrl+n"), 1500);
    const QString line = QStringLiteral("Typed just before the end %1").arg(tag);
    x.type(line, 15);
    x.settle(300);
    if (how.startsWith(QLatin1String("SIG"))) {
      const int signal = how == QLatin1String("SIGTERM") ? SIGTERM : how == QLatin1String("SIGINT") ? SIGINT : SIGHUP;
      QCOMPARE(::kill(pid_t(app.processId()), signal), 0);
    } else if (how == QLatin1String("close")) {
      windows.close(window);
    } else {
      x.key(how, 0);
    }

    QVERIFY(app.waitForFinished(60000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    const QStringList bodies = storedBodies(libraryFile());
    QVERIFY2(bodies.join('\n').contains(line), qPrintable(bodies.join(QStringLiteral(" | "))));
  }
};

QTEST_GUILESS_MAIN(TestQuitKeepsTyping)
#include "tst_quit_keeps_typing.moc"
