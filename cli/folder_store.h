// The results store of the command's folder, opened for the commands that read stored
// runs (a store is never made here: looking at the runs changes nothing), and a stored
// moment as these commands show it.
//
// Threads: the main thread. Errors: why the store cannot be opened goes to standard error
// through the console output.
#pragma once

#include <memory>
#include <string>

#include "cli/cli_commands.h"
#include "store/results_store.h"

struct FolderStore {
  bool there = false;                   // a store file is there
  std::unique_ptr<ResultsStore> store;  // none when there is none or it cannot be opened
};

FolderStore OpenFolderStore(const CliContext& context);

// "YYYY-MM-DD HH:MM:SS" in local time.
std::string LocalTime(JournalTime moment);
