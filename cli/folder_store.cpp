#include "cli/folder_store.h"

#include <ctime>
#include <filesystem>
#include <system_error>

FolderStore OpenFolderStore(const CliContext& context) {
  const std::filesystem::path file = StoreFile(context.folders());
  std::error_code error;
  if (!std::filesystem::exists(file, error)) {
    context.output.Note("Сохранённых выгрузок нет: нет файла «" + file.string() + "»");
    return {};
  }
  StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(file);
  if (!store) {
    context.output.Note("Не удалось открыть «" + file.string() + "»: " + store.reason());
    return {true, nullptr};
  }
  return {true, std::move(*store)};
}

std::string LocalTime(JournalTime moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}
