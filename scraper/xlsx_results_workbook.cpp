#include "scraper/xlsx_results_workbook.h"

#include <xlsxwriter.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "scraper/column_letters.h"
#include "scraper/new_file.h"
#include "text/system_error_text.h"
#include "text/utf8.h"

namespace {

constexpr std::array<const char*, ProducerRecord::kColumnCount> kHeaders = {
    "Раздел",   "Подраздел", "Подраздел2", "Регион",   "Город",
    "Название", "Описание",  "Юридическое лицо", "ИНН", "Адрес",
    "Телефон",  "Whatsapp",  "Емайл",      "Сайт",     "Карточка на сайте"};

// Zero-based indexes of the columns that hold text only (I, K, L).
constexpr std::array<int, 3> kTextColumns = {8, 10, 11};
constexpr const char* kTextColumnRanges = "I1:I1048576 K1:L1048576";

bool IsTextColumn(int columnIndex) {
  for (int index : kTextColumns)
    if (index == columnIndex) return true;
  return false;
}

std::string Quoted(const std::filesystem::path& path) { return "«" + path.string() + "»"; }

std::string SystemReason(int error) { return SystemErrorText(error); }

std::string FileNameFor(std::chrono::system_clock::time_point moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
  return std::string("Производители ") + stamp + ".xlsx";
}

}  // namespace

void XlsxResultsWorkbook::WorkbookDeleter::operator()(lxw_workbook* workbook) const {
  lxw_workbook_free(workbook);
}

XlsxResultsWorkbook::XlsxResultsWorkbook(WorkbookLog log, std::filesystem::path tempFolder,
                                         Clock clock)
    : log_(std::move(log)), tempFolder_(std::move(tempFolder)), clock_(std::move(clock)) {}

XlsxResultsWorkbook::~XlsxResultsWorkbook() {
  if (delivered_) return;
  try {
    Discard();
  } catch (...) {
    // Only the log function can throw here.
  }
}

void XlsxResultsWorkbook::Open() {
  CreatePrivateFile();
  CreateWorkbook();
  PrepareSheet();
  nextRowIndex_ = 1;
}

void XlsxResultsWorkbook::CreatePrivateFile() {
  if (tempFolder_.empty()) {
    std::error_code error;
    tempFolder_ = std::filesystem::temp_directory_path(error);
    if (error)
      throw std::runtime_error("Не удалось найти временную папку для файла с результатами: " +
                               error.message());
  }
  if (const int error = folderLock_.Create(tempFolder_); error != 0)
    throw std::runtime_error("Не удалось создать папку для файла с результатами в " +
                             Quoted(tempFolder_) + ": " + SystemReason(error));
  folder_ = folderLock_.path();
  const std::string name = FileNameFor(clock_());
  const std::filesystem::path file = folder_ / (name + std::string(kUnfinishedSuffix));
  const NewFile created(file, NewFile::Access::OwnerOnly);
  if (created.error() != 0)
    throw std::runtime_error("Не удалось создать файл с результатами " + Quoted(file) + ": " +
                             SystemReason(created.error()));
  filePath_ = file;
  finalPath_ = folder_ / name;
}

void XlsxResultsWorkbook::CreateWorkbook() {
  tmpdir_ = folder_.string();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.tmpdir = tmpdir_.data();
  workbook_.reset(workbook_new_opt(filePath_.c_str(), &options));
  if (!workbook_)
    throw std::runtime_error("Не удалось создать книгу в файле с результатами " +
                             Quoted(filePath_));
  worksheet_ = workbook_add_worksheet(workbook_.get(), nullptr);
  textFormat_ = workbook_add_format(workbook_.get());
  if (worksheet_ == nullptr || textFormat_ == nullptr)
    throw std::runtime_error("Не удалось создать лист в файле с результатами " +
                             Quoted(filePath_) + " (нет памяти или временного файла в " +
                             Quoted(folder_) + ")");
  format_set_num_format(textFormat_, "@");
}

namespace {

void Check(lxw_error result, const char* step, const std::filesystem::path& file) {
  if (result != LXW_NO_ERROR)
    throw std::runtime_error("Не удалось подготовить лист в файле с результатами " + Quoted(file) +
                             " (" + step + "): " + lxw_strerror(result));
}

}  // namespace

// All of the set-up comes before the first data row: the library refuses some of it later.
void XlsxResultsWorkbook::PrepareSheet() {
  for (int column : kTextColumns) {
    const auto sheetColumn = static_cast<lxw_col_t>(column);
    Check(worksheet_set_column(worksheet_, sheetColumn, sheetColumn, LXW_DEF_COL_WIDTH, textFormat_),
          "формат столбцов", filePath_);
  }
  Check(worksheet_ignore_errors(worksheet_, LXW_IGNORE_NUMBER_STORED_AS_TEXT, kTextColumnRanges),
        "число как текст", filePath_);
  worksheet_freeze_panes(worksheet_, 1, 0);
  worksheet_set_selection(worksheet_, 1, 0, 1, 0);
  Check(worksheet_autofilter(worksheet_, 0, 0, 0, ProducerRecord::kColumnCount - 1),
        "автофильтр", filePath_);
  for (int column = 0; column < ProducerRecord::kColumnCount; ++column)
    WriteCell(0, column, kHeaders[static_cast<std::size_t>(column)]);
}

void XlsxResultsWorkbook::WriteRow(const ProducerRecord& record) {
  if (!workbook_) throw std::runtime_error("Файл с результатами не открыт");
  if (nextRowIndex_ >= static_cast<int>(LXW_ROW_MAX))
    throw std::runtime_error("Лист с результатами заполнен: строка " +
                             std::to_string(nextRowIndex_ + 1) +
                             " лежит за последней строкой листа (" +
                             std::to_string(LXW_ROW_MAX) + ")");
  const int rowIndex = nextRowIndex_++;
  const auto columns = record.Columns();
  for (int column = 0; column < ProducerRecord::kColumnCount; ++column)
    WriteCell(rowIndex, column, *columns[static_cast<std::size_t>(column)]);
}

void XlsxResultsWorkbook::WriteCell(int rowIndex, int columnIndex, const std::string& text) {
  if (text.empty()) return;
  // Well-formed text no longer in bytes than the limit is never longer in UTF-16 units.
  const bool asIs = text.size() <= kCellTextLimit && IsValidUtf8(text);
  CellText fitted;
  if (!asIs) fitted = FitCellText(text);
  if (fitted.cut && log_)
    log_("Строка " + std::to_string(rowIndex + 1) + ", столбец " + ColumnLetters(columnIndex + 1) +
         " («" + kHeaders[static_cast<std::size_t>(columnIndex)] + "»): текст длиннее " + std::to_string(kCellTextLimit) +
         " знаков обрезан до " + std::to_string(kCellTextLimit) + " знаков");
  lxw_format* format = IsTextColumn(columnIndex) ? textFormat_ : nullptr;
  const lxw_error result =
      worksheet_write_string(worksheet_, static_cast<lxw_row_t>(rowIndex),
                             static_cast<lxw_col_t>(columnIndex),
                             asIs ? text.c_str() : fitted.text.c_str(), format);
  if (result != LXW_NO_ERROR)
    throw std::runtime_error("Не удалось записать ячейку " + ColumnLetters(columnIndex + 1) +
                             std::to_string(rowIndex + 1) + " в файл с результатами " +
                             Quoted(filePath_) + ": " + lxw_strerror(result));
}

std::filesystem::path XlsxResultsWorkbook::Finish(bool AnyCardParsed) {
  if (delivered_) return {};
  try {
    if (AnyCardParsed && workbook_) return Complete();
    Discard();
  } catch (...) {
    // Only the log function can throw here; the file is already dealt with.
  }
  return {};
}

void XlsxResultsWorkbook::Discard() {
  workbook_.reset();
  worksheet_ = nullptr;
  RemoveFiles();
}

std::filesystem::path XlsxResultsWorkbook::Complete() {
  worksheet_ = nullptr;
  const lxw_error result = workbook_close(workbook_.release());  // frees the workbook
  std::error_code renamed;
  if (result == LXW_NO_ERROR) std::filesystem::rename(filePath_, finalPath_, renamed);  // whole
  if (result != LXW_NO_ERROR || renamed) {
    if (log_)
      log_("Не удалось записать файл с результатами " + Quoted(filePath_) + ": " +
           (result != LXW_NO_ERROR ? std::string(lxw_strerror(result)) : renamed.message()));
    RemoveFiles();
    return {};
  }
  filePath_ = finalPath_;
  folderLock_.Release();
  delivered_ = true;
  return filePath_;
}

void XlsxResultsWorkbook::RemoveFiles() {
  for (std::filesystem::path* path : {&filePath_, &folder_}) {
    if (path->empty()) continue;
    std::error_code error;
    std::filesystem::remove(*path, error);
    if (error && log_) log_("Не удалось удалить " + Quoted(*path) + ": " + error.message());
    path->clear();
  }
  folderLock_.Release();
}
