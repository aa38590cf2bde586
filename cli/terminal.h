// The command line's standard streams as the system sees them: whether one is a terminal,
// and a broken pipe that must not end the program. The POSIX version is terminal_posix.cpp;
// a port replaces that file.
//
// Threads: any. Errors: none.
#pragma once

bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

// A reader that goes away (`producer-scraper-cli run ... | head`) makes a write fail
// instead of ending the program, so the run still writes its log file and results.
void KeepRunningOnBrokenPipe();
