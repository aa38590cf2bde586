// The results store as the run's journal: what a run leaves behind when it ends and when
// it is cut off, how a claimed run is continued or dismissed, which lines go with which
// commit, what a caller's mistake does to the run, and a run that ended after its store
// stopped writing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <thread>

#include "store/store_file.h"
#include "store/store_values.h"
#include "tests/store/raw_database.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

// Each test works on one database file that it can open through several stores, in turn or side by
// side. Destroying a store without calling RunEnded stands for the program being cut off.
class JournalTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder_.path() / "runs.sqlite"; }

  // A run of `cards` cards of which the positions in `recorded` got their record, each
  // after its card line; the journal then goes without an end (window closed).
  void LeaveInterruptedRun(int cards, const std::vector<int>& recorded) {
    // The store is local, so returning from here closes it and lets the next store claim the run.
    // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
    auto store = OpenStore(File());
    ASSERT_TRUE(store);
    EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
    store->LogLine("a: Начинаем работу по выгрузке");
    store->LogLine("b: Подключаемся к сайту...");
    // Commits the two opening lines by themselves. Without this they would wait for the next
    // journal call that commits.
    EXPECT_NO_NOTES(store->CommitLines());
    EXPECT_NO_NOTES(store->CardListReady(CardUrls(cards)));
    for (int position : recorded) {
      // Logged before the record so that both go into the same commit.
      store->LogLine(CardLine(position));
      EXPECT_NO_NOTES(store->RecordFetched(position, SampleRecord(position), At(position)));
    }
  }

  TempFolder folder_;
};

TEST_F(JournalTest, AnInterruptedRunIsOfferedWithEverythingItCommitted) {
  LeaveInterruptedRun(3, {0, 2});
  auto store = OpenStore(File());
  std::optional<InterruptedRun> run = store->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->start.listingUrls, SampleStart().listingUrls);
  EXPECT_TRUE(run->start.testExport);
  EXPECT_EQ(run->start.baseUrl, SampleStart().baseUrl);
  EXPECT_EQ(run->start.startedAt, At(0));
  EXPECT_EQ(run->start.outputFile, SampleStart().outputFile);
  EXPECT_EQ(run->cardUrls, CardUrls(3));
  ASSERT_EQ(run->records.size(), 2u);
  EXPECT_EQ(run->records[0].position, 0);
  EXPECT_EQ(run->records[0].record, SampleRecord(0));
  EXPECT_EQ(run->records[1].position, 2);
  EXPECT_EQ(run->records[1].record, SampleRecord(2));
  EXPECT_EQ(run->records[1].fetchedAt, At(2));
  EXPECT_EQ(run->logLines, (std::vector<std::string>{"a: Начинаем работу по выгрузке",
                                                     "b: Подключаемся к сайту...", CardLine(0),
                                                     CardLine(2)}));
}

TEST_F(JournalTest, ARunInTheListingPhaseHasNoCardList) {
  {
    auto store = OpenStore(File());
    EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
    store->LogLine("listing page read");
    EXPECT_NO_NOTES(store->CommitLines());
  }
  // The store is a temporary that closes at the end of this statement. The claimed run is a value
  // of its own and stays usable afterwards.
  std::optional<InterruptedRun> run = OpenStore(File())->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  // The list is absent, not empty: the run was cut off before CardListReady.
  EXPECT_FALSE(run->cardUrls);
  EXPECT_TRUE(run->records.empty());
  EXPECT_EQ(run->logLines, std::vector<std::string>{"listing page read"});
}

TEST_F(JournalTest, AnEndedRunIsListedAndNotOffered) {
  // Each round adds another run to the same file, so back() is the one just ended and the file
  // holds three runs after the loop.
  for (RunEnd how : {RunEnd::Done, RunEnd::Stopped, RunEnd::Failed}) {
    auto store = OpenStore(File());
    EXPECT_NO_NOTES(store->RunStarted(SampleStart(10)));
    EXPECT_NO_NOTES(store->CardListReady(CardUrls(2)));
    // One record out of two listed cards, so the summary's two counts can't be mixed up unnoticed.
    EXPECT_NO_NOTES(store->RecordFetched(1, SampleRecord(1), At(11)));
    EXPECT_NO_NOTES(store->RunEnded(how, At(20)));
    EXPECT_FALSE(store->ClaimInterruptedRun());
    StoreResult<std::vector<RunSummary>> runs = store->ListRuns();
    ASSERT_TRUE(runs);
    const RunSummary& last = runs->back();
    EXPECT_EQ(last.startedAt, At(10));
    EXPECT_EQ(last.endedAt, At(20));
    EXPECT_EQ(last.how, how);
    EXPECT_EQ(last.records, 1);
    EXPECT_EQ(last.cards, 2);
  }
  EXPECT_EQ(OpenStore(File())->ListRuns()->size(), 3u);
}

TEST_F(JournalTest, AContinuedRunAddsItsLinesAndRecordsToTheStoredOnes) {
  LeaveInterruptedRun(4, {0, 2});
  auto store = OpenStore(File());
  std::optional<InterruptedRun> run = store->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  EXPECT_NO_NOTES(store->RunContinued(run->id));
  store->LogLine("c: Продолжаем прерванную выгрузку");
  // Fills the gaps left by the first session, which recorded 0 and 2.
  for (int position : {1, 3}) {
    store->LogLine(CardLine(position));
    EXPECT_NO_NOTES(store->RecordFetched(position, SampleRecord(position), At(100 + position)));
  }
  store->LogLine("d: Сбор данных завершен");
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(200)));

  StoreResult<std::vector<ProducerRecord>> records = store->RunRecords(run->id);
  ASSERT_TRUE(records);
  // Records come back by card position, although they were fetched in the order 0, 2, 1, 3.
  EXPECT_EQ(*records, (std::vector<ProducerRecord>{SampleRecord(0), SampleRecord(1),
                                                   SampleRecord(2), SampleRecord(3)}));
  const RunSummary summary = store->ListRuns()->front();
  // Continuing keeps the original start time, and the run remains a single entry in the list.
  EXPECT_EQ(summary.startedAt, At(0));
  EXPECT_EQ(summary.how, RunEnd::Done);
  EXPECT_EQ(summary.records, 4);
  EXPECT_FALSE(store->ClaimInterruptedRun());
}

TEST_F(JournalTest, TheContinuationsLinesFollowTheEarlierOnes) {
  LeaveInterruptedRun(3, {0});
  {
    auto store = OpenStore(File());
    const std::int64_t id = store->ClaimInterruptedRun()->id;
    EXPECT_NO_NOTES(store->RunContinued(id));
    store->LogLine("second session");
    EXPECT_NO_NOTES(store->CommitLines());
  }  // cut off again
  std::optional<InterruptedRun> run = OpenStore(File())->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  // Two opening lines, the line of card 0 and the one from the second session. The size is
  // asserted because the checks below index into the vector.
  ASSERT_EQ(run->logLines.size(), 4u);
  EXPECT_EQ(run->logLines[2], CardLine(0));
  EXPECT_EQ(run->logLines[3], "second session");
}

TEST_F(JournalTest, ADismissedRunEndsAndIsOfferedNoMore) {
  LeaveInterruptedRun(2, {1});
  auto store = OpenStore(File());
  const std::int64_t id = store->ClaimInterruptedRun()->id;
  EXPECT_NO_NOTES(store->DismissInterruptedRun(id, At(50)));
  // Neither the store that dismissed the run nor a newly opened one may offer it again, so the
  // dismissal has to be in the file and not just in memory.
  EXPECT_FALSE(store->ClaimInterruptedRun());
  EXPECT_FALSE(OpenStore(File())->ClaimInterruptedRun());
  const RunSummary summary = store->ListRuns()->front();
  EXPECT_EQ(summary.how, RunEnd::Dismissed);
  EXPECT_EQ(summary.endedAt, At(50));
  EXPECT_TRUE(*store->Sighting(CardUrl(1)));  // a dismissed run has ended: its cards count
  // No lock file is left for an ended run.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    EXPECT_NE(entry.path().extension(), ".lock") << entry.path();
  }
}

TEST_F(JournalTest, TheLatestOfSeveralInterruptedRunsIsOfferedFirst) {
  // The starts are deliberately out of order. Sorting by id would offer 200 first, so the expected
  // 300, 200, 100 can come only from the start time.
  for (int seconds : {100, 300, 200}) {
    auto store = OpenStore(File());
    EXPECT_NO_NOTES(store->RunStarted(SampleStart(seconds)));
  }
  auto store = OpenStore(File());
  std::vector<JournalTime> offered;
  // One round more than there are runs: the fourth claim should find nothing. The bound also ends
  // the loop if a dismissal has no effect.
  for (int round = 0; round < 4; ++round) {
    std::optional<InterruptedRun> run = store->ClaimInterruptedRun();
    if (!run) break;
    offered.push_back(run->start.startedAt);
    // Without the dismissal this store would keep its claim on the run, and the older ones would
    // not get their turn.
    EXPECT_NO_NOTES(store->DismissInterruptedRun(run->id, At(1000)));
  }
  EXPECT_EQ(offered, (std::vector<JournalTime>{At(300), At(200), At(100)}));
}

TEST_F(JournalTest, ARunOpenOrClaimedInOneStoreIsNotOfferedByAnother) {
  auto first = OpenStore(File());
  auto second = OpenStore(File());
  EXPECT_NO_NOTES(first->RunStarted(SampleStart()));
  EXPECT_FALSE(second->ClaimInterruptedRun());  // running in `first`

  first.reset();  // the window closed mid-run
  std::optional<InterruptedRun> claimed = second->ClaimInterruptedRun();
  ASSERT_TRUE(claimed);
  auto third = OpenStore(File());
  EXPECT_FALSE(third->ClaimInterruptedRun());  // claimed by `second`
  // Knowing the id is not enough. A store that doesn't hold the claim gets a note back from both
  // calls, and the run stays with `second`.
  EXPECT_FALSE(third->RunContinued(claimed->id).empty());
  EXPECT_FALSE(third->DismissInterruptedRun(claimed->id, At(1)).empty());

  // Closing the store gives up its claim and leaves the run interrupted, so `third` can now have
  // it.
  second.reset();  // the question was never answered
  EXPECT_TRUE(third->ClaimInterruptedRun());
}

// The cards a run that skips what is known leaves out: those an ended run recorded, not
// those only listed, nor the open run's own; the question commits the lines before it,
// and the choice is kept with the run for its continuation.
TEST_F(JournalTest, KnownCardsAreTheOnesEndedRunsRecordedAndTheChoiceIsKept) {
  {
    auto store = OpenStore(File());
    EXPECT_EQ(store->KnownCards(CardUrls(2)).known, std::vector<bool>{});  // no run open
    EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
    EXPECT_NO_NOTES(store->CardListReady(CardUrls(3)));
    EXPECT_NO_NOTES(store->RecordFetched(0, SampleRecord(0), At(1)));
    EXPECT_NO_NOTES(store->RecordFetched(2, SampleRecord(2), At(2)));
    EXPECT_NO_NOTES(store->RunEnded(RunEnd::Stopped, At(3)));

    RunStart skipping = SampleStart(10);
    skipping.skipKnown = true;
    EXPECT_NO_NOTES(store->RunStarted(skipping));
    EXPECT_NO_NOTES(store->CardListReady(CardUrls(5)));
    EXPECT_NO_NOTES(store->RecordFetched(3, SampleRecord(3), At(11)));
    store->LogLine("before the question");
    const RunJournal::Known answer = store->KnownCards(CardUrls(5));
    EXPECT_NO_NOTES(answer.notes);
    EXPECT_EQ(answer.known, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(*OpenStore(File())->RunLogLines(2), std::vector<std::string>{"before the question"});
  }  // cut off
  auto store = OpenStore(File());
  const std::optional<InterruptedRun> run = store->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  EXPECT_TRUE(run->start.skipKnown);
  RawDatabase raw(File());
  EXPECT_EQ(raw.Rows("SELECT id, skip_known FROM runs ORDER BY id"),
            (std::vector<std::vector<std::string>>{{"1", "0"}, {"2", "1"}}));
}

TEST_F(JournalTest, LinesGoWithTheNextCommitAndOnlyWhileARunIsOpen) {
  auto store = OpenStore(File());
  // A separate store on the same file sees just what has been committed, not the lines still
  // waiting in `store`.
  auto reader = OpenStore(File());
  const auto storedLines = [&] { return *reader->RunLogLines(reader->ListRuns()->back().id); };
  // No run is open yet, so this line is dropped and not saved up for the run that starts next.
  store->LogLine("before the start");
  EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
  store->LogLine("start");
  EXPECT_NO_NOTES(store->CardListReady(CardUrls(2)));
  store->LogLine(CardLine(0));
  EXPECT_NO_NOTES(store->RecordFetched(0, SampleRecord(0), At(1)));
  store->LogLine("after the record");
  // CardListReady committed "start" and RecordFetched committed the card line. The line logged
  // after the record is still waiting.
  EXPECT_EQ(storedLines(), (std::vector<std::string>{"start", CardLine(0)}));

  store->LogLine("end line");
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Stopped, At(9)));
  store->LogLine("after the end");
  // The run has ended, so there is nothing to commit to: the late line is dropped without a note.
  EXPECT_NO_NOTES(store->CommitLines());
  EXPECT_EQ(storedLines(),
            (std::vector<std::string>{"start", CardLine(0), "after the record", "end line"}));
}

TEST_F(JournalTest, LinesFromAnotherThreadKeepTheirOrderBesideTheRecords) {
  constexpr int kCards = 40;
  auto store = OpenStore(File());
  EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
  EXPECT_NO_NOTES(store->CardListReady(CardUrls(kCards)));
  // Logs while the main thread commits records, so any of those commits may pick up part of the
  // lines. None may be lost, doubled or reordered.
  std::jthread window([&] {
    for (int i = 0; i < 400; ++i) store->LogLine("window line " + std::to_string(i));
  });
  for (int position = 0; position < kCards; ++position) {
    EXPECT_NO_NOTES(store->RecordFetched(position, SampleRecord(position), At(position)));
  }
  // Joining first guarantees that all 400 lines have been handed over before the last commit.
  // Lines logged after it would be lost when the store closes.
  window.join();
  EXPECT_NO_NOTES(store->CommitLines());
  store.reset();

  std::optional<InterruptedRun> run = OpenStore(File())->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->records.size(), static_cast<std::size_t>(kCards));
  ASSERT_EQ(run->logLines.size(), 400u);
  for (int i = 0; i < 400; ++i) EXPECT_EQ(run->logLines[static_cast<std::size_t>(i)], "window line " + std::to_string(i));
}

TEST_F(JournalTest, AnEndedRunsLinesComeBackExactlyOnceItIsPacked) {
  const std::vector<std::string> lines = {"", "a\tb", "две\nстроки", "\r",
                                          std::string("nul\0inside", 10), std::string(100000, 'x'),
                                          CardLine(0)};
  std::int64_t id = 0;
  {
    auto store = OpenStore(File());
    EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
    for (const std::string& line : lines) store->LogLine(line);
    EXPECT_NO_NOTES(store->CardListReady(CardUrls(1)));
    id = store->ListRuns()->back().id;
    EXPECT_EQ(*store->RunLogLines(id), lines);  // still rows
    EXPECT_NO_NOTES(store->RecordFetched(0, SampleRecord(0), At(1)));
    EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(2)));
    EXPECT_EQ(*store->RunLogLines(id), lines);
  }
  EXPECT_EQ(RawDatabase(File()).Number("SELECT count(*) FROM log_lines"), 0);  // packed
  auto store = OpenStore(File());
  EXPECT_EQ(*store->RunLogLines(id), lines);
  EXPECT_EQ(*store->RunRecords(id), std::vector<ProducerRecord>{SampleRecord(0)});
}

TEST_F(JournalTest, ADamagedPackFailsItsOwnQueriesOnlyAndRunsGoOn) {
  auto store = OpenStore(File());
  EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
  EXPECT_NO_NOTES(store->CardListReady(CardUrls(2)));
  EXPECT_NO_NOTES(store->RecordFetched(0, SampleRecord(0), At(1)));
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(2)));
  RawDatabase(File()).Execute("UPDATE run_packs SET entries = x'01ff', lines = x'0105789c'");

  for (const std::string& reason : {store->RunLogLines(1).reason(), store->RunRecords(1).reason(),
                                    store->CompareRuns(1, 1).reason()}) {
    EXPECT_NE(reason.find("повреждена"), std::string::npos) << reason;
  }
  ASSERT_TRUE(store->ListRuns());
  // The next run of the same categories starts, ends, and has nothing to compare with.
  EXPECT_NO_NOTES(store->RunStarted(SampleStart(10)));
  EXPECT_NO_NOTES(store->CardListReady(CardUrls(1)));
  EXPECT_NO_NOTES(store->RecordFetched(0, SampleRecord(0), At(11)));
  const RunComparison comparison = store->CompareWithPreviousRun();
  EXPECT_NO_NOTES(comparison.notes);
  EXPECT_FALSE(comparison.previous);
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(12)));
  EXPECT_EQ(*store->RunRecords(2), std::vector<ProducerRecord>{SampleRecord(0)});
}

TEST_F(JournalTest, TheWriteAheadLogIsFoldedBackWhileARunGoes) {
  constexpr int kCards = 3000;
  auto store = OpenStore(File());
  EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
  EXPECT_NO_NOTES(store->CardListReady(CardUrls(kCards)));
  std::uintmax_t largest = 0;
  for (int position = 0; position < kCards; ++position) {
    store->LogLine(CardLine(position));
    EXPECT_NO_NOTES(store->RecordFetched(position, SampleRecord(position), At(position)));
    largest = std::max(largest, std::filesystem::file_size(WalFileOf(File())));
  }
  // SQLite folds the log back into the file at every commit past 1,000 pages, unless a
  // statement left open holds a read: then it would keep every page of the run.
  EXPECT_LT(largest, 8u << 20);
}

// A caller's mistake fails like a full disk: one note, then silence, and the run keeps
// what was committed before; cut off then, it stays interrupted.
struct MistakeCase {
  const char* name;
  // A plain function pointer, so the lambdas below can't capture and get the store and the place
  // for the notes as arguments.
  void (*mistake)(ResultsStore& store, JournalNotes& notes);
};

// Each case relies on the state the test sets up: three cards, positions 0 to 2, with a record at
// 0. That puts 7 outside the list, makes 0 taken and makes any further card list the second.
const MistakeCase kMistakes[] = {
    {"RecordOutsideTheCardList",
     [](ResultsStore& store, JournalNotes& notes) {
       notes = store.RecordFetched(7, SampleRecord(7), At(7));
     }},
    {"SecondRecordAtAPosition",
     [](ResultsStore& store, JournalNotes& notes) {
       notes = store.RecordFetched(0, SampleRecord(0), At(7));
     }},
    {"SecondCardList",
     [](ResultsStore& store, JournalNotes& notes) { notes = store.CardListReady(CardUrls(1)); }},
};

class JournalMistakeTest : public JournalTest, public ::testing::WithParamInterface<MistakeCase> {};

TEST_P(JournalMistakeTest, GivesOneNoteAndTheJournalStopsWriting) {
  auto store = OpenStore(File());
  EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
  EXPECT_NO_NOTES(store->CardListReady(CardUrls(3)));
  store->LogLine(CardLine(0));
  EXPECT_NO_NOTES(store->RecordFetched(0, SampleRecord(0), At(0)));
  store->LogLine("lost with the failed commit");
  JournalNotes notes;
  GetParam().mistake(*store, notes);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].rfind("Результаты не сохраняются в " + File().string() + ": ", 0), 0u)
      << notes[0];
  store->LogLine(CardLine(1));
  EXPECT_NO_NOTES(store->RecordFetched(1, SampleRecord(1), At(1)));
  EXPECT_NO_NOTES(store->CommitLines());
  store.reset();  // the window closed

  std::optional<InterruptedRun> run = OpenStore(File())->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  ASSERT_EQ(run->records.size(), 1u);
  EXPECT_EQ(run->logLines, std::vector<std::string>{CardLine(0)});
}

// Names each test after its case instead of a number. Test names may hold only letters, digits and
// underscores, so a new case needs such a name.
INSTANTIATE_TEST_SUITE_P(Cases, JournalMistakeTest, ::testing::ValuesIn(kMistakes),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The files beside the store whose names begin with `prefix`.
std::vector<std::string> FilesBeside(const std::filesystem::path& store,
                                     const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(store.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(prefix)) names.push_back(name);
  }
  return names;
}

// A run that stopped writing and then ended (its results delivered, the store full) is no
// interrupted run: it is never offered, so «Да» cannot fetch its cards again. Its end is
// written once the store takes writes again, with what it had committed.
TEST_F(JournalTest, ARunThatEndedAfterItsStoreStoppedWritingIsNotOffered) {
  auto store = OpenStore(File());
  EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
  EXPECT_NO_NOTES(store->CardListReady(CardUrls(3)));
  store->LogLine(CardLine(0));
  EXPECT_NO_NOTES(store->RecordFetched(0, SampleRecord(0), At(5)));
  ASSERT_EQ(store->CardListReady(CardUrls(1)).size(), 1u);  // the store stops writing
  EXPECT_NO_NOTES(store->RecordFetched(1, SampleRecord(1), At(6)));
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Stopped, At(9)));
  store.reset();
  const std::string prefix = File().filename().string() + "-run-";
  const std::vector<std::string> marks = FilesBeside(File(), prefix);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_TRUE(marks[0].ends_with(".ended-stopped-" + std::to_string(StoreTime(At(9)))))
      << marks[0];

  auto later = OpenStore(File());
  EXPECT_FALSE(later->ClaimInterruptedRun());
  EXPECT_EQ(later->ClaimHindrance(), std::nullopt);
  const std::vector<RunSummary> runs = *later->ListRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].how, RunEnd::Stopped);
  EXPECT_EQ(runs[0].endedAt, At(9));
  EXPECT_EQ(runs[0].records, 1);
  EXPECT_TRUE(*later->Sighting(CardUrl(0)));
  EXPECT_TRUE(FilesBeside(File(), prefix).empty());  // the mark is done with
}

// Even while the store cannot write that end (another instance holds the file), the mark
// keeps the run from being offered, and stays for the next time.
TEST_F(JournalTest, AnEndMarkTheStoreCannotWriteYetStillKeepsTheRunFromBeingOffered) {
  {
    auto store = OpenStore(File());
    EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
    ASSERT_EQ(store->RecordFetched(0, SampleRecord(0), At(1)).size(), 1u);  // no card list
    EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(9)));
  }
  auto later = OpenStore(File());
  {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(later->ClaimInterruptedRun());  // waits out the busy time-out once
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
  EXPECT_FALSE(later->ClaimInterruptedRun());
  EXPECT_EQ(later->ListRuns()->at(0).how, RunEnd::Done);
}

TEST_F(JournalTest, ContinuingOrDismissingNeedsTheClaim) {
  LeaveInterruptedRun(2, {});
  auto store = OpenStore(File());
  const std::int64_t id = store->ClaimInterruptedRun()->id;
  EXPECT_EQ(store->RunContinued(id + 1).size(), 1u);  // drops the claim too
  // The right id no longer helps once the claim has been dropped.
  EXPECT_EQ(store->DismissInterruptedRun(id, At(1)).size(), 1u);
  // `store` is still open here, so this succeeds only if the failed call really released the run.
  EXPECT_TRUE(OpenStore(File())->ClaimInterruptedRun());
}

}  // namespace
