/*
 * Counts the record, then steps through its columns so filled[i] matches column i.
 */
#include "scraper/field_coverage.h"

void FieldCoverage::Add(const ProducerRecord& record) {
  ++cards;
  std::size_t column = 0;
  for (const std::string* field : record.Columns()) {
    if (!field->empty()) ++filled[column];
    ++column;
  }
}
