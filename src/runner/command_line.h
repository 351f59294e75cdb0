#pragma once

#include <QString>
#include <QStringList>

// The program's own options, read before any application object, window or web engine
// is made. Qt's options (-platform, -style, ...) and whatever follows "--webEngineArgs"
// are left to Qt; everything else that starts with "-" must be ours.
class CommandLine {
 public:
  enum class Action { Run, Help, Version, Fail };
  // What `corvel` exits with after an unknown or malformed option.
  static constexpr int kUsageExitCode = 2;

  struct Outcome {
    Action action = Action::Run;
    // The links to open (Run).
    QStringList links;
    // What to print (Help, Version: standard output; Fail: standard error).
    QString text;
  };

  // `arguments` as main received them, the program's name first.
  static Outcome parse(const QStringList& arguments);
  // Prints the outcome's text; the exit code for everything but Run.
  static int finish(const Outcome& outcome);
};
