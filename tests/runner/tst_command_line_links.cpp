#include <QFile>
#include <QProcess>
#include <QtTest>
#include <cstdio>

#include "runner/command_line_links.h"

namespace {
constexpr char kChildFlag[] = "--hide-links-and-report";

// In a child started by the test: takes the links from its own command line, then
// reports them and what the kernel now shows of that command line to other users.
int reportAsChild(int argc, char** argv) {
  const QStringList links = CommandLineLinks::take(argc, argv);
  QFile cmdline(QStringLiteral("/proc/self/cmdline"));
  if (!cmdline.open(QIODevice::ReadOnly)) return 2;
  QStringList left;
  for (int i = 0; i < argc; ++i) left << QString::fromLocal8Bit(argv[i]);
  const QByteArray report = links.join(u'\n').toUtf8() + "\n--\n" + left.mid(1).join(u'\n').toUtf8() + "\n--\n" +
                            cmdline.readAll().toHex();
  std::fwrite(report.constData(), 1, size_t(report.size()), stdout);
  return 0;
}
}  // namespace

class TestCommandLineLinks : public QObject {
  Q_OBJECT

 private slots:
  // A real process of its own, as the kernel keeps the command line as the process was
  // started: what other users read of it afterwards is what was left in those bytes.
  void linksAreTakenAndHidden_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QStringList>("left");
    const QString pair = "corvel://pair?host=https%3A%2F%2Fnotes.example&token=SECRET-TOKEN-1";
    QTest::newRow("pairing link") << QStringList{pair} << QStringList{pair} << QStringList{};
    QTest::newRow("upper case scheme") << QStringList{"CORVEL://pair?token=SECRET-TOKEN-2"}
                                       << QStringList{"CORVEL://pair?token=SECRET-TOKEN-2"} << QStringList{};
    QTest::newRow("two links among options")
        << QStringList{"--lang", "fr", pair, "corvel://note/01HZ?token=SECRET-TOKEN-3", "-reverse"}
        << QStringList{pair, "corvel://note/01HZ?token=SECRET-TOKEN-3"} << QStringList{"--lang", "fr", "-reverse"};
    QTest::newRow("no link") << QStringList{"https://notes.example/?token=visible"} << QStringList{}
                             << QStringList{"https://notes.example/?token=visible"};
  }
  void linksAreTakenAndHidden() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, links);
    QFETCH(QStringList, left);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), QStringList{kChildFlag} + arguments);
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    const QList<QByteArray> parts = child.readAllStandardOutput().split('\n');
    const qsizetype first = parts.indexOf("--");
    const qsizetype second = parts.lastIndexOf("--");
    QVERIFY(first >= 0 && second > first && second == parts.size() - 2);
    QStringList taken;
    for (qsizetype i = 0; i < first; ++i)
      if (!parts[i].isEmpty()) taken << QString::fromUtf8(parts[i]);
    QCOMPARE(taken, links);
    QStringList kept;
    for (qsizetype i = first + 1; i < second; ++i)
      if (!parts[i].isEmpty()) kept << QString::fromUtf8(parts[i]);
    QCOMPARE(kept, QStringList{QString(kChildFlag)} + left);
    const QByteArray shown = QByteArray::fromHex(parts.last());
    // The program's name and the other arguments stay; no byte of a link does.
    QVERIFY(shown.startsWith(QFile::encodeName(QCoreApplication::applicationFilePath()) + '\0'));
    for (const QString& argument : left) QVERIFY(shown.contains('\0' + argument.toUtf8() + '\0'));
    QVERIFY2(!shown.contains("SECRET-TOKEN"), shown.constData());
    QVERIFY(!shown.contains("corvel:") && !shown.contains("CORVEL:"));
  }
};

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return reportAsChild(argc, argv);
  QCoreApplication app(argc, argv);
  TestCommandLineLinks test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}
#include "tst_command_line_links.moc"
