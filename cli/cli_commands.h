// The commands of the command line, each carried out to its exit status (command_line.h).
// Every check that can refuse a command is made before anything is fetched or written.
//
// Threads: the main thread; a run has its own threads, which have ended when its command
// returns. Errors: what the user must know goes to standard error through the output;
// nothing is thrown but std::bad_alloc.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "app/category_entry.h"
#include "app/program_folders.h"
#include "app/program_session.h"
#include "cli/command_line.h"
#include "cli/console_output.h"
#include "cli/output_file.h"

struct CliContext {
  ConsoleOutput& output;
  // The program's session in the folders of its files (categories.txt, proxy.txt, the
  // certificate and key, the store and the log files): by the program's folder rule, or
  // all in --dir.
  ProgramSession& session;
  const ProgramFolders& folders() const { return session.Folders(); }
};

// Checks shared by the commands that read the program's files; each says what is wrong.
// The start-up checks of the program's own folder (it is not run from an archive or a
// temp folder), as the window makes them: for the portable way only.
bool PlaceAccepted(const CliContext& context);
// categories.txt of the folder; none when it is missing or unreadable.
std::optional<std::vector<CategoryEntry>> ReadCategories(const CliContext& context);
// The output file `given` (empty: the default name) as ChooseOutputFile checks it; none
// when it cannot be written.
std::optional<OutputFile> CheckedOutputFile(const std::filesystem::path& given,
                                            const CliContext& context);

int CategoriesCommand(const CliContext& context);
int RunCommand(const CliRequest& request, const CliContext& context);
int ResumeCommand(const CliRequest& request, const CliContext& context);
int RunsCommand(const CliContext& context);
int ExportCommand(const CliRequest& request, const CliContext& context);
int ChangesCommand(const CliRequest& request, const CliContext& context);
int ForgetCommand(const CliRequest& request, const CliContext& context);
int ForgetPassphraseCommand(const CliContext& context);
