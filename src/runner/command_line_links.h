#pragma once

#include <QStringList>

// The corvel:// links given on the command line (the desktop starts `corvel %u`).
namespace CommandLineLinks {

// Takes the links out of argv: returns them in order, removes them from argv (argc
// shrinks, the program's name and every other argument stay in place for the
// application object) and overwrites their bytes with zeros. The kernel shows a
// process's command line to every local user (/proc/<pid>/cmdline, ps) for as long as it
// runs, and a pairing link carries its token.
QStringList take(int& argc, char** argv);

}  // namespace CommandLineLinks
