/*
 * Checks how PrivateFiles makes folders and files that only their owner can open. The tests work
 * on the real file system in two temporary folders: one takes the place of the system's temporary
 * folder, the other holds files that must stay untouched. The hand-off folder is shared by the
 * tests, since repeated calls return the same one, so a test that writes there clears its own file
 * first. Modes are set with chmod and read back, because the process umask would otherwise change
 * the result.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "app/util/private_files.h"
#include "support/file_mode.h"

namespace {
// A file that can't be opened gives a marker instead of empty bytes, so a failed read can't pass
// for an empty file.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}
// Sets the mode with chmod after writing, since the mode of a newly created file is cut by the
// umask, which some callers have changed. A failed check here returns only from this helper, but
// the running test is still marked as failed.
void put(const QString& path, const QByteArray& bytes, int mode) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}
// Sets the umask for the scope of one case.
struct Umask {
  // umask belongs to the whole process and returns the old value as it sets the new one. The
  // destructor puts that back, also when a failed QVERIFY leaves the test early.
  explicit Umask(mode_t mask) : previous(::umask(mask)) {}
  ~Umask() { ::umask(previous); }
  mode_t previous;
};
}  // namespace

class TestPrivateFiles : public QObject {
  Q_OBJECT

  QTemporaryDir _temp;  // the shared temporary folder of these tests
  QTemporaryDir _home;  // where a victim's own files are

 private slots:
  // Runs once before the tests. TMPDIR has to be set before the first handOffFolder call, because
  // the folder is then kept for later calls.
  void initTestCase() {
    QVERIFY(_temp.isValid() && _home.isValid());
    qputenv("TMPDIR", _temp.path().toLocal8Bit());
  }

  void handOffFolderIsPrivateAndUnguessable() {
    const QString folder = PrivateFiles::handOffFolder();
    QVERIFY(!folder.isEmpty());
    // Both sides are made canonical, as the temporary path may itself lead through a link.
    QCOMPARE(QFileInfo(folder).dir().canonicalPath(), QDir(_temp.path()).canonicalPath());
    QVERIFY(QFileInfo(folder).fileName().startsWith("corvel-"));
    QVERIFY(QFileInfo(folder).fileName() != "corvel-XXXXXX");
    QVERIFY(!QFileInfo(folder).isSymLink());
    QCOMPARE(fileMode(folder), 0700);
    // A second call must not make a second folder: callers build paths from it, as the write test
    // does.
    QCOMPARE(PrivateFiles::handOffFolder(), folder);
    // Removed under the running app (a cleaner of the temporary folder): made anew.
    QVERIFY(QDir(folder).removeRecursively());
    const QString again = PrivateFiles::handOffFolder();
    QVERIFY(!again.isEmpty());
    QCOMPARE(fileMode(again), 0700);
  }

  // Owner-only whatever the umask; an earlier file or a link at the name is replaced,
  // and what a link pointed to is left as it was.
  void writesOwnerOnlyWithoutFollowingLinks_data() {
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("before");  // "", "file", "link"
    // With umask 0 nothing is masked away, so 0600 has to come from the writer itself.
    QTest::newRow("umask 0, new") << 0 << "";
    QTest::newRow("umask 022, new") << 022 << "";
    QTest::newRow("umask 0, earlier file") << 0 << "file";
    QTest::newRow("umask 0, link to a file of the user") << 0 << "link";
    // A link whose target doesn't exist: opening it for writing would create the target.
    QTest::newRow("umask 022, dangling link") << 022 << "dangling";
  }
  void writesOwnerOnlyWithoutFollowingLinks() {
    QFETCH(int, mask);
    QFETCH(QString, before);
    const Umask scoped{mode_t(mask)};
    const QString path = PrivateFiles::handOffFolder() + "/Trip.md";
    // The previous row left its file here. Removing a link takes away the link, not its target.
    QFile::remove(path);
    const QString victim = _home.filePath("profile");
    // Written anew for each row, so that damage done in one row doesn't carry over to the next.
    put(victim, "the user's own file", 0644);
    QFile::remove(_home.filePath("missing"));
    // At 38 bytes against the new 7, an overwrite without truncation would leave a tail that the
    // content check finds.
    if (before == "file") put(path, "an older, longer file of the same name", 0644);
    if (before == "link") QVERIFY(QFile::link(victim, path));
    if (before == "dangling") QVERIFY(QFile::link(_home.filePath("missing"), path));

    const PrivateFiles::Written written = PrivateFiles::writeHandOff("Trip.md", "# Trip\n");
    // Compared before the path, so that a failure prints the writer's message.
    QCOMPARE(written.error, QString());
    QCOMPARE(written.path, path);
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(contentOf(path), QByteArray("# Trip\n"));
    QCOMPARE(fileMode(path), 0600);
    QCOMPARE(contentOf(victim), QByteArray("the user's own file"));
    QCOMPARE(fileMode(victim), 0644);
    QVERIFY(!QFile::exists(_home.filePath("missing")));
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(PrivateFiles::handOffFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList({"Trip.md"}));
  }

  void refusesNamesWithFolders_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("folder") << "../escape.md";
    QTest::newRow("absolute") << "/tmp/escape.md";
  }
  void refusesNamesWithFolders() {
    QFETCH(QString, name);
    const PrivateFiles::Written written = PrivateFiles::writeHandOff(name, "x");
    QVERIFY(written.path.isEmpty());
    QVERIFY(!written.error.isEmpty());
    // The hand-off folder lies directly in _temp, so "../escape.md" would end up here.
    QVERIFY(!QFile::exists(_temp.filePath("escape.md")));
  }

  void foldersAreMadeOwnerOnly() {
    // Without a mask, a plainly created folder would be open to everyone.
    const Umask scoped{0};
    const QString nested = _home.filePath("cache/corvel/attachments");
    QVERIFY(PrivateFiles::makeFolder(nested));
    QCOMPARE(fileMode(nested), 0700);
    // An existing folder is closed too.
    QCOMPARE(::chmod(QFile::encodeName(nested).constData(), 0755), 0);
    QVERIFY(PrivateFiles::makeFolder(nested));
    QCOMPARE(fileMode(nested), 0700);
    // A link at the name is no folder of the app's, and what it points to keeps its mode.
    const QString elsewhere = _home.filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    QCOMPARE(::chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
    QVERIFY(QFile::link(elsewhere, _home.filePath("linked")));
    // chmod follows links, so accepting the link would have closed the folder behind it.
    QVERIFY(!PrivateFiles::makeFolder(_home.filePath("linked")));
    QCOMPARE(fileMode(elsewhere), 0755);
  }

  void tightenClosesATreeAndLeavesLinkedFilesAlone() {
    const QString root = _home.filePath("tree");
    QVERIFY(QDir().mkpath(root + "/server/deeper"));
    // mkpath's modes depend on the umask, so each level is opened explicitly.
    for (const QString& dir : {root, root + "/server", root + "/server/deeper"})
      QCOMPARE(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    put(root + "/server/a", "a", 0644);
    put(root + "/server/deeper/b.ct", "b", 0666);
    const QString outside = _home.filePath("outside");
    put(outside, "not the app's", 0644);
    // The link sits inside the tree but its target is outside; changing the mode through it would
    // turn 0644 into 0600.
    QVERIFY(QFile::link(outside, root + "/server/link"));
    PrivateFiles::tighten(root);
    for (const QString& dir : {root, root + "/server", root + "/server/deeper"}) QCOMPARE(fileMode(dir), 0700);
    QCOMPARE(fileMode(root + "/server/a"), 0600);
    QCOMPARE(fileMode(root + "/server/deeper/b.ct"), 0600);
    QCOMPARE(fileMode(outside), 0644);
  }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_private_files.moc"
