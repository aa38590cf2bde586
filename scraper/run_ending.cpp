#include "scraper/run_ending.h"

#include <optional>
#include <string>

#include "scraper/log_file.h"

void ShowResultsFile(RunLog& log, const std::filesystem::path& file, const ResultsOpener& open,
                     std::stop_token abandon) {
  log.SetResultsFile(file);
  log.Add("Файл с результатами: " + file.string());
  if (open && !open(file, abandon) && !abandon.stop_requested()) {
    log.Add("Не удалось открыть файл с результатами, откройте его сами: " + file.string());
  }
}

void EndWithLogFile(RunLog& log, const std::filesystem::path& directory, std::int32_t tick) {
  ReservedLogFile reserved = ReserveLogFile(directory, tick);
  const std::string path = reserved.path.string();
  const std::size_t endLine = log.AddLine("Работа завершена, лог записан в " + path);
  std::optional<std::string> failure;
  if (!reserved.file) {
    failure = LogFileError(reserved.error);
  } else {
    failure = WriteLogLines(*reserved.file, log.Lines(endLine + 1));
  }
  if (failure) log.Add("Не удалось записать лог в " + path + ": " + *failure);
}
