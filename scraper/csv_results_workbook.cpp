#include "scraper/csv_results_workbook.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

#include "scraper/results_columns.h"
#include "text/system_error_text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a spreadsheet that reads `text` from a CSV file would take it for a formula.
bool ReadAsFormula(std::string_view text) {
  if (text.empty()) return false;
  switch (text.front()) {
    case '=':
    case '@':
    case '\t':
    case '\r':
      return true;
    case '+':
    case '-':
      return text.size() > 1 && !IsDigit(text[1]) && text[1] != ' ' && text[1] != '(';
    default:
      return false;
  }
}

// The field a"b comes out as "a""b"; an undoubled quote would end the field early for a reader.
void AppendField(std::string& row, std::string_view field) {
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    row += field;
    return;
  }
  row += '"';
  for (const char c : field) {
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

}  // namespace

std::string FormulaSafeText(std::string_view text) {
  if (!ReadAsFormula(text)) return std::string(text);
  return "'" + std::string(text);
}

std::string CsvRow(std::span<const std::string_view> fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    if (ReadAsFormula(fields[i])) {  // a copy only for a text that needs the apostrophe
      AppendField(row, FormulaSafeText(fields[i]));
    } else {
      AppendField(row, fields[i]);
    }
  }
  row += "\r\n";
  return row;
}

std::string CsvRow(const std::array<const std::string*, ProducerRecord::kColumnCount>& fields) {
  std::array<std::string_view, ProducerRecord::kColumnCount> texts;
  for (std::size_t i = 0; i < fields.size(); ++i) texts[i] = *fields[i];
  return CsvRow(texts);
}

CsvResultsWorkbook::CsvResultsWorkbook(WorkbookLog log, std::filesystem::path tempFolder,
                                       Clock clock)
    : log_(std::move(log)), tempFolder_(std::move(tempFolder)), clock_(std::move(clock)) {}

CsvResultsWorkbook::~CsvResultsWorkbook() {
  if (delivered_) return;
  try {
    file_.Remove(log_);
  } catch (...) {
    // Only the log function can throw here.
  }
}

void CsvResultsWorkbook::Open() {
  file_.Create(tempFolder_, ResultsFileName(clock_(), ".csv"));
  std::array<std::string_view, ProducerRecord::kColumnCount> headers;
  for (std::size_t i = 0; i < headers.size(); ++i) headers[i] = kResultsHeaders[i];
  Write(std::string(kCsvByteOrderMark) + CsvRow(headers), 1);
  open_ = true;
}

void CsvResultsWorkbook::WriteRow(const ProducerRecord& record) {
  if (!open_) throw std::runtime_error("Файл с результатами не открыт");
  Write(CsvRow(record.Columns()), nextRow_);
}

// A row goes in whole or not at all: what a failed write took of it is cut off again, so
// the file stays readable with the rows before.
void CsvResultsWorkbook::Write(std::string_view bytes, int row) {
  if (const int error = file_.Part().Write(bytes); error != 0) {
    file_.Part().Truncate(written_);
    throw std::runtime_error("Не удалось записать строку " + std::to_string(row) +
                             " в файл с результатами «" + file_.Path().string() +
                             "»: " + SystemErrorText(error));
  }
  // Both counters move after a full write, so a failed row leaves its number and the rollback
  // length unchanged.
  written_ += bytes.size();
  nextRow_ = row + 1;
}

std::filesystem::path CsvResultsWorkbook::Finish(bool AnyCardParsed) {
  if (delivered_) return {};
  try {
    if (AnyCardParsed && open_) {
      const std::filesystem::path written = file_.Path();
      if (const std::optional<std::string> failure = file_.Complete()) {
        if (log_)
          log_("Не удалось записать файл с результатами «" + written.string() + "»: " + *failure);
      } else {
        delivered_ = true;
        return file_.Path();
      }
    }
    // A failed completion also lands here, so it ends like a run without cards: file removed,
    // empty path returned.
    open_ = false;
    file_.Remove(log_);
  } catch (...) {
    // Only the log function can throw here; the file is already dealt with.
  }
  return {};
}
