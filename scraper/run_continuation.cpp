#include "scraper/run_continuation.h"

#include <algorithm>
#include <utility>

RunInputs StoredInputs(const InterruptedRun& run) {
  RunInputs inputs;
  inputs.selection.assign(run.start.listingUrls.begin(), run.start.listingUrls.end());
  inputs.testExport = run.start.testExport;
  inputs.skipKnown = run.start.skipKnown;
  inputs.outputFile = run.start.outputFile;
  return inputs;
}

CardsToFetch CardsWithoutRecord(const InterruptedRun& run) {
  CardsToFetch cards;
  if (!run.cardUrls) return cards;
  std::vector<bool> recorded(run.cardUrls->size(), false);
  for (const StoredRecord& stored : run.records) {
    // Positions outside the list are ignored: with 4 cards and records at 0, 2 and 9, cards 1 and
    // 3 remain.
    if (stored.position >= 0 && static_cast<std::size_t>(stored.position) < recorded.size()) {
      recorded[static_cast<std::size_t>(stored.position)] = true;
    }
  }
  for (std::size_t i = 0; i < recorded.size(); ++i) {
    if (recorded[i]) continue;
    cards.urls.push_back((*run.cardUrls)[i]);
    cards.positions.push_back(static_cast<int>(i));
  }
  return cards;
}

EarlierRecords::EarlierRecords(std::vector<StoredRecord> records) : records_(std::move(records)) {
  std::stable_sort(records_.begin(), records_.end(), [](const StoredRecord& a, const StoredRecord& b) {
    return a.position < b.position;
  });
}

void EarlierRecords::WriteBefore(int position, ResultsWorkbook& book) {
  // Resumes where the last call stopped: for records at 1, 4 and 7, WriteBefore(5) writes 1 and 4.
  while (written_ < records_.size() && records_[written_].position < position) {
    book.WriteRow(records_[written_].record);
    ++written_;  // only once written: a row that throws is not counted
  }
}
