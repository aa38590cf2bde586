// The results store as the history of runs sees it: what the run list tells of each run
// (its selection, test export and the pages it lost), a run forgotten with its sightings
// taken back (also after retention let older runs go), a dismissed run claimed again and
// continued, and the claim that reads only a run's outline.
#include <gtest/gtest.h>

#include "tests/store/raw_database.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

// Each test drives a results store on a real file in a temporary folder and checks what it then
// tells about its runs. The helpers leave either an ended run or one cut off before its end, and
// the tests then claim, dismiss, continue or forget it. Stores opened on the same path share runs
// only through that file, so a second store stands in for another program instance. A run counts
// towards a card's first and last sighting once it has ended or been dismissed, and stops counting
// when it is continued or forgotten.
class HistoryTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder_.path() / "runs.sqlite"; }

  // An ended run that recorded the cards `numbers` (positions in order) at `seconds` + i.
  static std::int64_t EndedRun(ResultsStore& store, int seconds, const std::vector<int>& numbers,
                               RunEnd how = RunEnd::Done, LostPages lost = {}) {
    EXPECT_NO_NOTES(store.RunStarted(SampleStart(seconds)));
    std::vector<std::string> urls;
    for (int number : numbers) urls.push_back(CardUrl(number));
    EXPECT_NO_NOTES(store.CardListReady(urls, true));
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      store.LogLine(CardLine(numbers[i]));
      // The store takes the index in the card list, not the card number. With numbers {2, 3} and
      // seconds 100, card 2 goes to position 0 at At(100) and card 3 to position 1 at At(101).
      EXPECT_NO_NOTES(store.RecordFetched(static_cast<int>(i), SampleRecord(numbers[i]),
                                          At(seconds + static_cast<int>(i))));
    }
    EXPECT_NO_NOTES(store.RunEnded(how, At(seconds + 50), lost));
    // Taking the last entry relies on the list ending with the newest run, so callers give each
    // new run a later start.
    return store.ListRuns()->back().id;
  }

  // A run of cards 0..cards-1 with the first `recorded` recorded, left interrupted by a
  // store that then goes.
  void LeaveInterruptedRun(int seconds, int cards, int recorded) {
    auto store = OpenStore(File());
    EXPECT_NO_NOTES(store->RunStarted(SampleStart(seconds)));
    store->LogLine("start");
    EXPECT_NO_NOTES(store->CardListReady(CardUrls(cards)));
    for (int i = 0; i < recorded; ++i) {
      store->LogLine(CardLine(i));
      EXPECT_NO_NOTES(store->RecordFetched(i, SampleRecord(i), At(seconds + i)));
    }
  }

  // The outer result is dereferenced unchecked, so the query itself must succeed. The optional
  // that remains is empty when no counted run has recorded the card.
  std::optional<CardSighting> Seen(ResultsStore& store, int number) {
    return *store.Sighting(CardUrl(number));
  }

  // Tests keep their stores as locals, so those are destroyed before this member.
  TempFolder folder_;
};

TEST_F(HistoryTest, TheRunListTellsTheSelectionTestExportAndLostPages) {
  auto store = OpenStore(File());
  EndedRun(*store, 0, {1}, RunEnd::Done, {2, 3});
  RunStart start = SampleStart(100);
  start.testExport = false;
  EXPECT_NO_NOTES(store->RunStarted(start));
  // Leaving out the lost pages passes a default LostPages, which is stored as a known zero. That
  // differs from the missing value an interrupted or dismissed run gives below.
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Stopped, At(101)));
  const std::vector<RunSummary> runs = *store->ListRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].listingUrls, SampleStart().listingUrls);
  EXPECT_TRUE(runs[0].testExport);
  EXPECT_EQ(runs[0].lost, (LostPages{2, 3}));
  EXPECT_FALSE(runs[1].testExport);
  EXPECT_EQ(runs[1].lost, LostPages{});
  store.reset();

  LeaveInterruptedRun(200, 2, 1);
  store = OpenStore(File());
  EXPECT_FALSE(store->ListRuns()->back().lost) << "an interrupted run has lost nothing yet";
  const std::optional<InterruptedRun> claimed = store->ClaimInterruptedRun();
  ASSERT_TRUE(claimed);
  EXPECT_NO_NOTES(store->DismissInterruptedRun(claimed->id, At(300)));
  EXPECT_FALSE(store->ListRuns()->back().lost) << "nothing is known of a dismissed run's";
}

TEST_F(HistoryTest, AForgottenRunTakesItsRecordsAndSightingsWithIt) {
  auto store = OpenStore(File());
  // Card 1 is seen at At(0) and At(200), card 2 at At(1) and At(100), card 3 at At(101) only. The
  // expectations below follow from removing one run's times from these.
  const std::int64_t first = EndedRun(*store, 0, {1, 2});
  const std::int64_t second = EndedRun(*store, 100, {2, 3});
  const std::int64_t third = EndedRun(*store, 200, {1});

  ASSERT_TRUE(store->ForgetRun(second));
  const std::vector<RunSummary> runs = *store->ListRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].id, first);
  EXPECT_EQ(runs[1].id, third);
  // A forgotten run gives a failed result, not an empty list of records.
  EXPECT_FALSE(store->RunRecords(second));
  EXPECT_EQ(*store->RunRecords(first), (std::vector<ProducerRecord>{SampleRecord(1), SampleRecord(2)}));
  EXPECT_EQ(Seen(*store, 2)->firstSeen, At(1));
  EXPECT_EQ(Seen(*store, 2)->lastSeen, At(1)) << "the second run's sighting went with it";
  EXPECT_FALSE(Seen(*store, 3)) << "recorded by the forgotten run only";
  EXPECT_EQ(*store->UnrecordedCardUrls({CardUrl(3), CardUrl(1)}), std::vector<std::string>{CardUrl(3)});

  ASSERT_TRUE(store->ForgetRun(first));
  // With At(0) gone, the third run's sighting becomes card 1's first one.
  EXPECT_EQ(Seen(*store, 1)->firstSeen, At(200));
  EXPECT_FALSE(Seen(*store, 2));
  store.reset();
  RawDatabase file(File());
  // The first and third runs recorded the same content for card 1, so forgetting the first must
  // not delete what the third still uses.
  EXPECT_EQ(file.Number("SELECT count(*) FROM versions"), 1) << "only card 1's stays referred to";
  EXPECT_EQ(file.Number("SELECT count(*) FROM cards"), 1);
  EXPECT_FALSE(OpenStore(File())->ForgetRun(first)) << "no such run any more";
}

TEST_F(HistoryTest, ARunRetentionLetGoStillCountsWhenALaterOneIsForgotten) {
  auto store = OpenStore(File());
  EndedRun(*store, 0, {1, 2});  // let go below
  // These runs bring the ended ones to exactly kKeptEndedRuns, so one more start pushes out the
  // oldest. They start before 5000 only while that constant is at most 50: the last of 50 would
  // start at 4900.
  for (int run = 1; run < kKeptEndedRuns; ++run) EndedRun(*store, run * 100, {2});
  const std::int64_t last = EndedRun(*store, 5000, {1});  // its start lets the first go
  ASSERT_EQ(store->ListRuns()->size(), static_cast<std::size_t>(kKeptEndedRuns));
  EXPECT_EQ(Seen(*store, 1)->lastSeen, At(5000));

  ASSERT_TRUE(store->ForgetRun(last));
  ASSERT_TRUE(Seen(*store, 1));
  EXPECT_EQ(Seen(*store, 1)->firstSeen, At(0));
  EXPECT_EQ(Seen(*store, 1)->lastSeen, At(0)) << "as the deleted run saw it";
  // The list is copied to a named variable because the loop deletes the runs it walks through, and
  // before C++23 a range taken from a dereferenced temporary would dangle.
  const std::vector<RunSummary> kept = *store->ListRuns();
  for (const RunSummary& run : kept) ASSERT_TRUE(store->ForgetRun(run.id));
  // Every listed run is gone, yet card 2 keeps the time from the run retention deleted, where it
  // stood at position 1.
  EXPECT_EQ(Seen(*store, 2)->firstSeen, At(1));
  EXPECT_EQ(Seen(*store, 2)->lastSeen, At(1));
}

TEST_F(HistoryTest, ARunOpenHereOrHeldByAnotherInstanceIsNotForgotten) {
  LeaveInterruptedRun(0, 3, 1);
  auto holder = OpenStore(File());
  ASSERT_TRUE(holder->ClaimInterruptedRun());
  auto store = OpenStore(File());
  // Listing runs needs no claim, so the second store can read the id while the first holds the
  // run.
  const std::int64_t interrupted = store->ListRuns()->at(0).id;
  const StoreResult<bool> refused = store->ForgetRun(interrupted);
  // This tests the result itself, not the bool inside it: a refusal carries a reason instead of a
  // value.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.reason(), "выгрузку ведёт другой экземпляр программы");

  EXPECT_NO_NOTES(holder->RunContinued(interrupted));
  // Continuing turns the claim into an open run, which even the store that owns it refuses to
  // forget until it ends.
  EXPECT_FALSE(holder->ForgetRun(interrupted));
  EXPECT_NO_NOTES(holder->RunEnded(RunEnd::Stopped, At(9)));
  holder.reset();
  EXPECT_TRUE(store->ForgetRun(interrupted));
  EXPECT_TRUE(store->ListRuns()->empty());
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    EXPECT_EQ(entry.path().string().find(".lock"), std::string::npos) << entry.path();
  }
}

TEST_F(HistoryTest, ADismissedRunIsClaimedAgainAndContinuedToItsEnd) {
  LeaveInterruptedRun(0, 3, 1);
  auto store = OpenStore(File());
  const std::optional<InterruptedRun> claimed = store->ClaimInterruptedRun();
  ASSERT_TRUE(claimed);
  EXPECT_NO_NOTES(store->DismissInterruptedRun(claimed->id, At(10)));
  // Card 0 now has two sightings, At(0) from the dismissed run and At(100) from this one, so the
  // later checks can tell which of them counts.
  const std::int64_t done = EndedRun(*store, 100, {0});
  ASSERT_TRUE(Seen(*store, 0));
  EXPECT_EQ(Seen(*store, 0)->firstSeen, At(0));

  // A dismissed run is no longer offered by ClaimInterruptedRun, so it has to be claimed by its
  // id.
  const StoreResult<ClaimedRunOutline> outline = store->ClaimRun(claimed->id);
  ASSERT_TRUE(outline) << outline.reason();
  EXPECT_EQ(outline->startedAt, At(0));
  EXPECT_EQ(outline->records, 1);
  EXPECT_EQ(outline->cards, 3);
  const StoreResult<InterruptedRun> content = store->ClaimedRunContent(claimed->id);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->cardUrls, CardUrls(3));
  EXPECT_EQ(content->logLines, (std::vector<std::string>{"start", CardLine(0)}));

  EXPECT_NO_NOTES(store->RunContinued(claimed->id));
  EXPECT_FALSE(store->ListRuns()->front().how) << "interrupted again while it goes";
  EXPECT_EQ(Seen(*store, 0)->firstSeen, At(100)) << "its own sighting is taken back";
  store->LogLine(CardLine(1));
  EXPECT_NO_NOTES(store->RecordFetched(1, SampleRecord(1), At(200)));
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(201), {0, 1}));

  const RunSummary run = store->ListRuns()->front();
  EXPECT_EQ(run.how, RunEnd::Done);
  EXPECT_EQ(run.records, 2);
  EXPECT_EQ(run.lost, (LostPages{0, 1}));
  EXPECT_EQ(*store->RunRecords(run.id), (std::vector<ProducerRecord>{SampleRecord(0), SampleRecord(1)}));
  EXPECT_EQ(store->RunLogLines(run.id)->back(), CardLine(1));
  // Ending the run puts its sightings back, including the one from before it was dismissed, so the
  // first sighting moves from At(100) back to At(0).
  EXPECT_EQ(Seen(*store, 0)->firstSeen, At(0));
  EXPECT_EQ(Seen(*store, 1)->lastSeen, At(200));

  const StoreResult<ClaimedRunOutline> ended = store->ClaimRun(done);
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.reason(), "выгрузка завершена");
  // Only two runs were ever started in this file, so no run has this id.
  EXPECT_FALSE(store->ClaimRun(99));
}

TEST_F(HistoryTest, ADismissedRunsClaimThatIsLetGoLeavesItDismissedWithoutALockFile) {
  LeaveInterruptedRun(0, 2, 1);
  auto store = OpenStore(File());
  const std::int64_t id = store->ClaimInterruptedRun()->id;
  EXPECT_NO_NOTES(store->DismissInterruptedRun(id, At(10)));
  // The folder is read anew on each call, so the counts before and after the claim is let go can
  // differ.
  const auto lockFiles = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path()))
      count += entry.path().extension() == ".lock" ? 1 : 0;
    return count;
  };
  ASSERT_TRUE(store->ClaimRun(id));
  EXPECT_EQ(lockFiles(), 1);
  EXPECT_FALSE(OpenStore(File())->ClaimRun(id)) << "held by the claim";
  // Asking for an interrupted run finds none, since the only run is dismissed, but it also lets go
  // of the claim held so far. The lock file count therefore drops from 1 to 0.
  EXPECT_FALSE(store->ClaimInterruptedRunOutline());
  EXPECT_EQ(lockFiles(), 0);
  EXPECT_EQ(store->ListRuns()->front().how, RunEnd::Dismissed);
}

TEST_F(HistoryTest, TheOutlineClaimLeavesTheContentForLater) {
  LeaveInterruptedRun(0, 4, 2);
  auto store = OpenStore(File());
  const std::optional<ClaimedRunOutline> outline = store->ClaimInterruptedRunOutline();
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->records, 2);
  EXPECT_EQ(outline->cards, 4);
  EXPECT_FALSE(OpenStore(File())->ClaimInterruptedRunOutline()) << "claimed here";
  // The outline gave only counts; the records are read here under the same claim, which must still
  // be held.
  const StoreResult<InterruptedRun> content = store->ClaimedRunContent(outline->id);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->records.size(), 2u);
  EXPECT_EQ(content->records[1].record, SampleRecord(1));
  // Asking for an unclaimed id fails without dropping the claim, so the dismissal that follows
  // still succeeds.
  EXPECT_FALSE(store->ClaimedRunContent(outline->id + 1));
  EXPECT_NO_NOTES(store->DismissInterruptedRun(outline->id, At(9)));
  EXPECT_FALSE(store->ClaimedRunContent(outline->id)) << "no longer claimed";
}

}  // namespace
