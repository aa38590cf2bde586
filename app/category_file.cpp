// Reading categories.txt from a directory.
#include "app/category_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "app/messages.h"
#include "base/file_descriptor.h"
#include "text/system_error_text.h"

namespace {

std::string UnreadableText(const std::filesystem::path& file, int error) {
  return "Не удалось прочитать файл \"" + file.string() + "\": " + SystemErrorText(error);
}

std::string Refused(std::string_view text, const std::filesystem::path& file) {
  return std::string(text) + "\"" + file.string() + "\"";
}

// Reads the whole file, at most `limit` bytes of it and one more; returns 0 on success,
// else the errno of the failure.
int ReadAll(int fd, std::string& bytes, std::size_t limit) {
  char buffer[64 * 1024];
  while (bytes.size() <= limit) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count == 0) return 0;
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return 0;
}

}  // namespace

std::vector<CategoryEntry> ParseCategoryFile(std::string_view bytes) {
  std::vector<CategoryEntry> entries;
  for (const auto& line : SplitCategoryLines(DecodeCategoryText(bytes)))
    entries.push_back(ParseCategoryLine(line));
  return entries;
}

CategoryFileReading ReadCategoryFile(const std::filesystem::path& directory) {
  using Outcome = CategoryFileReading::Outcome;
  const auto file = directory / kCategoryFileName;
  // Without blocking, so that a pipe of that name is only looked at, never waited for.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT) return {Outcome::Missing, {}, {}};
    return {Outcome::Unreadable, {}, UnreadableText(file, error)};
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return {Outcome::Unreadable, {}, UnreadableText(file, errno)};
  if (!S_ISREG(info.st_mode))  // only a file counts
    return {Outcome::Missing, {}, Refused(messages::kCategoryFileNotRegular, file)};
  const auto tooLarge = CategoryFileReading{Outcome::Unreadable, {},
                                            Refused(messages::kCategoryFileTooLarge, file)};
  if (static_cast<std::uintmax_t>(info.st_size) > kMostCategoryFileBytes) return tooLarge;
  std::string bytes;
  if (const int error = ReadAll(fd.get(), bytes, kMostCategoryFileBytes); error != 0)
    return {Outcome::Unreadable, {}, UnreadableText(file, error)};
  if (bytes.size() > kMostCategoryFileBytes) return tooLarge;  // it grew while being read
  return {Outcome::Loaded, ParseCategoryFile(bytes), {}};
}
