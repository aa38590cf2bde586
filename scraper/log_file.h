// The run's log file "log-%d.txt": every line of the log memo, each one ended by CR LF,
// in UTF-8 (Windows-1251 on Windows). The file is always created new, readable by others
// as a log is (0644 less the umask; it holds no secret): an existing file or folder of
// that name, or a symbolic link planted there, is left untouched and the write fails.
// Called on the window thread at the end of a run; any thread may call it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// `directory` followed by "log-<tick>.txt".
std::filesystem::path LogFilePath(const std::filesystem::path& directory, std::int32_t tick);

// Writes `lines` to `path`. Returns nothing on success, else the reason it failed: the
// system's error text. A file that was created but could not be written completely (a
// full disk, a size limit) is removed, and the reason then says so: "<error>; неполный
// файл удалён", or "<error>; неполный файл не удалось удалить: <error>".
std::optional<std::string> WriteLogFile(const std::filesystem::path& path,
                                        const std::vector<std::string>& lines);
