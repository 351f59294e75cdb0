#include "runner/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <optional>

namespace {

// QGuiApplication's and QApplication's own options: those that take the next argument as
// their value, and those that stand alone. Qt takes them with one dash or two, and
// "name=value" for the ones with a value.
const QStringList kQtValueOptions = {
    QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
    QStringLiteral("plugin"), QStringLiteral("qmljsdebugger"), QStringLiteral("qwindowgeometry"),
    QStringLiteral("geometry"), QStringLiteral("qwindowicon"), QStringLiteral("icon"),
    QStringLiteral("qwindowtitle"), QStringLiteral("title"), QStringLiteral("display"),
    QStringLiteral("name"), QStringLiteral("style"), QStringLiteral("stylesheet"), QStringLiteral("session")};
const QStringList kQtFlagOptions = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                    QStringLiteral("nograb"), QStringLiteral("dograb"),
                                    QStringLiteral("sync"), QStringLiteral("testability")};
const QString kWebEngineArgs = QStringLiteral("--webEngineArgs");

// The arguments with Qt's options and the web engine's tail taken out.
QStringList withoutQtOptions(const QStringList& arguments) {
  QStringList ours;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments.at(i);
    if (i == 0 || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-") || arg == QLatin1String("--")) {
      ours << arg;
      continue;
    }
    if (arg == kWebEngineArgs) break;
    QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    if (equals >= 0) {
      if (kQtValueOptions.contains(name.left(equals))) continue;
    } else if (kQtValueOptions.contains(name)) {
      ++i;  // its value
      continue;
    } else if (kQtFlagOptions.contains(name)) {
      continue;
    }
    ours << arg;
  }
  return ours;
}

}  // namespace

CommandLine::Outcome CommandLine::parse(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Corvel: local-first Markdown notes and tasks."));
  // "-platform" style words are whole options, never a cluster of one-letter ones.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Shows this help and quits."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Shows the version and quits."));
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument(QStringLiteral("link"),
                               QStringLiteral("corvel:// links to open (a pairing link, a note)."),
                               QStringLiteral("[link...]"));

  Outcome outcome;
  const QString program = arguments.isEmpty() ? QStringLiteral("corvel") : QFileInfo(arguments.first()).fileName();
  if (!parser.parse(withoutQtOptions(arguments))) {
    outcome.action = Action::Fail;
    outcome.text = QStringLiteral("%1: %2\nTry '%1 --help' for the options.\n").arg(program, parser.errorText());
    return outcome;
  }
  if (parser.isSet(help)) {
    outcome.action = Action::Help;
    // The parser names the program after the application object; a short-lived one lends
    // it, as no other is made on this way out.
    int argc = 1;
    QByteArray name = program.toLocal8Bit();
    char* argv[] = {name.data(), nullptr};
    std::optional<QCoreApplication> lender;
    if (!QCoreApplication::instance()) lender.emplace(argc, argv);
    outcome.text = parser.helpText() +
                   QStringLiteral("\nQt's own options (-platform, -style, ...) are passed on to Qt, and the\n"
                                  "words after --webEngineArgs to the web engine.\n");
    return outcome;
  }
  if (parser.isSet(version)) {
    outcome.action = Action::Version;
    outcome.text = QStringLiteral("corvel %1\n").arg(QCoreApplication::applicationVersion());
    return outcome;
  }
  outcome.links = parser.positionalArguments();
  return outcome;
}

int CommandLine::finish(const Outcome& outcome) {
  const QByteArray text = outcome.text.toLocal8Bit();
  switch (outcome.action) {
    case Action::Run:
      return 0;
    case Action::Help:
    case Action::Version:
      std::fputs(text.constData(), stdout);
      std::fflush(stdout);
      return 0;
    case Action::Fail:
      std::fputs(text.constData(), stderr);
      return kUsageExitCode;
  }
  return 0;
}
