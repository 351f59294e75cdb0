// test-options: NOCORE TIMEOUT 180 LIBS Qt6::Core DEPENDS corvel App assets_probe_worker
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// `cmake --install` of the build tree into a throwaway prefix: the layout the desktop and
// the package expect, and a program that starts from there with nothing of the build
// tree to lean on.
class TestInstall : public QObject {
  Q_OBJECT

  QTemporaryDir prefix;

  struct Run {
    int exitCode = -1;
    QString out;
    QString err;
  };

  static Run run(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(120000)) {
      p.kill();
      p.waitForFinished();
      r.err = QStringLiteral("did not finish");
      return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }

  QString at(const QString& relative) const { return prefix.filePath(relative); }

 private slots:
  void initTestCase() {
    QVERIFY(prefix.isValid());
    const QString buildDir = QDir(qEnvironmentVariable("CORVEL_BIN_DIR")).filePath(QStringLiteral(".."));
    const Run install = run(QStringLiteral("cmake"), {"--install", buildDir, "--prefix", prefix.path()},
                            QProcessEnvironment::systemEnvironment());
    QVERIFY2(install.exitCode == 0, qPrintable(install.out + install.err));
  }

  void laysOutTheFilesUnderThePrefix() {
    const QStringList expected = {
        "bin/corvel",
        "lib/corvel/libApp.so",
        "lib/corvel/libCorvelPlatform.so",
        "lib/corvel/libCorvelWeb.so",
        "share/corvel/corvel-mark.png",
        "share/corvel/editor",
        "share/corvel/fonts",
        "share/applications/com.worlanic.corvel.desktop",
        "share/metainfo/com.worlanic.corvel.metainfo.xml",
        "share/icons/hicolor/scalable/apps/corvel.svg",
        "share/icons/hicolor/16x16/apps/corvel.png",
        "share/icons/hicolor/48x48/apps/corvel.png",
        "share/icons/hicolor/512x512/apps/corvel.png",
    };
    for (const QString& path : expected) QVERIFY2(QFileInfo::exists(at(path)), qPrintable(path + " is missing"));
    QVERIFY(QFileInfo(at("bin/corvel")).isExecutable());
    // The program alone in bin/: no library, test or benchmark beside it.
    QCOMPARE(QDir(at("bin")).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"corvel"});
    // Only the program's own libraries in its private folder (the link names too).
    for (const QString& name : QDir(at("lib/corvel")).entryList(QDir::Files | QDir::NoDotAndDotDot))
      QVERIFY2(name == "libApp.so" || name == "libCorvelWeb.so" || name.startsWith("libCorvelPlatform.so"),
               qPrintable(name));
    QVERIFY(QDir(at("lib")).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
  }

  void theDesktopEntryNamesTheProgramAndIcon() {
    QFile file(at("share/applications/com.worlanic.corvel.desktop"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    QVERIFY(lines.contains("Exec=corvel %u"));
    QVERIFY(lines.contains("Icon=corvel"));
    QVERIFY(lines.contains("MimeType=x-scheme-handler/corvel;"));
    for (const QString& tool : {QStringLiteral("desktop-file-validate"), QStringLiteral("appstreamcli")}) {
      if (QStandardPaths::findExecutable(tool).isEmpty()) QSKIP(qPrintable(tool + " is not installed"));
    }
    const auto env = QProcessEnvironment::systemEnvironment();
    const Run desktop = run("desktop-file-validate", {at("share/applications/com.worlanic.corvel.desktop")}, env);
    QVERIFY2(desktop.exitCode == 0 && !desktop.out.contains("error"), qPrintable(desktop.out + desktop.err));
    const Run meta = run("appstreamcli", {"validate", "--no-net", at("share/metainfo/com.worlanic.corvel.metainfo.xml")}, env);
    QVERIFY2(meta.exitCode == 0, qPrintable(meta.out + meta.err));
  }

  // Started from the prefix, with no library path and no display: its own libraries come
  // through its RPATH, and --version answers before anything needs a screen.
  void theInstalledProgramStarts() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("LD_LIBRARY_PATH");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    const Run version = run(at("bin/corvel"), {"--version"}, env);
    QVERIFY2(version.exitCode == 0, qPrintable(version.err));
    QVERIFY2(QRegularExpression("^corvel \\d+\\.\\d+\\.\\d+\\n$").match(version.out).hasMatch(), qPrintable(version.out));

    // The libraries it loads at run time come from the prefix, not the build tree.
    const Run ldd = run("ldd", {at("bin/corvel")}, env);
    QVERIFY2(ldd.out.contains(at("bin/../lib/corvel/libCorvelPlatform.so")) ||
                 ldd.out.contains(QDir::cleanPath(at("lib/corvel/libCorvelPlatform.so"))),
             qPrintable(ldd.out));
    QVERIFY(!ldd.out.contains("not found"));
    // The web module, which App loads from beside itself, finds what it links.
    const Run web = run("ldd", {at("lib/corvel/libCorvelWeb.so")}, env);
    QVERIFY2(web.exitCode == 0 && !web.out.contains("not found"), qPrintable(web.out + web.err));
  }

  // A program in the prefix's bin/ reads the bundled files from share/corvel.
  void theBundledFilesAreFoundBesideTheProgram() {
    const QString probe = at("bin/assets_probe_worker");
    QVERIFY(QFile::copy(QDir(qEnvironmentVariable("CORVEL_BIN_DIR")).filePath("assets_probe_worker"), probe));
    // Whatever libraries it links come from the build tree; the files must not.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_LIBRARY_PATH", qEnvironmentVariable("CORVEL_BIN_DIR"));
    const Run r = run(probe, {"corvel-mark.png"}, env);
    QFile::remove(probe);
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    QCOMPARE(QFileInfo(r.out.trimmed()).canonicalFilePath(),
             QFileInfo(at("share/corvel/corvel-mark.png")).canonicalFilePath());
  }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
