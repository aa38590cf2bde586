// The results file the user names on the command line (--output), or the default name
// "Производители YYYY-MM-DD HH-MM-SS.xlsx" in the current folder: its format by its
// extension (.xlsx, or .csv for CSV; any letter case), and the checks made before anything
// is fetched, so that an existing file is never overwritten.
//
// Moving a finished file there creates the output file exclusively: a file that has come
// to that path in the meantime is left as it is and the move fails (app/file_move.h).
//
// Threads: any. Errors: texts for the user, never exceptions beyond std::bad_alloc.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

enum class ResultsFormat { Xlsx, Csv };

struct OutputFile {
  std::filesystem::path path;  // absolute
  ResultsFormat format = ResultsFormat::Xlsx;
};

// `given` (empty: the default name for `now` in the current folder) checked: a known
// extension, no file (nor a link, nor anything else) at the path, and a folder there that
// takes a new file (a probe is made and removed there: scraper/folder_probe.h), so that a
// read-only mount, a full disk or quota or a /proc path is refused before the run. The
// file, or why it cannot be written.
std::variant<OutputFile, std::string> ChooseOutputFile(const std::filesystem::path& given,
                                                       std::chrono::system_clock::time_point now);

// Moves the complete file `from` to `to`, which must not exist yet, and then removes
// `from`. Nothing, or why it failed; `from` is then still there.
std::optional<std::string> MoveToNewFile(const std::filesystem::path& from,
                                         const std::filesystem::path& to);
