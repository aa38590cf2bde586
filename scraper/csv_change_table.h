// A change report (change_report.h) as the bytes of a CSV file in the form of the results'
// CSV file (csv_results_workbook.h): UTF-8 with a byte-order mark, the header «Изменение»,
// «Карточка на сайте», «Название», «Поле», «Было», «Стало», a row per change row, RFC 4180
// quoting, the same apostrophe before a text a spreadsheet would run as a formula, CR LF
// after every row.
//
// A pure function: any thread; nothing thrown beyond std::bad_alloc.
#pragma once

#include <string>

#include "scraper/change_report.h"

std::string CsvChangeTable(const ChangeReport& report);
