// The categories command, and the checks of the program's place and category file that
// the commands share.
#include <iostream>

#include "app/category_file.h"
#include "app/environment_check.h"
#include "cli/cli_commands.h"

namespace {

// A message box's text as lines of a terminal.
std::string Lines(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  return text;
}

}  // namespace

bool PlaceAccepted(const CliContext& context) {
  if (!ArchiveChecksApply(context.folders)) return true;
  std::string directory = context.folders.programFolder.string();
  if (!directory.ends_with('/')) directory += '/';
  const EnvironmentProblem problem = CheckEnvironment(directory, RegularFileExists);
  if (problem == EnvironmentProblem::None) return true;
  context.output.Note(Lines(EnvironmentMessageText(problem)));
  return false;
}

std::optional<std::vector<CategoryEntry>> ReadCategories(const CliContext& context) {
  CategoryFileReading reading = ReadCategoryFile(context.folders.configFolder);
  switch (reading.outcome) {
    case CategoryFileReading::Outcome::Loaded:
      return std::move(reading.entries);
    case CategoryFileReading::Outcome::Missing:
      if (!reading.errorText.empty()) {  // something else is there: say what
        context.output.Note(reading.errorText);
        break;
      }
      context.output.Note(MissingCategoryFileMessageFor(context.folders).text + " («" +
                          (context.folders.configFolder / kCategoryFileName).string() + "»)");
      break;
    case CategoryFileReading::Outcome::Unreadable:
      context.output.Note(reading.errorText);
      break;
  }
  return std::nullopt;
}

int CategoriesCommand(const CliContext& context) {
  if (!PlaceAccepted(context)) return kExitBadSetUp;
  const std::optional<std::vector<CategoryEntry>> entries = ReadCategories(context);
  if (!entries) return kExitBadSetUp;
  for (std::size_t i = 0; i < entries->size(); ++i)
    std::cout << i << '\t' << (*entries)[i].label << '\t' << (*entries)[i].listingUrl << '\n';
  std::cout.flush();
  return kExitAllLoaded;
}
