/*
 * Passes journal calls on to a results store that is opened by the first call needing it. If the
 * store cannot be opened, a journal that saves nothing takes its place, so the forwarding methods
 * need no check of their own. LogLine alone bypasses the opening and reads an atomic pointer,
 * which stays null until the store is set.
 */
#include "app/program_journal.h"

#include "app/program_folders.h"
#include "store/results_store.h"

ProgramJournal::ProgramJournal(const std::filesystem::path& logDirectory)
    : file_(logDirectory / kStoreFileName) {}

RunJournal& ProgramJournal::Store() {
  // Callers arriving together wait here until the first has finished. After that the three members
  // set inside no longer change, so they are read without a lock. An exception leaves the flag
  // unset, and the next call tries again.
  std::call_once(opened_, [this] {
    StoreResult<std::unique_ptr<ResultsStore>> opened = ResultsStore::Open(file_);
    if (opened) {
      // Taken before the move below; the object itself stays where it is, so the pointer remains
      // good.
      results_ = opened->get();
      store_ = std::move(*opened);
    } else {
      openFailure_ = opened.reason();
      store_ = UnsavedRunJournal(file_, openFailure_);
    }
    // Comes last: the release pairs with the acquire in LogLine, which thus sees a fully set up
    // journal or null.
    openStore_.store(store_.get(), std::memory_order_release);
  });
  return *store_;
}

ResultsStore* ProgramJournal::Results() {
  Store();
  return results_;
}

std::optional<std::string> ProgramJournal::ClaimHindrance() {
  Store();
  if (results_ == nullptr) return "Не удалось открыть «" + file_.string() + "»: " + openFailure_;
  return results_->ClaimHindrance();
}

JournalNotes ProgramJournal::RunStarted(const RunStart& start) { return Store().RunStarted(start); }

JournalNotes ProgramJournal::RunContinued(std::int64_t claimedRunId) {
  return Store().RunContinued(claimedRunId);
}

void ProgramJournal::LogLine(const std::string& line) {
  if (RunJournal* store = openStore_.load(std::memory_order_acquire)) store->LogLine(line);
}

JournalNotes ProgramJournal::CommitLines() { return Store().CommitLines(); }

JournalNotes ProgramJournal::CardListReady(const std::vector<std::string>& cardUrls,
                                           bool listingComplete) {
  return Store().CardListReady(cardUrls, listingComplete);
}

RunJournal::Known ProgramJournal::KnownCards(const std::vector<std::string>& cardUrls) {
  return Store().KnownCards(cardUrls);
}

JournalNotes ProgramJournal::RecordFetched(int position, const ProducerRecord& record,
                                           JournalTime fetchedAt) {
  return Store().RecordFetched(position, record, fetchedAt);
}

RunComparison ProgramJournal::CompareWithPreviousRun() { return Store().CompareWithPreviousRun(); }

JournalNotes ProgramJournal::RunEnded(RunEnd how, JournalTime endedAt, const LostPages& lost) {
  return Store().RunEnded(how, endedAt, lost);
}

std::optional<InterruptedRun> ProgramJournal::ClaimInterruptedRun() {
  return Store().ClaimInterruptedRun();
}

JournalNotes ProgramJournal::DismissInterruptedRun(std::int64_t claimedRunId, JournalTime endedAt) {
  return Store().DismissInterruptedRun(claimedRunId, endedAt);
}
