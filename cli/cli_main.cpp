/*
 * Takes one command from its arguments to an exit status. The transfer library and the environment
 * settings are set up first; then the parsed request picks the folders, the folders and settings
 * make the session, and a switch passes request and session to the command. A --dir that is no
 * folder, or an exception on the way, becomes a note and kExitBadSetUp.
 */
#include "cli/cli_main.h"

#include <exception>
#include <iostream>
#include <optional>

#include "app/environment_check.h"
#include "app/file_size_limit.h"
#include "app/keyring.h"
#include "app/settings.h"
#include "cli/cli_commands.h"
#include "cli/terminal.h"
#include "fetch/curl_global.h"

namespace {

// All in the folder of --dir, or by the program's folder rule; an installed program's
// folders are made when missing, as the window makes them.
std::optional<ProgramFolders> ChooseFolders(const CliRequest& request, ConsoleOutput& output) {
  const std::filesystem::path programFolder = ExecutableDirectory();
  if (request.dir.empty()) {
    ProgramFolders folders = ChooseProgramFolders(programFolder);
    for (const std::string& note : CreateProgramFolders(folders)) output.Note(note);
    return folders;
  }
  // The overload with an error code does not throw: a path that cannot be examined gives false and
  // is refused like a missing one.
  std::error_code error;
  if (!std::filesystem::is_directory(request.dir, error)) {
    output.Note("Нет папки «" + request.dir.string() + "» (--dir)");
    return std::nullopt;
  }
  return FoldersInDirectory(request.dir, programFolder);
}

int Carry(const CliRequest& request, const CliContext& context) {
  switch (request.command) {
    case CliCommand::Categories:
      return CategoriesCommand(context);
    case CliCommand::Run:
      return RunCommand(request, context);
    case CliCommand::Resume:
      return ResumeCommand(request, context);
    case CliCommand::Runs:
      return RunsCommand(context);
    case CliCommand::Export:
      return ExportCommand(request, context);
    case CliCommand::Changes:
      return ChangesCommand(request, context);
    case CliCommand::Forget:
      return ForgetCommand(request, context);
    case CliCommand::ForgetPassphrase:
      return ForgetPassphraseCommand(context);
  }
  // The switch has no default label, so a compiler can warn when a new CliCommand has no case; a
  // value outside the enumeration ends here.
  return kExitBadSetUp;
}

}  // namespace

int CliMain(int argc, char** argv, const CliTimings& timings) {
  // Before any thread: the transfer library's global set-up, and the settings, which take
  // the pass phrase out of the environment.
  std::optional<CurlGlobal> curl;
  ConsoleOutput output;
  try {
    // Built inside the try so that a failure becomes a note, but held by the optional outside it,
    // so the set-up lasts until the session below is destroyed.
    curl.emplace();
  } catch (const std::exception& error) {
    output.Note(error.what());
    return kExitBadSetUp;
  }
  EnvironmentSettings environment = TakeEnvironmentSettings();
  KeepRunningOnBrokenPipe();
  FailWritesPastFileSizeLimit();

  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
  // Help and the version end here too, with status 0.
  if (!parsed.request) return parsed.exitStatus;
  try {
    const std::optional<ProgramFolders> folders = ChooseFolders(*parsed.request, output);
    if (!folders) return kExitBadSetUp;
    SessionSetup setup;
    setup.environment = std::move(environment);
    // timings is captured by reference, which holds because the session is local to this block and
    // the caller's object outlives it; the flag is copied.
    setup.frontEnd = [&timings, reuse = parsed.request->reuseConnections](RunSetup& runs) {
      runs.fetch.timings = timings.fetch;
      runs.clock = timings.clock;
      runs.reuseConnections = runs.reuseConnections || reuse;  // the flag or the setting
    };
    ProgramSession session(*folders, std::move(setup), OpenDesktopKeyring());
    if (const std::optional<SessionNotice> notice = session.SettingsNotice()) output.Note(notice->text);
    return Carry(*parsed.request, {output, session});
  } catch (const std::exception& error) {
    output.Note(error.what());
    return kExitBadSetUp;
  }
}
