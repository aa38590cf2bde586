// The program's journal: the results store (kStoreFileName) in the folder the log files go
// to, shared by every run of the program and by the offer of an interrupted run at start.
// The store is opened at the first call that needs it (the claim after the start-up
// checks, or a run's start), not before: a start the checks refuse leaves the folder as it
// was. When it cannot be opened, every run gets the line "Результаты не сохраняются в
// <path>: <reason>" at its start and goes on as without a store (UnsavedRunJournal).
// Resuming asks it why there is nothing to claim when that is not because there is none
// (ClaimHindrance).
//
// Threads: as RunJournal. LogLine never opens the store and never waits for it: before the
// store is open no run is, so there is no line to keep.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "scraper/run_journal.h"

class ResultsStore;

class ProgramJournal final : public RunJournal {
 public:
  explicit ProgramJournal(const std::filesystem::path& logDirectory);

  const std::filesystem::path& File() const { return file_; }

  JournalNotes RunStarted(const RunStart& start) override;
  JournalNotes RunContinued(std::int64_t claimedRunId) override;
  void LogLine(const std::string& line) override;
  JournalNotes CommitLines() override;
  using RunJournal::CardListReady;
  JournalNotes CardListReady(const std::vector<std::string>& cardUrls,
                             bool listingComplete) override;
  Known KnownCards(const std::vector<std::string>& cardUrls) override;
  JournalNotes RecordFetched(int position, const ProducerRecord& record,
                             JournalTime fetchedAt) override;
  RunComparison CompareWithPreviousRun() override;
  using RunJournal::RunEnded;
  JournalNotes RunEnded(RunEnd how, JournalTime endedAt, const LostPages& lost) override;
  std::optional<InterruptedRun> ClaimInterruptedRun() override;
  JournalNotes DismissInterruptedRun(std::int64_t claimedRunId, JournalTime endedAt) override;

  // After a claim that found nothing: why it could not look, as a sentence for the user
  // (the store cannot be opened, a read failed, or the file was found damaged and moved
  // aside), or none when there simply is no interrupted run.
  std::optional<std::string> ClaimHindrance();
  // The store itself, opened once; null when it cannot be opened.
  ResultsStore* Results();

 private:
  RunJournal& Store();  // opens it once

  const std::filesystem::path file_;
  std::once_flag opened_;
  std::unique_ptr<RunJournal> store_;        // set once, inside opened_
  ResultsStore* results_ = nullptr;          // store_ when it is the store, set likewise
  std::string openFailure_;                  // why it is not, set likewise
  std::atomic<RunJournal*> openStore_{nullptr};  // store_ once it is set, for LogLine
};
