// Whether a folder takes a new file, asked by making one: a probe of one byte is created
// there (new, for its owner only, never through a link), written, closed and removed
// again. A read-only mount, a full disk or quota, a folder of a file-system interface
// (/proc) or one the user may not write into answers with the system's reason. The
// probe's name is ".producer-scraper-probe-" and random hex digits, so no file of the
// user's is touched.
//
// Threads: any. Errors: an errno value; nothing is thrown beyond std::bad_alloc.
#pragma once

#include <filesystem>

// 0 when `folder` took the probe, else the reason it did not (errno).
int ProbeNewFile(const std::filesystem::path& folder);
