// Stores written by earlier versions of the program (dumps in tests/store/data), opened by
// this one. The first version's: its runs stay readable and resumable, and the card
// sightings are built from its ended runs. The second version's: every run, record, log
// line and date reads back as the file held it, each distinct content is stored once,
// the ended runs are packed and get their change counts, and the interrupted run goes on.
// The third version's: every run, record, line, date and finding is kept, each run skips
// nothing known, and its interrupted run goes on.
#include <gtest/gtest.h>

#include <map>

#include "store/store_schema.h"
#include "tests/store/raw_database.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

JournalTime Millis(std::int64_t ms) { return JournalTime(std::chrono::milliseconds(ms)); }
JournalTime Millis(const std::string& ms) { return Millis(std::stoll(ms)); }

// A store file made from the dump `Dump()`.
class DumpedStoreTest : public ::testing::Test {
 protected:
  virtual const char* Dump() const = 0;
  void SetUp() override {
    const std::string sql = FileBytes(std::filesystem::path(STORE_TEST_DATA) / Dump());
    ASSERT_FALSE(sql.empty());
    RawDatabase(File()).Execute(sql);
  }
  std::filesystem::path File() const { return folder_.path() / "runs.sqlite"; }

  TempFolder folder_;
};

class MigrationTest : public DumpedStoreTest {
  const char* Dump() const override { return "version1.sql"; }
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
  // No end is stored for the third run, which makes it the interrupted one.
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
  // Two ended runs recorded card b, so its sighting spans both, from 1700000200000 to
  // 1700001100000.
  EXPECT_EQ(sighting("b")->lastSeen, Millis(1700001100000));
  EXPECT_FALSE(sighting("c"));  // listed, never recorded
  EXPECT_FALSE(sighting("d"));  // recorded by the interrupted run only

  // One card recorded by the interrupted run alone, one by an ended run and one unknown. The first
  // and last come back, in the order asked.
  const std::vector<std::string> asked{"https://127.0.0.1:1/producer/d",
                                       "https://127.0.0.1:1/producer/a",
                                       "https://127.0.0.1:1/producer/x"};
  EXPECT_EQ(*store->UnrecordedCardUrls(asked),
            (std::vector<std::string>{asked[0], asked[2]}));
}

TEST_F(MigrationTest, IsWrittenOnceAndThenOpensAsTheCurrentVersion) {
  { ASSERT_TRUE(OpenStore(File())); }
  EXPECT_EQ(RawDatabase(File()).Number("PRAGMA user_version"), kStoreSchemaVersion);
  auto store = OpenStore(File());
  ASSERT_TRUE(store);
  EXPECT_TRUE(*store->Sighting("https://127.0.0.1:1/producer/a"));
}

class MigrationFromVersion2Test : public DumpedStoreTest {
  const char* Dump() const override { return "version2.sql"; }
};

// The run list against the runs as plain SQL read them before the migration
// ("SELECT id, started_at, ended_at, outcome, card_count FROM runs ORDER BY id").
void ExpectListedAsStored(const std::vector<RunSummary>& listed,
                          const std::vector<std::vector<std::string>>& runs) {
  ASSERT_EQ(listed.size(), runs.size());
  const std::map<std::string, std::optional<RunEnd>> ends = {
      {"done", RunEnd::Done}, {"stopped", RunEnd::Stopped}, {"failed", RunEnd::Failed},
      {"dismissed", RunEnd::Dismissed}, {"NULL", std::nullopt}};
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(runs[i][0]);
    EXPECT_EQ(listed[i].id, std::stoll(runs[i][0]));
    EXPECT_EQ(listed[i].startedAt, Millis(runs[i][1]));
    EXPECT_EQ(listed[i].endedAt,
              runs[i][2] == "NULL" ? std::nullopt : std::optional(Millis(runs[i][2])));
    EXPECT_EQ(listed[i].how, ends.at(runs[i][3]));
    EXPECT_EQ(listed[i].cards,
              runs[i][4] == "NULL" ? std::nullopt : std::optional(std::stoi(runs[i][4])));
  }
}

std::vector<std::string> Fields(const ProducerRecord& record) {
  std::vector<std::string> fields;
  for (const std::string* field : record.Columns()) fields.push_back(*field);
  return fields;
}

TEST_F(MigrationFromVersion2Test, KeepsEveryRunRecordLineAndDate) {
  std::vector<std::vector<std::string>> runs, sightings, interruptedRecords, interruptedCards;
  std::map<std::int64_t, std::vector<std::vector<std::string>>> records;
  std::map<std::int64_t, std::vector<std::string>> lines;
  {  // What the file holds, read with plain SQL before this program opens it.
    RawDatabase before(File());
    runs = before.Rows("SELECT id, started_at, ended_at, outcome, card_count FROM runs ORDER BY id");
    for (std::vector<std::string>& row :
         before.Rows("SELECT run_id, section, subsection, subsection2, region, city, name, "
                     "description, legal_entity, inn, address, phone, whatsapp, email, website, "
                     "card_url FROM records ORDER BY run_id, position")) {
      const std::int64_t run = std::stoll(row[0]);
      records[run].emplace_back(row.begin() + 1, row.end());
    }
    for (const std::vector<std::string>& row :
         before.Rows("SELECT run_id, line FROM log_lines ORDER BY run_id, seq"))
      lines[std::stoll(row[0])].push_back(row[1]);
    sightings = before.Rows("SELECT url, first_seen, last_seen FROM card_sightings");
    interruptedRecords =
        before.Rows("SELECT position, fetched_at FROM records WHERE run_id = 5 ORDER BY position");
    interruptedCards = before.Rows("SELECT url FROM card_urls WHERE run_id = 5 ORDER BY position");
  }
  ASSERT_EQ(runs.size(), 6u);
  ASSERT_EQ(sightings.size(), 4u);

  auto store = OpenStore(File());
  ASSERT_TRUE(store);
  const std::vector<RunSummary> listed = *store->ListRuns();
  ExpectListedAsStored(listed, runs);
  ASSERT_EQ(listed.size(), runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::int64_t id = std::stoll(runs[i][0]);
    SCOPED_TRACE(id);
    EXPECT_EQ(listed[i].records, static_cast<int>(records[id].size()));
    std::vector<std::vector<std::string>> read;
    const StoreResult<std::vector<ProducerRecord>> stored = store->RunRecords(id);
    ASSERT_TRUE(stored);
    for (const ProducerRecord& record : *stored) read.push_back(Fields(record));
    EXPECT_EQ(read, records[id]);
    EXPECT_EQ(*store->RunLogLines(id), lines[id]);
  }
  for (const std::vector<std::string>& seen : sightings) {
    SCOPED_TRACE(seen[0]);
    const std::optional<CardSighting> sighting = *store->Sighting(seen[0]);
    ASSERT_TRUE(sighting);
    EXPECT_EQ(sighting->firstSeen, Millis(seen[1]));
    EXPECT_EQ(sighting->lastSeen, Millis(seen[2]));
  }
  for (const char* unseen : {"c", "f"}) {  // listed only, or recorded by an interrupted run
    EXPECT_FALSE(*store->Sighting(std::string("https://127.0.0.1:1/producer/") + unseen));
  }

  // The interrupted run with a card list, as the question offers it: another instance
  // holds the later one.
  auto other = OpenStore(File());
  ASSERT_EQ(other->ClaimInterruptedRun()->id, 6);
  const std::optional<InterruptedRun> run = store->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  ASSERT_EQ(run->id, 5);
  std::vector<std::string> cards;
  for (const auto& row : interruptedCards) cards.push_back(row[0]);
  EXPECT_EQ(run->cardUrls, cards);
  ASSERT_EQ(run->records.size(), interruptedRecords.size());
  for (std::size_t i = 0; i < run->records.size(); ++i) {
    EXPECT_EQ(run->records[i].position, std::stoi(interruptedRecords[i][0]));
    EXPECT_EQ(run->records[i].fetchedAt, Millis(interruptedRecords[i][1]));
  }
  EXPECT_EQ(run->logLines, lines[5]);
}

TEST_F(MigrationFromVersion2Test, StoresEachContentOnceAndPacksTheEndedRuns) {
  { ASSERT_TRUE(OpenStore(File())); }
  RawDatabase after(File());
  EXPECT_EQ(after.Number("PRAGMA user_version"), kStoreSchemaVersion);
  // Cards a to f; a, d, e and f have one content each, b two.
  EXPECT_EQ(after.Number("SELECT count(*) FROM cards"), 6);
  EXPECT_EQ(after.Number("SELECT count(*) FROM versions"), 6);
  EXPECT_EQ(after.Rows("SELECT run_id FROM run_packs ORDER BY run_id"),
            (std::vector<std::vector<std::string>>{{"1"}, {"2"}, {"3"}, {"4"}}));
  EXPECT_EQ(after.Rows("SELECT DISTINCT run_id FROM log_lines ORDER BY run_id"),
            (std::vector<std::vector<std::string>>{{"5"}, {"6"}}));
  EXPECT_EQ(after.Number("SELECT count(*) FROM sqlite_schema WHERE name IN "
                         "('records', 'card_urls', 'card_sightings')"),
            0);
}

TEST_F(MigrationFromVersion2Test, TheEndedRunsGetTheirChangeCounts) {
  auto store = OpenStore(File());
  const std::vector<RunSummary> runs = *store->ListRuns();
  // 2 against 1 (the same categories in another order): d is new, b changed; nobody is
  // gone, as no earlier run says it completed its listing. 4 against 2: e is new; a has
  // no record in 4. 1 had nothing before it, 3 (a failed test export) no card list.
  ASSERT_TRUE(runs[1].changes);
  EXPECT_EQ(runs[1].changes->comparedRun, 1);
  EXPECT_EQ(runs[1].changes->comparedStartedAt, runs[0].startedAt);
  EXPECT_EQ(runs[1].changes->counts, (ChangeCounts{1, 0, 1}));
  ASSERT_TRUE(runs[3].changes);
  EXPECT_EQ(runs[3].changes->comparedRun, 2);
  EXPECT_EQ(runs[3].changes->counts, (ChangeCounts{1, 0, 0}));
  for (std::size_t i : {0u, 2u, 4u, 5u}) EXPECT_FALSE(runs[i].changes) << i;

  const std::string url = "https://127.0.0.1:1/producer/";
  const ChangeReport report = *store->CompareRuns(1, 2);
  EXPECT_EQ(report.rows,
            (std::vector<ChangeRow>{
                {ChangeKind::New, url + "d", "ООО «d»", "", "", ""},
                {ChangeKind::Changed, url + "b", "ООО «b»", "ИНН", "0771", "00123"},
                {ChangeKind::Changed, url + "b", "ООО «b»", "Телефон", "+7 2", "+7 22"}}));
}

TEST_F(MigrationFromVersion2Test, TheInterruptedRunGoesOnAndReusesTheStoredContent) {
  auto store = OpenStore(File());
  ASSERT_EQ(store->ClaimInterruptedRun()->id, 6);
  EXPECT_NO_NOTES(store->DismissInterruptedRun(6, At(700)));
  ASSERT_EQ(store->ClaimInterruptedRun()->id, 5);
  EXPECT_NO_NOTES(store->RunContinued(5));
  const std::vector<ProducerRecord> earlier = *store->RunRecords(1);
  store->LogLine("a again");
  EXPECT_NO_NOTES(store->RecordFetched(0, earlier[0], At(800)));  // card a, as run 1 saw it
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(801)));

  const std::vector<ProducerRecord> records = *store->RunRecords(5);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], earlier[0]);
  EXPECT_EQ(records[2].cardUrl, "https://127.0.0.1:1/producer/f");
  EXPECT_EQ(store->RunLogLines(5)->back(), "a again");
  const std::optional<CardSighting> f = *store->Sighting("https://127.0.0.1:1/producer/f");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->firstSeen, Millis(1700000511000));
  EXPECT_EQ(store->Sighting("https://127.0.0.1:1/producer/a")->value().lastSeen, At(800));
  store.reset();
  EXPECT_EQ(RawDatabase(File()).Number("SELECT count(*) FROM versions"), 6);
}

// The third version's file with ended runs' findings and an interrupted run (see the dump).
class MigrationFromVersion3FindingsTest : public DumpedStoreTest {
  const char* Dump() const override { return "version3-findings.sql"; }
};

// The dump's runs as its maker filled them (see its header), with the test samples.
std::string Logged(const std::string& text) { return "14.11.2023 22:13:20: " + text; }

ProducerRecord WithPhone(ProducerRecord record, std::string phone) {
  record.phone = std::move(phone);
  return record;
}

TEST_F(MigrationFromVersion3FindingsTest, KeepsEveryRunRecordLineDateAndFinding) {
  std::vector<std::vector<std::string>> runs, cards, findings, interruptedLines;
  {  // What the file holds, read with plain SQL before this program opens it.
    RawDatabase before(File());
    runs = before.Rows("SELECT id, started_at, ended_at, outcome, card_count FROM runs ORDER BY id");
    cards = before.Rows("SELECT url, first_seen, last_seen FROM cards ORDER BY id");
    findings = before.Rows("SELECT * FROM run_findings ORDER BY run_id");
    interruptedLines = before.Rows("SELECT line FROM log_lines WHERE run_id = 4 ORDER BY seq");
  }
  ASSERT_EQ(runs.size(), 5u);
  ASSERT_EQ(cards.size(), 5u);

  auto store = OpenStore(File());
  ASSERT_TRUE(store);
  const std::vector<RunSummary> listed = *store->ListRuns();
  ExpectListedAsStored(listed, runs);
  ASSERT_EQ(listed.size(), 5u);

  const ProducerRecord changed = WithPhone(SampleRecord(1), "+7 000 11");
  EXPECT_EQ(*store->RunRecords(1), (std::vector{SampleRecord(0), SampleRecord(1), SampleRecord(1)}));
  EXPECT_EQ(*store->RunRecords(2), (std::vector{changed, SampleRecord(3), SampleRecord(0)}));
  EXPECT_EQ(*store->RunLogLines(1),
            (std::vector{Logged("Подключаемся к сайту..."), Logged(CardUrl(0) + ": успешно"),
                         Logged(CardUrl(1) + ": успешно"),
                         Logged(CardUrl(2) + ": ERROR_404 Not Found"),
                         Logged(CardUrl(1) + ": успешно"), Logged("Сбор данных завершен")}));
  EXPECT_EQ(*store->RunLogLines(3), (std::vector{Logged("Подключаемся к сайту...")}));
  for (const std::vector<std::string>& card : cards) {
    SCOPED_TRACE(card[0]);
    const std::optional<CardSighting> sighting = *store->Sighting(card[0]);
    ASSERT_EQ(sighting.has_value(), card[1] != "NULL");
    if (!sighting) continue;
    EXPECT_EQ(sighting->firstSeen, Millis(card[1]));
    EXPECT_EQ(sighting->lastSeen, Millis(card[2]));
  }

  // The findings the ended runs kept, and the report they were counted from.
  ASSERT_TRUE(listed[1].changes);
  EXPECT_EQ(listed[1].changes->comparedRun, 1);
  EXPECT_EQ(listed[1].changes->counts, (ChangeCounts{1, 1, 1}));
  EXPECT_FALSE(listed[0].changes);
  EXPECT_EQ(store->Coverage(2)->coverage.cards, 3);
  EXPECT_EQ(store->CompareRuns(1, 2)->rows,
            (std::vector<ChangeRow>{
                {ChangeKind::New, CardUrl(3), SampleRecord(3).name, "", "", ""},
                {ChangeKind::Gone, CardUrl(2), "", "", "", ""},
                {ChangeKind::Changed, CardUrl(1), changed.name, "Телефон", SampleRecord(1).phone,
                 changed.phone}}));
  store.reset();
  EXPECT_EQ(RawDatabase(File()).Rows("SELECT * FROM run_findings ORDER BY run_id"), findings);

  // The interrupted run with a card list, as the question offers it: another instance
  // holds the later one. It was started before runs kept their choice: it skips nothing.
  store = OpenStore(File());
  auto other = OpenStore(File());
  ASSERT_EQ(other->ClaimInterruptedRun()->id, 5);
  const std::optional<InterruptedRun> run = store->ClaimInterruptedRun();
  ASSERT_TRUE(run);
  ASSERT_EQ(run->id, 4);
  EXPECT_FALSE(run->start.skipKnown);
  EXPECT_EQ(run->cardUrls, (std::vector{CardUrl(0), CardUrl(4), CardUrl(1)}));
  ASSERT_EQ(run->records.size(), 2u);
  EXPECT_EQ(run->records[1].record, SampleRecord(4));
  EXPECT_EQ(run->records[1].fetchedAt, At(311));
  std::vector<std::string> lines;
  for (const auto& row : interruptedLines) lines.push_back(row[0]);
  EXPECT_EQ(run->logLines, lines);

  EXPECT_NO_NOTES(store->RunContinued(4));
  const RunJournal::Known known = store->KnownCards(*run->cardUrls);
  EXPECT_NO_NOTES(known.notes);
  EXPECT_EQ(known.known, (std::vector{true, false, true}));  // 4 only this run's own
  EXPECT_NO_NOTES(store->RecordFetched(2, SampleRecord(1), At(500)));
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(501)));
  EXPECT_EQ(store->RunRecords(4)->size(), 3u);
  EXPECT_EQ(store->Sighting(CardUrl(4))->value().firstSeen, At(311));
}

}  // namespace

// The third version's file: 21 runs, the first of which retention let go (see the dump).
class MigrationFromVersion3Test : public DumpedStoreTest {
  const char* Dump() const override { return "version3.sql"; }

 protected:
  static std::string Card(int number) { return "https://127.0.0.1:1/producer/" + std::to_string(number); }
};

TEST_F(MigrationFromVersion3Test, KeepsTheRunsAndKnowsNoPagesLostBeforeIt) {
  std::vector<std::vector<std::string>> runs;
  { runs = RawDatabase(File()).Rows("SELECT id, ended_at, outcome FROM runs ORDER BY id"); }
  auto store = OpenStore(File());
  ASSERT_TRUE(store);
  const std::vector<RunSummary> listed = *store->ListRuns();
  ASSERT_EQ(listed.size(), runs.size());
  ASSERT_EQ(listed.size(), 20u);
  for (std::size_t i = 0; i < listed.size(); ++i) {
    SCOPED_TRACE(listed[i].id);
    EXPECT_EQ(std::to_string(listed[i].id), runs[i][0]);
    EXPECT_FALSE(listed[i].lost);
    EXPECT_FALSE(listed[i].testExport);
    EXPECT_EQ(listed[i].listingUrls.size(), 2u);
    EXPECT_EQ(listed[i].records, listed[i].id == 5 ? 2 : 1);
  }
  EXPECT_EQ(RawDatabase(File()).Number("PRAGMA user_version"), kStoreSchemaVersion);

  // The interrupted run goes on and ends with what it lost.
  ASSERT_EQ(store->ClaimInterruptedRun()->id, 21);
  EXPECT_NO_NOTES(store->RunContinued(21));
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(3000), {1, 2}));
  EXPECT_EQ(store->ListRuns()->back().lost, (LostPages{1, 2}));
}

// Card 1 was recorded by the deleted run alone, card 2 by it and run 5, card 3 by it and
// every kept run: what the deleted run saw outlives the kept runs being forgotten.
TEST_F(MigrationFromVersion3Test, TheSightingsOfTheDeletedRunOutliveTheKeptOnes) {
  auto store = OpenStore(File());
  const auto seen = [&](int card) { return *store->Sighting(Card(card)); };
  ASSERT_TRUE(seen(1));
  EXPECT_EQ(seen(1)->lastSeen, Millis(1700000110000));
  EXPECT_EQ(seen(2)->lastSeen, Millis(1700000510000));

  ASSERT_TRUE(store->ForgetRun(5));
  ASSERT_TRUE(seen(2));
  EXPECT_EQ(seen(2)->firstSeen, Millis(1700000111000));
  EXPECT_EQ(seen(2)->lastSeen, Millis(1700000111000));
  EXPECT_EQ(seen(1)->firstSeen, Millis(1700000110000));
  const std::vector<RunSummary> kept = *store->ListRuns();
  for (const RunSummary& run : kept) ASSERT_TRUE(store->ForgetRun(run.id)) << run.id;
  ASSERT_TRUE(seen(3));
  EXPECT_EQ(seen(3)->firstSeen, Millis(1700000112000));
  EXPECT_EQ(seen(3)->lastSeen, Millis(1700000112000));
}
