/*
 * Streams producer records into the first worksheet of a libxlsxwriter workbook, row by row, and
 * can add a second sheet that lists changes. Open has to come first, since it makes the file, the
 * workbook and the header row that the writing methods build on. Both row writers pass through
 * WriteCell, which fits the text to the cell limit and picks the format. Finish either closes the
 * workbook and gives the file its final name or discards it, and delivered_ then tells the
 * destructor whether anything is left to remove.
 */
#include "scraper/xlsx_results_workbook.h"

#include <xlsxwriter.h>

#include <array>
#include <optional>
#include <span>
#include <stdexcept>

#include "scraper/column_letters.h"
#include "scraper/results_columns.h"
#include "text/utf8.h"

namespace {

constexpr const char* kTextColumnRanges = "I1:I1048576 K1:L1048576";
constexpr const char* kChangesSheetName = "Изменения";
constexpr const char* kChangesRange = "A1:F1048576";
// One index per column A to F of kChangesRange. With a larger kChangeColumnCount the entries not
// listed would be 0, column A again, so a new column needs its index here and its letter in the
// range.
constexpr std::array<int, kChangeColumnCount> kChangeTextColumns = {0, 1, 2, 3, 4, 5};

bool IsTextColumn(int columnIndex) {
  for (int index : kTextColumns)
    if (index == columnIndex) return true;
  return false;
}

std::string Quoted(const std::filesystem::path& path) { return "«" + path.string() + "»"; }

}  // namespace

// Runs only for a workbook that was never closed: it frees the memory without writing the output
// file, which is what Discard relies on.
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

// The steps build on each other: the workbook needs the file's path, the sheet needs the workbook.
// Index 0 holds the headers, so data starts at 1. If a step throws, delivered_ is still false and
// Finish or the destructor clears what was made.
void XlsxResultsWorkbook::Open() {
  CreatePrivateFile();
  CreateWorkbook();
  PrepareSheet(Sheet::Results, worksheet_);
  nextRowIndex_ = 1;
}

void XlsxResultsWorkbook::CreatePrivateFile() {
  file_.Create(tempFolder_, ResultsFileName(clock_(), ".xlsx"));
  file_.ClosePart();  // the library writes the file by its name when it closes the workbook
}

void XlsxResultsWorkbook::CreateWorkbook() {
  tmpdir_ = file_.Folder().string();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  // Sends the temporary files of constant-memory mode to the private folder instead of the
  // system's default place. The option is a plain char*, hence data().
  options.tmpdir = tmpdir_.data();
  workbook_.reset(workbook_new_opt(file_.Path().c_str(), &options));
  if (!workbook_)
    throw std::runtime_error("Не удалось создать книгу в файле с результатами " +
                             Quoted(file_.Path()));
  // A null name lets the library choose its default sheet name.
  worksheet_ = workbook_add_worksheet(workbook_.get(), nullptr);
  textFormat_ = workbook_add_format(workbook_.get());
  if (worksheet_ == nullptr || textFormat_ == nullptr)
    throw std::runtime_error("Не удалось создать лист в файле с результатами " +
                             Quoted(file_.Path()) + " (нет памяти или временного файла в " +
                             Quoted(file_.Folder()) + ")");
  format_set_num_format(textFormat_, "@");
}

namespace {

// Turns a library error code into an exception that names the set-up step and the file, so that no
// set-up failure reported by a code is passed over.
void Check(lxw_error result, const char* step, const std::filesystem::path& file) {
  if (result != LXW_NO_ERROR)
    throw std::runtime_error("Не удалось подготовить лист в файле с результатами " + Quoted(file) +
                             " (" + step + "): " + lxw_strerror(result));
}

}  // namespace

// All of the set-up comes before the first data row: the library refuses some of it later.
// Both sheets: the text format on their text columns, row 1 frozen, A2 selected, an
// AutoFilter on the header cells, then the header row.
void XlsxResultsWorkbook::PrepareSheet(Sheet sheet, lxw_worksheet* worksheet) {
  const bool results = sheet == Sheet::Results;
  const std::span<const int> textColumns =
      results ? std::span<const int>(kTextColumns) : std::span<const int>(kChangeTextColumns);
  const std::span<const char* const> headers =
      results ? std::span<const char* const>(kResultsHeaders)
              : std::span<const char* const>(kChangeHeaders);
  for (int column : textColumns) {
    const auto sheetColumn = static_cast<lxw_col_t>(column);
    Check(worksheet_set_column(worksheet, sheetColumn, sheetColumn, LXW_DEF_COL_WIDTH, textFormat_),
          "формат столбцов", file_.Path());
  }
  // Without this, spreadsheet programs mark each cell whose text looks like a number with a
  // warning.
  Check(worksheet_ignore_errors(worksheet, LXW_IGNORE_NUMBER_STORED_AS_TEXT,
                                results ? kTextColumnRanges : kChangesRange),
        "число как текст", file_.Path());
  worksheet_freeze_panes(worksheet, 1, 0);
  worksheet_set_selection(worksheet, 1, 0, 1, 0);
  // The 15 headers of the results sheet give 14, column O.
  const auto lastColumn = static_cast<lxw_col_t>(headers.size() - 1);
  Check(worksheet_autofilter(worksheet, 0, 0, 0, lastColumn), "автофильтр", file_.Path());
  // Constant-memory mode keeps only the current row, so row 0 has to be written before any row
  // below it.
  for (std::size_t column = 0; column < headers.size(); ++column)
    WriteCell(sheet, worksheet, 0, static_cast<int>(column), headers[column]);
}

void XlsxResultsWorkbook::WriteRow(const ProducerRecord& record) {
  if (!workbook_) throw std::runtime_error("Файл с результатами не открыт");
  // The last usable index is LXW_ROW_MAX - 1, that is 1048575 for row 1048576.
  if (nextRowIndex_ >= static_cast<int>(LXW_ROW_MAX))
    throw std::runtime_error("Лист с результатами заполнен: строка " +
                             std::to_string(nextRowIndex_ + 1) +
                             " лежит за последней строкой листа (" +
                             std::to_string(LXW_ROW_MAX) + ")");
  // The index moves on before the cells are written: if one of them throws, the next call starts a
  // new row and does not return to this one.
  const int rowIndex = nextRowIndex_++;
  const auto columns = record.Columns();
  for (int column = 0; column < ProducerRecord::kColumnCount; ++column)
    WriteCell(rowIndex, column, *columns[static_cast<std::size_t>(column)]);
}

// The sheet is added even for a report without rows and then holds just the headers. One call per
// workbook: the library refuses a second sheet of the same name, and AddChangesSheet throws.
void XlsxResultsWorkbook::WriteChanges(const ChangeReport& report) {
  if (!workbook_) throw std::runtime_error("Файл с результатами не открыт");
  lxw_worksheet* sheet = AddChangesSheet();
  int rowIndex = 1;
  for (const ChangeRow& change : report.rows) {
    // A full sheet ends the list with a log line instead of an exception, so the results already
    // written can still be finished. With 1048580 changes, 1048575 fit below the header and 5 are
    // reported.
    if (rowIndex >= static_cast<int>(LXW_ROW_MAX)) {
      if (log_)
        log_(std::string("Лист «") + kChangesSheetName + "» заполнен: не поместилось строк: " +
             std::to_string(report.rows.size() - static_cast<std::size_t>(rowIndex - 1)));
      return;
    }
    int column = 0;
    for (const std::string_view cell : ChangeCells(change))
      WriteCell(Sheet::Changes, sheet, rowIndex, column++, std::string(cell));
    ++rowIndex;
  }
}

lxw_worksheet* XlsxResultsWorkbook::AddChangesSheet() {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook_.get(), kChangesSheetName);
  if (sheet == nullptr)
    throw std::runtime_error(std::string("Не удалось создать лист «") + kChangesSheetName +
                             "» в файле с результатами " + Quoted(file_.Path()));
  PrepareSheet(Sheet::Changes, sheet);
  return sheet;
}

void XlsxResultsWorkbook::WriteCell(int rowIndex, int columnIndex, const std::string& text) {
  WriteCell(Sheet::Results, worksheet_, rowIndex, columnIndex, text);
}

void XlsxResultsWorkbook::WriteCell(Sheet sheet, lxw_worksheet* worksheet, int rowIndex,
                                    int columnIndex, const std::string& text) {
  // An empty field leaves no cell at all, which keeps the file smaller.
  if (text.empty()) return;
  const bool results = sheet == Sheet::Results;
  // Well-formed text no longer in bytes than the limit is never longer in UTF-16 units.
  const bool asIs = text.size() <= kCellTextLimit && IsValidUtf8(text);
  CellText fitted;
  // Reached by text that is too long in bytes or not valid UTF-8. Only a cut is logged, so long
  // Cyrillic text that fits the limit once counted in characters passes without a message.
  if (!asIs) fitted = FitCellText(text);
  const auto column = static_cast<std::size_t>(columnIndex);
  if (fitted.cut && log_)
    log_((results ? "Строка " : std::string("Лист «") + kChangesSheetName + "», строка ") +
         std::to_string(rowIndex + 1) + ", столбец " + ColumnLetters(columnIndex + 1) + " («" +
         (results ? kResultsHeaders[column] : kChangeHeaders[column]) + "»): текст длиннее " +
         std::to_string(kCellTextLimit) + " знаков обрезан до " + std::to_string(kCellTextLimit) +
         " знаков");
  // On the changes sheet each cell is text; on the results sheet only the kTextColumns are, and
  // the others get no format of their own.
  lxw_format* format = !results || IsTextColumn(columnIndex) ? textFormat_ : nullptr;
  const lxw_error result =
      worksheet_write_string(worksheet, static_cast<lxw_row_t>(rowIndex),
                             static_cast<lxw_col_t>(columnIndex),
                             asIs ? text.c_str() : fitted.text.c_str(), format);
  if (result != LXW_NO_ERROR)
    throw std::runtime_error("Не удалось записать ячейку " + ColumnLetters(columnIndex + 1) +
                             std::to_string(rowIndex + 1) +
                             (results ? "" : std::string(" листа «") + kChangesSheetName + "»") +
                             " в файл с результатами " + Quoted(file_.Path()) + ": " +
                             lxw_strerror(result));
}

// An empty path means that no file was handed over by this call: nothing was parsed, Open did not
// get as far as a workbook, writing failed, or an earlier call has delivered the file already.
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
  // The workbook goes first, so the library has let go of its files before the folder is removed.
  workbook_.reset();
  worksheet_ = nullptr;
  file_.Remove(log_);
}

std::filesystem::path XlsxResultsWorkbook::Complete() {
  worksheet_ = nullptr;
  // workbook_close frees the workbook even when it fails, so ownership is released first;
  // otherwise the deleter would free it a second time.
  const lxw_error result = workbook_close(workbook_.release());  // frees the workbook
  // Kept for the failure message, as the path changes when the file gets its final name.
  const std::filesystem::path written = file_.Path();
  std::optional<std::string> failure;
  if (result != LXW_NO_ERROR) {
    failure = lxw_strerror(result);
  } else {
    failure = file_.Complete();  // whole: it gets its final name
  }
  if (failure) {
    if (log_) log_("Не удалось записать файл с результатами " + Quoted(written) + ": " + *failure);
    file_.Remove(log_);
    return {};
  }
  delivered_ = true;
  return file_.Path();
}
