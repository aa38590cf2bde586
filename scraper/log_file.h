// The run's log file "log-%d.txt": every line of the log memo, each one ended by CR LF,
// in UTF-8 (Windows-1251 on Windows). The file is always created new, readable by others
// as a log is (0644 less the umask; it holds no secret): an existing file or folder of
// that name, or a symbolic link planted there, is left untouched and the write fails.
// A run reserves its file before it names it in its end line: a name that is taken (by
// another instance ending in the same millisecond, or anything else standing there) makes
// it try the next tick, so no log is ever lost to a collision. Any thread may call these.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scraper/new_file.h"

// `directory` followed by "log-<tick>.txt".
std::filesystem::path LogFilePath(const std::filesystem::path& directory, std::int32_t tick);

// A log file created new and empty, or why none could be: `file` is then null and `error`
// the reason (errno) for the path of `tick` itself.
struct ReservedLogFile {
  std::filesystem::path path;
  std::unique_ptr<NewFile> file;
  int error = 0;
};

// Creates "log-<tick>.txt" in `directory`; while that name is taken, the next tick's (at
// most 1,000 of them).
ReservedLogFile ReserveLogFile(const std::filesystem::path& directory, std::int32_t tick);

// Writes `lines` into the reserved file and closes it; nothing, or the reason as
// WriteLogFile gives it (a file not written completely is removed).
std::optional<std::string> WriteLogLines(NewFile& file, const std::vector<std::string>& lines);

// The system's error text for `error`.
std::string LogFileError(int error);

// Writes `lines` to `path`. Returns nothing on success, else the reason it failed: the
// system's error text. A file that was created but could not be written completely (a
// full disk, a size limit) is removed, and the reason then says so: "<error>; неполный
// файл удалён", or "<error>; неполный файл не удалось удалить: <error>".
std::optional<std::string> WriteLogFile(const std::filesystem::path& path,
                                        const std::vector<std::string>& lines);
