/*
 * Builds the names of a run's files beside the store and reads end marks back from a folder
 * listing. RunEndMarkFile and ReadMarkName are two halves of one format, and RunPrefix repeats the
 * start that both name builders write, so a change to one must be made in the others too.
 */
#include "store/run_files.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "store/store_values.h"

namespace {

constexpr std::string_view kEndedInfix = ".ended-";

std::string RunPrefix(const std::filesystem::path& store) {
  return store.filename().string() + "-run-";
}

// "<key>.ended-<how>-<time>" read back; none for any other name.
std::optional<std::pair<std::string, RunEndMark>> ReadMarkName(std::string_view name) {
  // The first infix ends the key, and an empty key is refused.
  const std::size_t infix = name.find(kEndedInfix);
  if (infix == std::string_view::npos || infix == 0) return std::nullopt;
  const std::string_view rest = name.substr(infix + kEndedInfix.size());
  // The time follows the last dash, so the word before it could hold dashes itself.
  const std::size_t dash = rest.rfind('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::optional<RunEnd> how = RunEndOfWord(std::string(rest.substr(0, dash)));
  const std::string_view digits = rest.substr(dash + 1);
  std::int64_t milliseconds = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);
  // from_chars stops at the first character that is not a digit, so "123x" is caught by the end
  // check and a number too large for 64 bits by the error.
  if (!how || error != std::errc() || end != digits.data() + digits.size() || digits.empty())
    return std::nullopt;
  RunEndMark mark;
  mark.how = *how;
  mark.endedAt = JournalTimeOf(milliseconds);
  return std::pair{std::string(name.substr(0, infix)), mark};
}

}  // namespace

std::filesystem::path RunLockFile(const std::filesystem::path& store, const std::string& lockKey) {
  // += extends the file name without a separator: "data/r.db" with key "7" gives
  // "data/r.db-run-7.lock".
  std::filesystem::path file = store;
  file += "-run-" + lockKey + ".lock";
  return file;
}

std::filesystem::path RunEndMarkFile(const std::filesystem::path& store, const std::string& lockKey,
                                     RunEnd how, JournalTime endedAt) {
  std::filesystem::path file = store;
  file += "-run-" + lockKey + std::string(kEndedInfix) + RunEndWord(how) + "-" +
          std::to_string(StoreTime(endedAt));
  return file;
}

std::map<std::string, RunEndMark> RunEndMarks(const std::filesystem::path& store) {
  std::map<std::string, RunEndMark> marks;
  const std::string prefix = RunPrefix(store);
  std::filesystem::path folder = store.parent_path();
  // A bare file name has an empty parent path, which cannot be listed.
  if (folder.empty()) folder = ".";
  // With an error code the listing does not throw: a folder that cannot be read ends the loop, and
  // the marks found so far are returned.
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    // Lock files share the prefix and drop out here, as they lack the infix.
    if (auto mark = ReadMarkName(std::string_view(name).substr(prefix.size()))) {
      mark->second.file = entry->path();
      // With two marks for one key, the one listed first stays.
      marks.emplace(std::move(mark->first), std::move(mark->second));
    }
  }
  return marks;
}
