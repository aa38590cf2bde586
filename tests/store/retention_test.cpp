// When a run starts, the store keeps the last 19 ended runs (by end), so that with that
// run it holds the last 20; an interrupted run older than every kept one goes too, unless
// a living instance holds it, and every deleted run's lock file goes with it. The
// sightings of every card an ended run recorded stay, deleted runs' too; the versions and
// cards no kept run refers to go with the runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/store/raw_database.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

std::vector<std::int64_t> RunIds(ResultsStore& store) {
  const StoreResult<std::vector<RunSummary>> runs = store.ListRuns();
  std::vector<std::int64_t> ids;
  for (const RunSummary& run : *runs) ids.push_back(run.id);
  return ids;
}

// The run lock files beside the store.
int LockFiles(const std::filesystem::path& store) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(store.parent_path()))
    if (entry.path().filename().string().ends_with(".lock")) ++count;
  return count;
}

// One run of one card, started at `startedAt` and ended at `endedAt` (seconds).
void EndedRun(ResultsStore& store, int card, int startedAt, int endedAt) {
  EXPECT_NO_NOTES(store.RunStarted(SampleStart(startedAt)));
  EXPECT_NO_NOTES(store.CardListReady({CardUrl(card)}));
  store.LogLine(CardLine(card));
  EXPECT_NO_NOTES(store.RecordFetched(0, SampleRecord(card), At(startedAt + 1)));
  EXPECT_NO_NOTES(store.RunEnded(RunEnd::Done, At(endedAt)));
}

TEST(RetentionTest, KeepsTheLastTwentyEndedRunsCountingTheOneStarted) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "runs.sqlite";
  {
    auto store = OpenStore(file);
    EXPECT_NO_NOTES(store->RunStarted(SampleStart(0)));  // left interrupted, with its lock file
  }
  ASSERT_EQ(LockFiles(file), 1);
  auto store = OpenStore(file);
  // Runs 2 .. 26, one card each; run 2 ends last of all, the others in order.
  for (int run = 2; run <= 26; ++run)
    EndedRun(*store, run, run * 10, run == 2 ? 10'000 : run * 10 + 5);
  EXPECT_NO_NOTES(store->RunStarted(SampleStart(1000)));

  std::vector<std::int64_t> expected{2};
  for (std::int64_t id = 9; id <= 27; ++id) expected.push_back(id);
  // 3 .. 8 ended first and are gone, and so is the interrupted run 1, older than all
  // that stay; 27 is the new run.
  EXPECT_EQ(RunIds(*store), expected);
  EXPECT_EQ(LockFiles(file), 1);  // the new run's
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(20'000)));
  EXPECT_EQ(RunIds(*store).size(), 20u);  // exactly the last 20 ended runs
  EXPECT_EQ(LockFiles(file), 0);

  EXPECT_FALSE(store->RunRecords(3));
  EXPECT_FALSE(store->RunLogLines(8));
  EXPECT_EQ(store->RunRecords(9)->size(), 1u);
  for (int run : {3, 8, 9, 26}) {
    StoreResult<std::optional<CardSighting>> sighting = store->Sighting(CardUrl(run));
    ASSERT_TRUE(sighting);
    ASSERT_TRUE(*sighting) << run;
    EXPECT_EQ((*sighting)->firstSeen, At(run * 10 + 1));
  }
  EXPECT_EQ(*store->UnrecordedCardUrls({CardUrl(3), CardUrl(99)}),
            std::vector<std::string>{CardUrl(99)});
}

TEST(RetentionTest, KeepsAnInterruptedRunThatIsNotOlderOrThatAnotherInstanceHolds) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "runs.sqlite";
  auto holder = OpenStore(file);
  EXPECT_NO_NOTES(holder->RunStarted(SampleStart(0)));  // goes on in another instance
  {
    auto leaving = OpenStore(file);
    EXPECT_NO_NOTES(leaving->RunStarted(SampleStart(5000)));  // younger than the oldest kept
  }
  auto store = OpenStore(file);
  for (int run = 3; run <= 30; ++run) EndedRun(*store, run, run * 100, run * 100 + 5);
  EXPECT_NO_NOTES(store->RunStarted(SampleStart(10'000)));

  // Runs 3 .. 11 (ids 3 .. 11) went; 12 .. 30 are the 19 kept, 31 the new one.
  std::vector<std::int64_t> expected{1, 2};
  for (std::int64_t id = 12; id <= 31; ++id) expected.push_back(id);
  EXPECT_EQ(RunIds(*store), expected);
  EXPECT_EQ(LockFiles(file), 3);  // the held run's, run 2's and the new run's
}

TEST(RetentionTest, AnInterruptedRunOfAnyAgeStaysWhileFewerRunsHaveEnded) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "runs.sqlite";
  {
    auto leaving = OpenStore(file);
    EXPECT_NO_NOTES(leaving->RunStarted(SampleStart(0)));
  }
  auto store = OpenStore(file);
  for (int run = 2; run <= 19; ++run) EndedRun(*store, run, run * 100, run * 100 + 5);
  EXPECT_NO_NOTES(store->RunStarted(SampleStart(10'000)));  // 18 ended runs: none goes
  EXPECT_EQ(RunIds(*store).size(), 20u);
  EXPECT_EQ(RunIds(*store).front(), 1);
}

TEST(RetentionTest, ASightingSpansTheFirstAndLastRecordOfACard) {
  TempFolder folder;
  auto store = OpenStore(folder.path() / "runs.sqlite");
  for (int seconds : {500, 100, 300}) {
    EXPECT_NO_NOTES(store->RunStarted(SampleStart(seconds)));
    EXPECT_NO_NOTES(store->CardListReady({CardUrl(1), CardUrl(1)}));  // listed twice
    EXPECT_NO_NOTES(store->RecordFetched(0, SampleRecord(1), At(seconds)));
    EXPECT_NO_NOTES(store->RecordFetched(1, SampleRecord(1), At(seconds + 1)));
    EXPECT_NO_NOTES(store->RunEnded(RunEnd::Stopped, At(seconds + 2)));
  }
  std::optional<CardSighting> sighting = *store->Sighting(CardUrl(1));
  ASSERT_TRUE(sighting);
  EXPECT_EQ(sighting->firstSeen, At(100));
  EXPECT_EQ(sighting->lastSeen, At(501));
}

TEST(RetentionTest, VersionsAndCardsNoKeptRunRefersToGoWithTheRuns) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "runs.sqlite";
  const auto withPhone = [](const std::string& phone) {
    ProducerRecord record = SampleRecord(0);
    record.phone = phone;
    return record;
  };
  auto store = OpenStore(file);
  // The oldest run: card 0 as first seen, card 1 listed only, card 2 only here.
  EXPECT_NO_NOTES(store->RunStarted(SampleStart(0)));
  EXPECT_NO_NOTES(store->CardListReady({CardUrl(0), CardUrl(1), CardUrl(2)}));
  EXPECT_NO_NOTES(store->RecordFetched(0, withPhone("first"), At(1)));
  EXPECT_NO_NOTES(store->RecordFetched(2, SampleRecord(2), At(2)));
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(3)));
  // A run another instance goes on with, which saw card 0 otherwise and listed card 3.
  auto other = OpenStore(file);
  EXPECT_NO_NOTES(other->RunStarted(SampleStart(10)));
  EXPECT_NO_NOTES(other->CardListReady({CardUrl(0), CardUrl(3)}));
  EXPECT_NO_NOTES(other->RecordFetched(0, withPhone("interrupted"), At(11)));
  for (int run = 0; run < kKeptEndedRuns - 1; ++run) {  // with the oldest: 20 ended runs
    EXPECT_NO_NOTES(store->RunStarted(SampleStart(100 + run * 10)));
    EXPECT_NO_NOTES(store->CardListReady({CardUrl(0)}));
    EXPECT_NO_NOTES(store->RecordFetched(0, withPhone("later"), At(101 + run * 10)));
    EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(102 + run * 10)));
  }
  RawDatabase raw(file);
  const auto phones = [&] {
    return raw.Rows("SELECT versions.phone FROM versions JOIN cards ON cards.id = versions.card_id "
                    "ORDER BY versions.id");
  };
  const auto cards = [&] { return raw.Rows("SELECT url FROM cards ORDER BY id"); };
  ASSERT_EQ(phones().size(), 4u);  // nothing is deleted while every run is kept
  EXPECT_NO_NOTES(store->RunStarted(SampleStart(1000)));  // the oldest run goes

  EXPECT_EQ(phones(), (std::vector<std::vector<std::string>>{{"interrupted"}, {"later"}}));
  EXPECT_EQ(cards(), (std::vector<std::vector<std::string>>{{CardUrl(0)}, {CardUrl(2)}, {CardUrl(3)}}));
  ASSERT_TRUE(*store->Sighting(CardUrl(2)));  // recorded by an ended run: kept for good
  EXPECT_EQ((*store->Sighting(CardUrl(2)))->lastSeen, At(2));
  EXPECT_EQ((*store->Sighting(CardUrl(0)))->firstSeen, At(1));
  EXPECT_EQ((*store->Sighting(CardUrl(0)))->lastSeen, At(101 + (kKeptEndedRuns - 2) * 10));
  EXPECT_EQ(store->RunRecords(2)->at(0).phone, "interrupted");
  EXPECT_EQ(store->RunRecords(3)->at(0).phone, "later");
}

}  // namespace
