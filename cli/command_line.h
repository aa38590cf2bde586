// The command line of producer-scraper-cli, parsed with CLI11: its commands, options and
// `--help` texts (in Russian, as every text of the program), `--version`, and the exit
// statuses, which `--help` lists.
//
//   producer-scraper-cli [--dir DIR] categories
//   producer-scraper-cli [--dir DIR] run [--test-export] [--output FILE] [--new-only]
//                                        [--skip-known] [--strict] [--reuse-connections]
//                                        [--passphrase-file FILE] ITEM...
//   producer-scraper-cli [--dir DIR] resume [--output FILE] [--new-only] [--strict]
//                                           [--reuse-connections] [--passphrase-file FILE]
//   producer-scraper-cli [--dir DIR] runs
//   producer-scraper-cli [--dir DIR] export RUN --output FILE
//   producer-scraper-cli [--dir DIR] changes [RUN] [--since RUN] [--output FILE]
//   producer-scraper-cli [--dir DIR] forget RUN
//   producer-scraper-cli forget-passphrase
//
// There is no option that takes the pass phrase itself: a command line is seen by every
// user of the machine.
//
// Threads: any. Errors: none thrown; help, the version and usage errors are printed here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// Exit statuses.
inline constexpr int kExitAllLoaded = 0;  // the run ended with every page loaded
inline constexpr int kExitPagesLost = 1;  // pages could not be loaded, or an error ended a phase
inline constexpr int kExitBadSetUp = 2;   // bad usage or set-up; nothing was fetched
inline constexpr int kExitSignalled = 3;  // stopped by a signal
// --strict: the run ended and said that its cards do not parse or a field's coverage fell
// (before kExitPagesLost).
inline constexpr int kExitSiteChanged = 4;

enum class CliCommand { Categories, Run, Resume, Runs, Export, Changes, Forget, ForgetPassphrase };

struct CliRequest {
  CliCommand command = CliCommand::Categories;
  std::filesystem::path dir;             // --dir; empty: the program's own folders
  std::filesystem::path output;          // --output; empty: the default name
  std::filesystem::path passphraseFile;  // --passphrase-file; empty: none
  bool testExport = false;
  bool newOnly = false;
  bool skipKnown = false;         // --skip-known: run (resume takes the run's own choice)
  bool strict = false;            // --strict: run and resume
  bool reuseConnections = false;  // --reuse-connections: run and resume
  std::vector<std::string> items;  // run: the categories
  std::int64_t runId = 0;          // export, forget; changes: 0 for the newest ended run
  std::int64_t sinceRunId = 0;     // changes --since; 0 for the previous comparable run
};

struct ParsedCommandLine {
  std::optional<CliRequest> request;  // none: the program ends with exitStatus
  int exitStatus = kExitAllLoaded;
};

// Parses the arguments; help and the version go to `out`, usage errors to `err`.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                                   std::ostream& err);
