// The last lines of a run's story, the same for a run and for an interrupted run the user
// ends without continuing it: where its results file is (and whether it could be shown),
// and the end line that names the log file, which then holds every line up to that one.
//
// Threads: the caller's (any); the log may be watched meanwhile. Errors: nothing is thrown
// but what the log's tap throws; a log file that cannot be written gives a line that says
// why.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>

#include "scraper/run_log.h"
#include "scraper/run_setup.h"

// ": Файл с результатами: <file>", then `open` (when there is one); when that fails,
// ": Не удалось открыть файл с результатами, откройте его сами: <file>". The log keeps the
// file as its results file. Nothing more once `abandon` is requested.
void ShowResultsFile(RunLog& log, const std::filesystem::path& file, const ResultsOpener& open,
                     std::stop_token abandon);

// ": Работа завершена, лог записан в <path>" for a new log file in `directory` (named by
// `tick`, or a later tick where that name is taken), once the file holds every line up to
// that one. When it cannot be written, no line claims it: the end line is then
// ": Работа завершена, не удалось записать лог в <path>: <reason>".
void EndWithLogFile(RunLog& log, const std::filesystem::path& directory, std::int32_t tick);
