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
  log.AddClosingLine(
      "Работа завершена, лог записан в " + path,
      [&reserved](const std::vector<std::string>& lines) -> std::optional<std::string> {
        if (!reserved.file) return LogFileError(reserved.error);
        return WriteLogLines(*reserved.file, lines);
      },
      [&path](const std::string& why) {
        return "Работа завершена, не удалось записать лог в " + path + ": " + why;
      });
}
