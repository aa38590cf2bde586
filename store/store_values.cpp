/*
 * Converts journal values to column values and back. One table serves both directions of the run
 * ends, and its words must stay within the CHECK on runs.outcome in the schema.
 */
#include "store/store_values.h"

#include <array>
#include <chrono>

namespace {

constexpr std::array<std::pair<RunEnd, const char*>, 4> kRunEndWords{{
    {RunEnd::Done, "done"},
    {RunEnd::Stopped, "stopped"},
    {RunEnd::Failed, "failed"},
    {RunEnd::Dismissed, "dismissed"},
}};

}  // namespace

// Anything finer than a millisecond is cut off: 1.2345 s is stored as 1234.
std::int64_t StoreTime(JournalTime time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

JournalTime JournalTimeOf(std::int64_t storeTime) {
  return JournalTime(std::chrono::duration_cast<JournalTime::duration>(
      std::chrono::milliseconds(storeTime)));
}

const char* RunEndWord(RunEnd how) {
  for (const auto& [end, word] : kRunEndWords) {
    if (end == how) return word;
  }
  return "failed";
}

std::optional<RunEnd> RunEndOfWord(const std::string& word) {
  for (const auto& [end, known] : kRunEndWords) {
    if (word == known) return end;
  }
  return std::nullopt;
}

ProducerRecord ReadRecord(const SqliteStatement& statement, int firstColumn) {
  ProducerRecord record;
  // Columns are matched by position alone, so the SELECT must list them in the order of Columns().
  int column = firstColumn;
  // Columns() points into `record`, which is not const, so writing through it is sound.
  for (const std::string* field : record.Columns()) {
    *const_cast<std::string*>(field) = statement.Text(column++);
  }
  return record;
}
