#include "cli/output_file.h"

#include <cerrno>
#include <system_error>

#include "app/file_move.h"
#include "scraper/folder_probe.h"
#include "scraper/results_file.h"
#include "text/case_fold.h"
#include "text/system_error_text.h"

namespace {

std::string Quoted(const std::filesystem::path& path) { return "«" + path.string() + "»"; }

}  // namespace

std::variant<OutputFile, std::string> ChooseOutputFile(const std::filesystem::path& given,
                                                       std::chrono::system_clock::time_point now) {
  std::error_code error;
  std::filesystem::path path =
      given.empty() ? std::filesystem::path(ResultsFileName(now, ".xlsx")) : given;
  path = std::filesystem::absolute(path, error);
  if (error) return "Не удалось найти текущую папку: " + error.message();

  OutputFile output{path, ResultsFormat::Xlsx};
  const std::string extension = FoldCase(path.extension().string());
  if (extension == ".csv") {
    output.format = ResultsFormat::Csv;
  } else if (extension != ".xlsx") {
    return "Файл результатов должен оканчиваться на .xlsx или .csv: " + Quoted(path);
  }
  const std::filesystem::file_type type = std::filesystem::symlink_status(path, error).type();
  if (type == std::filesystem::file_type::none)
    return "Не удалось проверить файл результатов " + Quoted(path) + ": " + error.message();
  if (type != std::filesystem::file_type::not_found)
    return "Файл результатов уже есть, он не будет перезаписан: " + Quoted(path);
  if (!std::filesystem::is_directory(path.parent_path(), error))
    return "Нет папки для файла результатов: " + Quoted(path.parent_path());
  if (const int probe = ProbeNewFile(path.parent_path()); probe != 0)
    return "В папку " + Quoted(path.parent_path()) +
           " нельзя записать файл результатов: " + SystemErrorText(probe);
  return output;
}

std::optional<std::string> MoveToNewFile(const std::filesystem::path& from,
                                         const std::filesystem::path& to) {
  const int error = MoveToNewFile(from, to, MovedFileAccess::AsWritten);
  if (error == EEXIST) return "файл уже есть, он не будет перезаписан";
  if (error != 0) return SystemErrorText(error);
  return std::nullopt;
}
