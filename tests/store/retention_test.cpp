// The store keeps the last 20 ended runs (by end) when a run starts, every interrupted
// run, and the sightings of every card an ended run recorded, deleted runs' too; the
// versions and cards no kept run refers to go with the runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/store/raw_database.h"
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
  {  // An interrupted run that saw card 0 otherwise and listed card 3.
    auto other = OpenStore(file);
    EXPECT_NO_NOTES(other->RunStarted(SampleStart(10)));
    EXPECT_NO_NOTES(other->CardListReady({CardUrl(0), CardUrl(3)}));
    EXPECT_NO_NOTES(other->RecordFetched(0, withPhone("interrupted"), At(11)));
  }
  for (int run = 0; run < kKeptEndedRuns; ++run) {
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
  EXPECT_EQ((*store->Sighting(CardUrl(0)))->lastSeen, At(101 + (kKeptEndedRuns - 1) * 10));
  EXPECT_EQ(store->RunRecords(2)->at(0).phone, "interrupted");
  EXPECT_EQ(store->RunRecords(3)->at(0).phone, "later");
}

}  // namespace
