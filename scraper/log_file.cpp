/*
 * Creates log files and writes the memo's lines into them. A run first reserves a name with
 * ReserveLogFile and later passes the open file to WriteLogLines; WriteLogFile does both for a
 * fixed path, without trying other names.
 */
#include "scraper/log_file.h"

#include <cerrno>

#include "text/system_error_text.h"

#ifdef _WIN32
#include "text/encoding.h"
#endif

namespace {

std::string FileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
#ifdef _WIN32
  return ConvertFromUtf8(text, "WINDOWS-1251");
#else
  return text;
#endif
}

constexpr int kTicksTried = 1000;

// The reason a started file could not be completed, and what became of its part.
std::string IncompleteFile(int error, NewFile& file) {
  const int removal = file.Remove();
  if (removal == 0) return LogFileError(error) + "; неполный файл удалён";
  return LogFileError(error) + "; неполный файл не удалось удалить: " + LogFileError(removal);
}

}  // namespace

std::filesystem::path LogFilePath(const std::filesystem::path& directory, std::int32_t tick) {
  return directory / ("log-" + std::to_string(tick) + ".txt");
}

// Zero is no system error, so it gets a general text instead.
std::string LogFileError(int error) {
  return error != 0 ? SystemErrorText(error) : "ошибка записи";
}

ReservedLogFile ReserveLogFile(const std::filesystem::path& directory, std::int32_t tick) {
  ReservedLogFile reserved;
  for (int tried = 0; tried < kTicksTried; ++tried) {
    // Adding as unsigned lets the tick wrap without signed overflow: 2147483647 is followed by
    // -2147483648.
    const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(tick) +
                                                static_cast<std::uint32_t>(tried));
    std::filesystem::path path = LogFilePath(directory, next);
    auto file = std::make_unique<NewFile>(path, NewFile::Access::Readable);
    // The first attempt's path and error are what the caller gets if no name works, even when a
    // later tick failed for another reason.
    if (tried == 0) {
      reserved.path = path;
      reserved.error = file->error();
    }
    if (file->error() == 0) return {std::move(path), std::move(file), 0};
    // Only a taken name justifies another tick; a missing folder, for instance, would refuse them
    // all.
    if (file->error() != EEXIST) break;
  }
  return reserved;
}

std::optional<std::string> WriteLogLines(NewFile& file, const std::vector<std::string>& lines) {
  if (const int error = file.Write(FileText(lines)); error != 0) return IncompleteFile(error, file);
  // Closing can be the first moment a failed write is reported, so its result decides too.
  if (const int error = file.Close(); error != 0) return IncompleteFile(error, file);
  return std::nullopt;
}

std::optional<std::string> WriteLogFile(const std::filesystem::path& path,
                                        const std::vector<std::string>& lines) {
  NewFile file(path, NewFile::Access::Readable);
  if (file.error() != 0) return LogFileError(file.error());
  return WriteLogLines(file, lines);
}
