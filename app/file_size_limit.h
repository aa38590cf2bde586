// A file size limit (ulimit -f, RLIMIT_FSIZE) as the program meets it: by default the
// system ends a process with SIGXFSZ at its first write past the limit, with no message, no
// log and no results. Both programs ignore that signal from their start, so such a write
// fails with EFBIG instead and takes the way of a full disk: the store stops writing with
// one line, the run goes on, and the results are written or their failure is told.
//
// Threads: call once at start, before any thread. The POSIX version is
// file_size_limit_posix.cpp; a port replaces that file.
#pragma once

void FailWritesPastFileSizeLimit();
