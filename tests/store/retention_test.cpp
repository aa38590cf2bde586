// The store keeps the last 20 ended runs (by end) when a run starts, every interrupted
// run, and the sightings of every card an ended run recorded, deleted runs' too.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

TEST(RetentionTest, KeepsTheLastTwentyEndedRunsAndEveryInterruptedOne) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "runs.sqlite";
  {
    auto store = OpenStore(file);
    EXPECT_NO_NOTES(store->RunStarted(SampleStart(0)));  // left interrupted
  }
  auto store = OpenStore(file);
  // Runs 2 .. 26, one card each; run 2 ends last of all, the others in order.
  for (int run = 2; run <= 26; ++run) {
    EXPECT_NO_NOTES(store->RunStarted(SampleStart(run * 10)));
    EXPECT_NO_NOTES(store->CardListReady({CardUrl(run)}));
    store->LogLine(CardLine(run));
    EXPECT_NO_NOTES(store->RecordFetched(0, SampleRecord(run), At(run * 10 + 1)));
    EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(run == 2 ? 10'000 : run * 10 + 5)));
  }
  EXPECT_NO_NOTES(store->RunStarted(SampleStart(1000)));

  StoreResult<std::vector<RunSummary>> runs = store->ListRuns();
  ASSERT_TRUE(runs);
  std::vector<std::int64_t> ids;
  for (const RunSummary& run : *runs) ids.push_back(run.id);
  std::vector<std::int64_t> expected{1, 2};
  for (std::int64_t id = 8; id <= 27; ++id) expected.push_back(id);
  EXPECT_EQ(ids, expected);  // 3 .. 7 ended first and are gone; 27 is the new run

  EXPECT_FALSE(store->RunRecords(3));
  EXPECT_FALSE(store->RunLogLines(3));
  EXPECT_EQ(store->RunRecords(8)->size(), 1u);
  for (int run : {3, 7, 8, 26}) {
    StoreResult<std::optional<CardSighting>> sighting = store->Sighting(CardUrl(run));
    ASSERT_TRUE(sighting);
    ASSERT_TRUE(*sighting) << run;
    EXPECT_EQ((*sighting)->firstSeen, At(run * 10 + 1));
  }
  EXPECT_EQ(*store->UnrecordedCardUrls({CardUrl(3), CardUrl(99)}),
            std::vector<std::string>{CardUrl(99)});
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

}  // namespace
