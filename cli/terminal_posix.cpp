// The standard streams on POSIX: isatty(3), and SIGPIPE ignored.
#include <signal.h>
#include <unistd.h>

#include "cli/terminal.h"

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void KeepRunningOnBrokenPipe() { ::signal(SIGPIPE, SIG_IGN); }
