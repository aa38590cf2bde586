// The files a stored run has beside the store while it is not ended in it: its lock file
// "<store>-run-<key>.lock" (run_lock.h), and the end mark that takes the lock file's place
// when the run ended but the store could not write that end (a full disk, a file size
// limit, a file that stopped taking writes): "<store>-run-<key>.ended-<how>-<time>", the
// time in milliseconds since 1970. The mark is made by renaming the lock file, which needs
// no room on the disk, so a run that ended is never offered for resume, even when the
// store took none of its last writes; the store writes the end it tells of at its next
// run start or claim, and then removes the mark.
//
// Pure functions on paths, and a look into the store's folder; any thread.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "scraper/run_journal.h"

std::filesystem::path RunLockFile(const std::filesystem::path& store, const std::string& lockKey);
std::filesystem::path RunEndMarkFile(const std::filesystem::path& store, const std::string& lockKey,
                                     RunEnd how, JournalTime endedAt);

struct RunEndMark {
  RunEnd how = RunEnd::Done;
  JournalTime endedAt;
  std::filesystem::path file;
};

// The end marks beside `store`, by the lock key of their run; a name that does not read as
// a mark is left out.
std::map<std::string, RunEndMark> RunEndMarks(const std::filesystem::path& store);
