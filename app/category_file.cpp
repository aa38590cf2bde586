// Reading categories.txt from a directory.
#include "app/category_file.h"

#include "app/messages.h"
#include "app/small_file.h"
#include "text/system_error_text.h"

namespace {

std::string UnreadableText(const std::filesystem::path& file, int error) {
  return "Не удалось прочитать файл \"" + file.string() + "\": " + SystemErrorText(error);
}

std::string Refused(std::string_view text, const std::filesystem::path& file) {
  return std::string(text) + "\"" + file.string() + "\"";
}

}  // namespace

// The bytes are decoded as a whole before they are split, so line ends are looked for in UTF-8
// text and not in raw bytes, where a UTF-16 line end takes two bytes or more.
std::vector<CategoryEntry> ParseCategoryFile(std::string_view bytes) {
  std::vector<CategoryEntry> entries;
  // The split returns strings that own their text, so the loop does not depend on the decoded
  // temporary.
  for (const auto& line : SplitCategoryLines(DecodeCategoryText(bytes)))
    entries.push_back(ParseCategoryLine(line));
  return entries;
}

CategoryFileReading ReadCategoryFile(const std::filesystem::path& directory) {
  using Outcome = CategoryFileReading::Outcome;
  const auto file = directory / kCategoryFileName;
  SmallFile read = ReadSmallFile(file, kMostCategoryFileBytes);
  // Failed is the one listed outcome that leaves the switch, so `read.error` is not used for the
  // others.
  switch (read.outcome) {
    case SmallFile::Outcome::Read:
      return {Outcome::Loaded, ParseCategoryFile(read.bytes), {}};
    case SmallFile::Outcome::Missing:
      return {Outcome::Missing, {}, {}};
    case SmallFile::Outcome::NotRegular:  // only a file counts
      return {Outcome::Missing, {}, Refused(messages::kCategoryFileNotRegular, file)};
    case SmallFile::Outcome::TooLarge:
      return {Outcome::Unreadable, {}, Refused(messages::kCategoryFileTooLarge, file)};
    case SmallFile::Outcome::Failed:
      break;
  }
  return {Outcome::Unreadable, {}, UnreadableText(file, read.error)};
}
