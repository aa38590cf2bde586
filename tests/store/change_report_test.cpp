// The change report and the field coverage the store finds at a run's end, for a table
// of small catalogs (producers added, removed, edited, a field emptied on every card,
// cards listed twice, a run that did not complete its listing, a card without a record):
// the report the run gets at its end, the counts kept with the run, and the report read
// again from the packed runs agree. Which run is compared with which: the same
// categories in any order, test exports with test exports only, never a run without a
// card list.
#include <gtest/gtest.h>

#include "scraper/results_columns.h"
#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

// A card of a catalog: its number (CardUrl) and its record, none when the run listed the
// card without fetching it.
struct Listed {
  int card = 0;
  std::optional<ProducerRecord> record;
};

Listed Fetched(int card) { return {card, SampleRecord(card)}; }
Listed Unfetched(int card) { return {card, std::nullopt}; }
// The pointer to member lets one helper change any text field; an empty `value` clears it. The
// rest stays as SampleRecord gives it, so a comparison finds this one change.
Listed Edited(int card, std::string ProducerRecord::*field, std::string value) {
  Listed listed = Fetched(card);
  (*listed.record).*field = std::move(value);
  return listed;
}

struct RunSpec {
  std::vector<Listed> cards;
  bool listingComplete = true;
  bool testExport = false;
  std::vector<std::string> categories = {"https://127.0.0.1:1/producers/milk"};
};

// Starts a run of `spec` at `seconds` and reports its card list and records; it is left
// open.
void Fill(ResultsStore& store, const RunSpec& spec, int seconds) {
  EXPECT_NO_NOTES(store.RunStarted({spec.categories, spec.testExport, "https://127.0.0.1:1", At(seconds)}));
  std::vector<std::string> urls;
  for (const Listed& listed : spec.cards) urls.push_back(CardUrl(listed.card));
  EXPECT_NO_NOTES(store.CardListReady(urls, spec.listingComplete));
  // Counts unfetched cards too, since a record is reported by its place in the card list: after
  // one unfetched card the record of the next goes to position 1.
  int position = 0;
  for (const Listed& listed : spec.cards) {
    if (listed.record) {
      store.LogLine(CardLine(listed.card));
      EXPECT_NO_NOTES(store.RecordFetched(position, *listed.record, At(seconds + position)));
    }
    ++position;
  }
}

// Ends the run 100 seconds after its start and returns its id. The list goes from oldest to
// newest, so the run just ended is the last.
std::int64_t EndedRun(ResultsStore& store, const RunSpec& spec, int seconds) {
  Fill(store, spec, seconds);
  EXPECT_NO_NOTES(store.RunEnded(RunEnd::Done, At(seconds + 100)));
  return store.ListRuns()->back().id;
}

ChangeRow NewRow(int card) { return {ChangeKind::New, CardUrl(card), SampleRecord(card).name, "", "", ""}; }
ChangeRow GoneRow(int card) { return {ChangeKind::Gone, CardUrl(card), SampleRecord(card).name, "", "", ""}; }
// `column` is an index from 0 into the headers, the same order as the record's columns; the row
// names the field by its header.
ChangeRow ChangedRow(int card, int column, std::string was, std::string is) {
  return {ChangeKind::Changed, CardUrl(card), SampleRecord(card).name,
          kResultsHeaders[static_cast<std::size_t>(column)], std::move(was), std::move(is)};
}

constexpr int kAddress = 9;
constexpr int kPhone = 10;
constexpr int kEmail = 12;

struct ReportCase {
  const char* name;
  RunSpec earlier;
  RunSpec later;
  std::vector<ChangeRow> rows;
  ChangeCounts counts;
};

// Rows are compared in order: new cards before gone or changed ones, and one card's changed fields
// by column. A card is gone only if both runs completed their listing, hence the two cases with
// `false`. Counts are of cards: two edited fields give two rows but {0, 0, 1}. In the double
// listing, cards 0, 1, 1, 3 against 0, 0, 1, 2, 2 leave one new card, 2, and one gone, 3. A card
// listed without a record is new if the earlier run lacks it; otherwise nothing is reported.
const ReportCase kCases[] = {
    {"ProducersAdded", {{Fetched(0), Fetched(1)}}, {{Fetched(0), Fetched(1), Fetched(2)}},
     {NewRow(2)}, {1, 0, 0}},
    {"ProducersRemoved", {{Fetched(0), Fetched(1), Fetched(2)}}, {{Fetched(0), Fetched(1)}},
     {GoneRow(2)}, {0, 1, 0}},
    {"FieldsEdited",
     {{Fetched(0), Fetched(1)}},
     {{Fetched(0), [] {
         Listed listed = Edited(1, &ProducerRecord::phone, "+7 999");
         listed.record->address = "новый адрес";
         return listed;
       }()}},
     {ChangedRow(1, kAddress, SampleRecord(1).address, "новый адрес"),
      ChangedRow(1, kPhone, SampleRecord(1).phone, "+7 999")},
     {0, 0, 1}},
    {"OneFieldEmptiedOnEveryCard",
     {{Fetched(0), Fetched(1), Fetched(2)}},
     {{Edited(0, &ProducerRecord::email, ""), Edited(1, &ProducerRecord::email, ""),
       Edited(2, &ProducerRecord::email, "")}},
     {ChangedRow(0, kEmail, SampleRecord(0).email, ""),
      ChangedRow(1, kEmail, SampleRecord(1).email, ""),
      ChangedRow(2, kEmail, SampleRecord(2).email, "")},
     {0, 0, 3}},
    {"CardsListedTwiceCountOnce",
     {{Fetched(0), Fetched(1), Fetched(1), Fetched(3)}},
     {{Fetched(0), Fetched(0), Fetched(1), Fetched(2), Fetched(2)}},
     {NewRow(2), GoneRow(3)},
     {1, 1, 0}},
    {"AStoppedRunCallsNobodyGone",
     {{Fetched(0), Fetched(1), Fetched(2)}},
     {{Edited(0, &ProducerRecord::phone, "+7 5"), Fetched(3)}, false},
     {NewRow(3), ChangedRow(0, kPhone, SampleRecord(0).phone, "+7 5")},
     {1, 0, 1}},
    {"AnEarlierRunThatDidNotCompleteItsListingLosesNobody",
     {{Fetched(0), Fetched(1)}, false}, {{Fetched(1)}}, {}, {0, 0, 0}},
    {"ACardWithoutARecordIsNewOrNothing",
     {{Fetched(0), Fetched(1)}},
     {{Unfetched(0), Fetched(1), Unfetched(7)}},
     {{ChangeKind::New, CardUrl(7), "", "", "", ""}},
     {1, 0, 0}},
    {"TheSameCatalog", {{Fetched(0), Fetched(1)}}, {{Fetched(1), Fetched(0)}}, {}, {0, 0, 0}},
};

class ChangeReportTest : public ::testing::TestWithParam<ReportCase> {
 protected:
  TempFolder folder_;
};

// The comparison is asked for while the later run is still open. Then the run is ended, and the
// counts kept with it and a report built anew from both stored runs are checked against the same
// expectation.
TEST_P(ChangeReportTest, TheRunsEndTheStoredCountsAndTheStoredRunsAgree) {
  const ReportCase& c = GetParam();
  auto store = OpenStore(folder_.path() / "runs.sqlite");
  const std::int64_t earlier = EndedRun(*store, c.earlier, 0);
  Fill(*store, c.later, 1000);
  const RunComparison comparison = store->CompareWithPreviousRun();
  EXPECT_NO_NOTES(comparison.notes);
  ASSERT_TRUE(comparison.previous);
  EXPECT_EQ(comparison.previous->id, earlier);
  EXPECT_EQ(comparison.previous->startedAt, At(0));
  EXPECT_EQ(comparison.previous->report.rows, c.rows);
  EXPECT_EQ(comparison.previous->report.counts, c.counts);
  // Ended as Stopped even where the listing was complete: whether cards can be gone depends on the
  // listing, not on how the run ended.
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Stopped, At(2000)));

  const RunSummary later = store->ListRuns()->back();
  ASSERT_TRUE(later.changes);
  EXPECT_EQ(later.changes->comparedRun, earlier);
  EXPECT_EQ(later.changes->comparedStartedAt, At(0));
  EXPECT_EQ(later.changes->counts, c.counts);
  const StoreResult<ChangeReport> again = store->CompareRuns(earlier, later.id);
  ASSERT_TRUE(again) << again.reason();
  EXPECT_EQ(*again, comparison.previous->report);
}

INSTANTIATE_TEST_SUITE_P(Catalogs, ChangeReportTest, ::testing::ValuesIn(kCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Card 5 has a record only from a run of another category, which isn't the one compared with. That
// run still supplies the name, while the compared run, which listed card 0 alone, makes card 5
// new.
TEST(ChangeReport, ANewCardWithoutARecordIsNamedAsItsLastStoredRecord) {
  TempFolder folder;
  auto store = OpenStore(folder.path() / "runs.sqlite");
  RunSpec elsewhere{{Fetched(5)}};
  elsewhere.categories = {"https://127.0.0.1:1/producers/bread"};
  EndedRun(*store, elsewhere, 0);
  EndedRun(*store, {{Fetched(0)}}, 100);
  Fill(*store, {{Fetched(0), Unfetched(5)}}, 200);
  const RunComparison comparison = store->CompareWithPreviousRun();
  ASSERT_TRUE(comparison.previous);
  EXPECT_EQ(comparison.previous->report.rows, std::vector<ChangeRow>{NewRow(5)});
}

TEST(ChangeReport, OnlyARunOfTheSameCategoriesAndKindWithACardListIsCompared) {
  TempFolder folder;
  auto store = OpenStore(folder.path() / "runs.sqlite");
  const std::string milk = "https://127.0.0.1:1/producers/milk";
  const std::string bread = "https://127.0.0.1:1/producers/bread";
  RunSpec full{{Fetched(0)}};
  RunSpec test = full;
  test.testExport = true;
  RunSpec both = full;
  both.categories = {milk, bread};
  RunSpec bothTheOtherWay = full;
  // The order differs and one category stands twice; run 4 must still match run 3.
  bothTheOtherWay.categories = {bread, milk, bread};
  const std::int64_t fullRun = EndedRun(*store, full, 0);           // 1
  const std::int64_t testRun = EndedRun(*store, test, 200);         // 2
  const std::int64_t bothRun = EndedRun(*store, both, 400);         // 3
  const std::int64_t otherWay = EndedRun(*store, bothTheOtherWay, 600);  // 4
  EXPECT_NO_NOTES(store->RunStarted({{milk}, true, "https://127.0.0.1:1", At(800)}));
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Stopped, At(801)));  // 5: no card list
  const std::int64_t fullAgain = EndedRun(*store, full, 1000);      // 6
  Fill(*store, test, 1200);                                          // 7, open
  const std::int64_t open = store->ListRuns()->back().id;

  // A run without a card list can itself be compared, so 5 finds 2, but it is passed over as the
  // earlier one: the open test run 7 finds 2, not the nearer 5. Run 6 goes back past four runs of
  // other categories or kind to 1.
  const std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> expected = {
      {fullRun, std::nullopt}, {testRun, std::nullopt}, {bothRun, std::nullopt},
      {otherWay, bothRun}, {5, testRun}, {fullAgain, fullRun}, {open, testRun}};  // never 5
  for (const auto& [run, previous] : expected) {
    // The answer has two layers: a failed result means the run is unknown, an empty optional in a
    // good one means there is nothing to compare with.
    const StoreResult<std::optional<std::int64_t>> found = store->PreviousComparableRun(run);
    ASSERT_TRUE(found) << run;
    EXPECT_EQ(*found, previous) << run;
  }
  EXPECT_EQ(store->CompareWithPreviousRun().previous->id, testRun);
  EXPECT_FALSE(store->PreviousComparableRun(99));
  EXPECT_FALSE(store->CompareRuns(1, 99));
}

// The counts come from ending a run, also when it is ended by dismissing it after an interruption;
// CompareWithPreviousRun isn't called here.
TEST(ChangeReport, EveryEndedRunKeepsItsCountsWithoutTheRunAskingForThem) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "runs.sqlite";
  {
    auto store = OpenStore(file);
    EndedRun(*store, {{Fetched(0), Fetched(1)}}, 0);
    EndedRun(*store, {{Fetched(1), Fetched(2)}}, 200);  // never asks
    Fill(*store, {{Fetched(1), Fetched(3)}, false}, 400);
  }  // left interrupted, then dismissed
  auto store = OpenStore(file);
  const std::int64_t id = store->ClaimInterruptedRun()->id;
  EXPECT_NO_NOTES(store->DismissInterruptedRun(id, At(500)));
  const std::vector<RunSummary> runs = *store->ListRuns();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_FALSE(runs[0].changes);
  ASSERT_TRUE(runs[1].changes);
  // Cards 1 and 2 after 0 and 1: card 2 is new and card 0 gone.
  EXPECT_EQ(runs[1].changes->counts, (ChangeCounts{1, 1, 0}));
  ASSERT_TRUE(runs[2].changes);
  EXPECT_EQ(runs[2].changes->comparedRun, runs[1].id);
  // Cards 1 and 3 after 1 and 2, with an incomplete listing: 3 is new, and 2 isn't called gone.
  EXPECT_EQ(runs[2].changes->counts, (ChangeCounts{1, 0, 0}));
}

// Coverage counts records, not distinct cards, unlike the change counts. The expected numbers rely
// on SampleRecord filling every column.
TEST(FieldCoverage, CountsTheFilledFieldsOfEachRecordOfTheRunAndOfTheRunBefore) {
  TempFolder folder;
  auto store = OpenStore(folder.path() / "runs.sqlite");
  Listed noPhone = Edited(1, &ProducerRecord::phone, "");
  noPhone.record->email = "";
  const std::int64_t first =
      EndedRun(*store, {{Fetched(0), noPhone, Edited(2, &ProducerRecord::email, ""), Unfetched(3)}}, 0);
  // Three of the four listed cards have a record. One lacks phone and email, another the email:
  // phone 3 - 1 = 2, email 3 - 2 = 1.
  FieldCoverage firstCoverage;
  firstCoverage.cards = 3;
  firstCoverage.filled.fill(3);
  firstCoverage.filled[kPhone] = 2;
  firstCoverage.filled[kEmail] = 1;

  Fill(*store, {{Fetched(0), Fetched(0)}}, 200);  // a card listed and fetched twice counts twice
  const std::int64_t second = store->ListRuns()->back().id;
  FieldCoverage secondCoverage;
  secondCoverage.cards = 2;
  secondCoverage.filled.fill(2);
  // The run is still open here: its coverage can be read before its end and must be the same after
  // it.
  const StoreResult<RunCoverage> live = store->Coverage(second);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->coverage, secondCoverage);

  const RunComparison comparison = store->CompareWithPreviousRun();
  EXPECT_EQ(comparison.coverage, secondCoverage);
  ASSERT_TRUE(comparison.previous);
  EXPECT_EQ(comparison.previous->coverage, firstCoverage);
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(300)));

  // Once the run has ended, its coverage comes with the id and coverage of the run it was compared
  // with; the first run has no such run.
  const StoreResult<RunCoverage> kept = store->Coverage(second);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->coverage, secondCoverage);
  EXPECT_EQ(kept->previousRun, first);
  EXPECT_EQ(kept->previousCoverage, firstCoverage);
  EXPECT_EQ(store->Coverage(first)->previousRun, std::nullopt);
  EXPECT_FALSE(store->Coverage(99));
}

}  // namespace
