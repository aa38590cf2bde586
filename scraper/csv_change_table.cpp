/*
 * Joins the byte-order mark, the header and the report's rows through CsvRow, so quoting and
 * formula handling match the results file.
 */
#include "scraper/csv_change_table.h"

#include "scraper/csv_results_workbook.h"

std::string CsvChangeTable(const ChangeReport& report) {
  std::array<std::string_view, kChangeColumnCount> header;
  for (std::size_t column = 0; column < header.size(); ++column) header[column] = kChangeHeaders[column];
  std::string table(kCsvByteOrderMark);
  table += CsvRow(header);
  for (const ChangeRow& row : report.rows) table += CsvRow(ChangeCells(row));
  return table;
}
