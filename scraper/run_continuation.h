// What a continued run takes over from the interrupted run it continues: its selection,
// test export and choice to skip what is known, the cards of its card list that have no
// record yet, and its records, written into the new workbook in card-list order among the
// new ones. Pure code; the run thread uses it.
#pragma once

#include <cstddef>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "scraper/results_workbook.h"
#include "scraper/run_inputs.h"
#include "scraper/run_journal.h"

// The stored selection (listing URLs, already in queue order), test export and choice to
// skip the cards known.
RunInputs StoredInputs(const InterruptedRun& run);

// The cards of the run's card list without a record, in card-list order, with their
// positions in the list. Empty when the run has no card list.
struct CardsToFetch {
  std::deque<std::string> urls;
  std::vector<int> positions;
};
CardsToFetch CardsWithoutRecord(const InterruptedRun& run);

// The stored records, by position, handed to the workbook as the new rows pass them.
class EarlierRecords {
 public:
  static constexpr int kAll = std::numeric_limits<int>::max();

  EarlierRecords() = default;
  explicit EarlierRecords(std::vector<StoredRecord> records);

  bool Any() const { return !records_.empty(); }
  // Writes the records not written yet whose position lies before `position`.
  void WriteBefore(int position, ResultsWorkbook& book);

 private:
  std::vector<StoredRecord> records_;
  std::size_t written_ = 0;
};
