#include "app/results_folder_workbook.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include "app/file_move.h"
#include "scraper/results_file.h"
#include "scraper/xlsx_results_workbook.h"
#include "text/system_error_text.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMostNumberedNames = 100;

std::string Quoted(const fs::path& path) { return "«" + path.string() + "»"; }

}  // namespace

std::string NumberedFileName(const std::string& name, int number) {
  if (number <= 1) return name;
  const fs::path path(name);
  return path.stem().string() + " (" + std::to_string(number) + ")" + path.extension().string();
}

MovedIntoFolder MoveIntoResultsFolder(const fs::path& file, const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return {{}, error.message()};
  for (int number = 1; number <= kMostNumberedNames; ++number) {
    const fs::path target = folder / NumberedFileName(file.filename().string(), number);
    const int moved = MoveToNewFile(file, target, MovedFileAccess::Usual);
    if (moved == 0) return {target, {}};
    if (moved != EEXIST) return {{}, SystemErrorText(moved)};
  }
  return {{}, SystemErrorText(EEXIST)};
}

ResultsFolderWorkbook::ResultsFolderWorkbook(std::unique_ptr<ResultsWorkbook> written,
                                             fs::path folder, WorkbookLog log)
    : written_(std::move(written)), folder_(std::move(folder)), log_(std::move(log)) {}

fs::path ResultsFolderWorkbook::Finish(bool AnyCardParsed) {
  const fs::path complete = written_->Finish(AnyCardParsed);
  if (complete.empty()) return {};
  const MovedIntoFolder moved = MoveIntoResultsFolder(complete, folder_);
  if (!moved.path.empty()) {
    RemoveEmptiedFolderOf(complete);
    return moved.path;
  }
  if (log_)
    log_("Не удалось записать файл с результатами в папку " + Quoted(folder_) + ": " +
         moved.failure + "; он остался в " + Quoted(complete));
  return complete;
}

WorkbookFactory ResultsFolderWorkbooks(fs::path folder) {
  return [folder = std::move(folder)](WorkbookLog log) -> std::unique_ptr<ResultsWorkbook> {
    return std::make_unique<ResultsFolderWorkbook>(std::make_unique<XlsxResultsWorkbook>(log),
                                                   folder, log);
  };
}
