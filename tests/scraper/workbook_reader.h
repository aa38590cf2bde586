// Test helper: reads a results file back through an independent reader and returns what it
// found: an .xlsx file with openpyxl (tests/scraper/workbook_reader.py), a CSV file with
// Python's csv module (tests/scraper/csv_reader.py). Throws std::runtime_error when the
// reader cannot run or rejects the file.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct ReadCell {
  std::string type;          // openpyxl's data type: "s" for text
  std::string numberFormat;  // "General", "@", ...
  std::string value;
  bool operator==(const ReadCell&) const = default;
};

struct ReadSelection {
  std::string pane, activeCell, range;
  bool operator==(const ReadSelection&) const = default;
};

struct ReadSheet {
  std::string title;  // of a later sheet; empty for the first
  std::string frozenPane;
  std::string autoFilter;
  std::vector<ReadSelection> selections;
  std::map<std::string, std::string> columnFormats;  // letter -> number format
  std::map<std::string, ReadCell> cells;             // "A1" -> cell, cells with a value only
  bool operator==(const ReadSheet&) const = default;
};

// The first sheet's facts, and the later sheets in order.
struct ReadWorkbook : ReadSheet {
  int sheets = 0;
  int activeSheet = 0;  // shown when the file opens
  std::vector<ReadSheet> laterSheets;
};

ReadWorkbook ReadXlsx(const std::filesystem::path& file);

struct ReadCsvFile {
  bool byteOrderMark = false;
  bool canonical = false;  // minimal RFC 4180 quoting and CR LF after every row, exactly
  std::vector<std::vector<std::string>> rows;
};

ReadCsvFile ReadCsv(const std::filesystem::path& file);
