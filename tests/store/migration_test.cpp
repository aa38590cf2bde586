// A store written by the first version of the program, opened by this one: its runs stay
// readable and resumable, and the card sightings are built from its ended runs.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

JournalTime Millis(std::int64_t ms) { return JournalTime(std::chrono::milliseconds(ms)); }

class MigrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string sql = FileBytes(std::filesystem::path(STORE_TEST_DATA) / "version1.sql");
    ASSERT_FALSE(sql.empty());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int code = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(code, SQLITE_OK) << error;
    sqlite3_free(error);
    sqlite3_close(db);
  }
  std::filesystem::path File() const { return folder_.path() / "runs.sqlite"; }

  TempFolder folder_;
};

TEST_F(MigrationTest, KeepsTheRunsAndTheirRecords) {
  auto store = OpenStore(File());
  ASSERT_TRUE(store);
  StoreResult<std::vector<RunSummary>> runs = store->ListRuns();
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 3u);
  EXPECT_EQ((*runs)[0].how, RunEnd::Done);
  EXPECT_EQ((*runs)[0].endedAt, Millis(1700000600000));
  EXPECT_EQ((*runs)[1].how, RunEnd::Stopped);
  EXPECT_FALSE((*runs)[2].how);
  EXPECT_EQ((*runs)[2].records, 1);
  EXPECT_EQ((*runs)[2].cards, 3);

  StoreResult<std::vector<ProducerRecord>> records = store->RunRecords(1);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->size(), 2u);
  EXPECT_EQ((*records)[1].name, "Б");
  EXPECT_EQ((*records)[1].cardUrl, "https://127.0.0.1:1/producer/b");
}

TEST_F(MigrationTest, OffersTheInterruptedRunAndContinuesIt) {
  auto store = OpenStore(File());
  std::optional<InterruptedRun> run = store->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  EXPECT_EQ(run->id, 3);
  EXPECT_TRUE(run->start.testExport);
  EXPECT_EQ(run->start.listingUrls.size(), 2u);
  ASSERT_EQ(run->records.size(), 1u);
  EXPECT_EQ(run->records[0].position, 1);
  EXPECT_EQ(run->records[0].fetchedAt, Millis(1700002100000));
  EXPECT_EQ(run->logLines.size(), 2u);
  EXPECT_EQ(run->start.outputFile, "");  // named by no run of that version

  EXPECT_NO_NOTES(store->RunContinued(run->id));
  store->LogLine("Продолжаем прерванную выгрузку");
  EXPECT_NO_NOTES(store->RecordFetched(0, SampleRecord(0), At(1)));
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(2)));
  EXPECT_EQ(store->RunLogLines(3)->size(), 3u);
  EXPECT_EQ(store->RunRecords(3)->size(), 2u);
}

TEST_F(MigrationTest, BuildsTheSightingsFromTheEndedRunsOnly) {
  auto store = OpenStore(File());
  const auto sighting = [&](const char* card) {
    return *store->Sighting(std::string("https://127.0.0.1:1/producer/") + card);
  };
  ASSERT_TRUE(sighting("a"));
  EXPECT_EQ(sighting("a")->firstSeen, Millis(1700000100000));
  ASSERT_TRUE(sighting("b"));
  EXPECT_EQ(sighting("b")->firstSeen, Millis(1700000200000));
  EXPECT_EQ(sighting("b")->lastSeen, Millis(1700001100000));
  EXPECT_FALSE(sighting("c"));  // listed, never recorded
  EXPECT_FALSE(sighting("d"));  // recorded by the interrupted run only

  const std::vector<std::string> asked{"https://127.0.0.1:1/producer/d",
                                       "https://127.0.0.1:1/producer/a",
                                       "https://127.0.0.1:1/producer/x"};
  EXPECT_EQ(*store->UnrecordedCardUrls(asked),
            (std::vector<std::string>{asked[0], asked[2]}));
}

TEST_F(MigrationTest, IsWrittenOnceAndThenOpensAsTheCurrentVersion) {
  { ASSERT_TRUE(OpenStore(File())); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* version = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(version, 0), 3);
  sqlite3_finalize(version);
  sqlite3_close(db);
  auto store = OpenStore(File());
  ASSERT_TRUE(store);
  EXPECT_TRUE(*store->Sighting("https://127.0.0.1:1/producer/a"));
}

}  // namespace
