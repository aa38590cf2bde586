// The run's journal: what a run reports so that its results survive a crash, a kill or
// a closed window, and what a front end needs to offer an interrupted run for resume.
// The core knows only this interface; the results store (store/) implements it.
//
// Threads. LogLine may be called from any thread (the run's log feeds it every line it
// takes, in log order, on the thread that adds the line). Every other member is called
// from one thread at a time: the run's thread while a run goes on, the front end's thread
// before a run is started (ClaimInterruptedRun), the thread that ends an interrupted run
// (DismissInterruptedRun). A journal serves one run at a time and must outlive every run
// it is given to.
//
// What is committed when. LogLine only keeps the line in memory, in order; the kept lines
// are committed with the next of CommitLines, CardListReady, KnownCards, RecordFetched,
// CompareWithPreviousRun and RunEnded, in the same transaction, before that call returns.
// So a record is committed together with its log line and the lines before it, and a
// card line is never stored without its record: the run reports the record right after
// it has logged the card's line, before it requests the next card, and calls CommitLines
// at points where no record follows (after a listing page step, after a card that gave no
// record). Lines that arrive while no run is open (before RunStarted, after RunEnded) are
// not kept.
//
// Failures. Nothing is thrown. A member that writes returns the texts the run must log
// (each one as the text of an AddLogLine line, without time stamp or ": "), normally
// none. When the journal cannot write, the run gets one text "Результаты не сохраняются в
// <file>: <reason>" once, and the journal writes nothing more of that run: the run goes on
// exactly as without a journal, and the stored run stays interrupted with what was
// committed before. A journal that has no store at all gives that text at every start.
//
// Comparison: the previous comparable run of a run is the ended run, last by its end (and
// ended before it, when it has ended), that has a card list, the same set of listing URLs
// (their order aside) and the same test export flag. CompareWithPreviousRun reports the
// open run against it (scraper/change_report.h); RunEnded keeps the counts with the run
// either way, for the run list.
//
// Ownership between instances: a run that is open in one journal (started, continued or
// claimed) is never offered to, or touched by, another journal, also in another process;
// when the process holding it dies, the run is free again. How this is ensured is the
// implementation's (the results store uses a lock file per run).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "scraper/change_report.h"
#include "scraper/field_coverage.h"
#include "scraper/producer_record.h"

using JournalTime = std::chrono::system_clock::time_point;
using JournalNotes = std::vector<std::string>;  // texts the run logs, in order

// How a run ended. A run left by closing the window (or by a crash) has no end: it stays
// interrupted and can be continued.
enum class RunEnd {
  Done,       // the card phase came to its end ("Сбор данных завершен"), or found no card
  Stopped,    // the stop button
  Failed,     // ended by an error
  Dismissed,  // an interrupted run the user chose not to continue
};

// The fetches a run lost for good (they failed on every attempt): listing pages and cards.
struct LostPages {
  std::size_t listingPages = 0;
  std::size_t cards = 0;
  bool operator==(const LostPages&) const = default;
};

struct RunStart {
  std::vector<std::string> listingUrls;  // the selection's listing URLs, in queue order
  bool testExport = false;
  std::string baseUrl;
  JournalTime startedAt;
  bool skipKnown = false;  // the card phase leaves out the cards known (KnownCards)
  std::string outputFile = {};  // the results file the run was started to write; empty: none named
};

struct StoredRecord {
  int position = 0;  // index in the run's card list
  ProducerRecord record;
  JournalTime fetchedAt;
};

// An interrupted run as stored, for the front end's question and for the continuation.
struct InterruptedRun {
  std::int64_t id = 0;
  RunStart start;
  std::optional<std::vector<std::string>> cardUrls;  // none while the listing phase had not ended
  std::vector<StoredRecord> records;                 // by position
  std::vector<std::string> logLines;                 // in the order they were logged
};

// The previous comparable run as CompareWithPreviousRun found it.
struct ComparedRun {
  std::int64_t id = 0;
  JournalTime startedAt;
  FieldCoverage coverage;
  ChangeReport report;  // from that run to the open one
};

struct RunComparison {
  JournalNotes notes;                   // as every member's
  FieldCoverage coverage;               // the open run's records
  std::optional<ComparedRun> previous;  // none: no comparable run, or nothing is stored
};

class RunJournal {
 public:
  virtual ~RunJournal() = default;

  // A run begins: a new one, or the continuation of the run this journal has claimed
  // (its lines and records are appended to those stored). Call before the run's first
  // log line.
  [[nodiscard]] virtual JournalNotes RunStarted(const RunStart& start) = 0;
  [[nodiscard]] virtual JournalNotes RunContinued(std::int64_t claimedRunId) = 0;

  // One line of the log memo, time stamp included. Any thread; never blocks on a write.
  virtual void LogLine(const std::string& line) = 0;

  // Commits the kept lines.
  [[nodiscard]] virtual JournalNotes CommitLines() = 0;

  // The listing phase has ended: the card URLs the card phase fetches, in order (after
  // the test-export cut). Once per run; a continued run that has a card list skips it.
  // `listingComplete`: every listing page was read, so a card the list lacks is not in
  // the categories any more; only then can a change report call a producer gone. The
  // one-argument form passes false. (An implementation overrides the two-argument form
  // and brings the other into its scope with `using RunJournal::CardListReady`.)
  [[nodiscard]] virtual JournalNotes CardListReady(const std::vector<std::string>& cardUrls,
                                                   bool listingComplete) = 0;
  [[nodiscard]] JournalNotes CardListReady(const std::vector<std::string>& cardUrls) {
    return CardListReady(cardUrls, false);
  }

  // Which of `cardUrls` an ended run has a record of (the open run's own records do not
  // count while it goes), in their order: the cards a run that skips what is known does
  // not fetch. Commits the kept lines. Nothing is known when nothing of the run is stored
  // (no store, or it stopped writing); a failure to read gives the usual note, stops the
  // writing and knows nothing.
  struct Known {
    JournalNotes notes;       // as every member's
    std::vector<bool> known;  // one per URL asked about; empty when nothing is known
  };
  [[nodiscard]] virtual Known KnownCards(const std::vector<std::string>& cardUrls) = 0;

  // The record of the card at `position` of the card list, fetched at `fetchedAt`.
  // Returns once it is durable, with its line and the lines before it.
  [[nodiscard]] virtual JournalNotes RecordFetched(int position, const ProducerRecord& record,
                                                   JournalTime fetchedAt) = 0;

  // The open run against its previous comparable run, once, after its last record and
  // before RunEnded: commits the kept lines and keeps the coverage and the report's counts
  // with the run. `previous` is none when there is no such run, and when nothing of the
  // run is stored (no store, or it stopped writing): the run then has nothing to compare.
  // A failure to read or write gives the usual note and stops the writing.
  [[nodiscard]] virtual RunComparison CompareWithPreviousRun() = 0;

  // The run has ended: commits the kept lines, the end and the pages it lost for good (a
  // continuation's are those it lost itself). The run is offered no more. The two-argument
  // form passes none lost (an implementation overrides the three-argument form, as for
  // CardListReady).
  [[nodiscard]] virtual JournalNotes RunEnded(RunEnd how, JournalTime endedAt,
                                              const LostPages& lost) = 0;
  [[nodiscard]] JournalNotes RunEnded(RunEnd how, JournalTime endedAt) {
    return RunEnded(how, endedAt, {});
  }

  // The latest interrupted run that no living journal holds, now claimed by this one
  // until it is continued, dismissed, claimed again or the journal goes. None when there
  // is no such run or it cannot be read.
  virtual std::optional<InterruptedRun> ClaimInterruptedRun() = 0;

  // Ends the claimed run without continuing it (RunEnd::Dismissed).
  [[nodiscard]] virtual JournalNotes DismissInterruptedRun(std::int64_t claimedRunId,
                                                           JournalTime endedAt) = 0;
};
