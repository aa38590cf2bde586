#include "cli/cli_main.h"

#include <exception>
#include <iostream>
#include <optional>

#include "app/environment_check.h"
#include "cli/cli_commands.h"
#include "cli/terminal.h"
#include "fetch/curl_global.h"

namespace {

// The folder of --dir, or the program's own.
std::optional<std::filesystem::path> ChooseFolder(const CliRequest& request,
                                                  const std::filesystem::path& executableDirectory,
                                                  ConsoleOutput& output) {
  if (request.dir.empty()) return executableDirectory;
  std::error_code error;
  if (!std::filesystem::is_directory(request.dir, error)) {
    output.Note("Нет папки «" + request.dir.string() + "» (--dir)");
    return std::nullopt;
  }
  return std::filesystem::absolute(request.dir, error);
}

int Carry(const CliRequest& request, const CliContext& context) {
  switch (request.command) {
    case CliCommand::Categories:
      return CategoriesCommand(context);
    case CliCommand::Run:
      return RunCommand(request, context);
    case CliCommand::Resume:
      break;
    case CliCommand::Runs:
      return RunsCommand(context);
    case CliCommand::Export:
      return ExportCommand(request, context);
    case CliCommand::ForgetPassphrase:
      return ForgetPassphraseCommand(context);
  }
  context.output.Note("Команда resume пока не поддерживается");
  return kExitBadSetUp;
}

}  // namespace

int CliMain(int argc, char** argv, const CliTimings& timings) {
  // Before any thread: the transfer library's global set-up, and the settings, which take
  // the pass phrase out of the environment.
  std::optional<CurlGlobal> curl;
  ConsoleOutput output;
  try {
    curl.emplace();
  } catch (const std::exception& error) {
    output.Note(error.what());
    return kExitBadSetUp;
  }
  const Settings settings = LoadSettings();
  KeepRunningOnBrokenPipe();

  const ParsedCommandLine parsed = ParseCommandLine(argc, argv, std::cout, std::cerr);
  if (!parsed.request) return parsed.exitStatus;
  try {
    const std::filesystem::path executableDirectory = ExecutableDirectory();
    const std::optional<std::filesystem::path> folder =
        ChooseFolder(*parsed.request, executableDirectory, output);
    if (!folder) return kExitBadSetUp;
    const CliContext context{settings, timings, output, executableDirectory, *folder};
    return Carry(*parsed.request, context);
  } catch (const std::exception& error) {
    output.Note(error.what());
    return kExitBadSetUp;
  }
}
