// The run's log file "log-%d.txt": every line of the log memo, each one ended by CR LF,
// in UTF-8 (Windows-1251 on Windows). A file of the same name is replaced. Called on the
// window thread at the end of a run; any thread may call it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// `directory` followed by "log-<tick>.txt".
std::filesystem::path LogFilePath(const std::filesystem::path& directory, std::int32_t tick);

// Writes `lines` to `path`. Returns nothing on success, else the reason it failed (the
// system's error text); a partly written file may then be left behind.
std::optional<std::string> WriteLogFile(const std::filesystem::path& path,
                                        const std::vector<std::string>& lines);
