// The history's rows from the store's run list: the categories named by the current
// category file (a group header's "0" for the whole catalog, the URL itself where the
// file has no label), newest first, the filter over them, and the columns' texts.
#include <gtest/gtest.h>

#include "app/run_history.h"

namespace {

// Offsets from one fixed moment; the tests depend only on which run started later.
JournalTime At(int seconds) { return JournalTime(std::chrono::seconds(1'700'000'000 + seconds)); }

// Fields not set here keep their defaults, which the columns test relies on for a run without an
// end, losses or changes.
RunSummary StoredRun(std::int64_t id, int started, std::vector<std::string> urls) {
  RunSummary run;
  run.id = id;
  run.startedAt = At(started);
  run.listingUrls = std::move(urls);
  return run;
}

// The bread URL is listed twice and its first label is the one shown. The labels' leading spaces
// are indentation and do not appear in the rows' text.
const std::vector<CategoryEntry> kCategories = {{"Продукты", "0"},
                                                {"  Молочные", "https://site/catalog/dairy"},
                                                {"  Хлеб", "https://site/catalog/bread"},
                                                {"  Хлеб ещё раз", "https://site/catalog/bread"}};

// Runs 2 and 3 started at the same second; the higher id then comes first, giving 3, 2, 1.
TEST(RunHistory, RowsNameTheCategoriesByTheFileAndComeNewestFirst) {
  const std::vector<RunSummary> runs = {
      StoredRun(1, 10, {"https://site/catalog/bread", "https://site/catalog/gone"}),
      StoredRun(2, 30, {"https://site/producers"}),
      StoredRun(3, 30, {"https://site/catalog/dairy"})};
  const std::vector<HistoryRow> rows = HistoryRows(runs, kCategories, "https://site");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, 3);
  EXPECT_EQ(rows[1].id, 2);
  EXPECT_EQ(rows[2].id, 1);
  EXPECT_EQ(CategoriesText(rows[0]), "Молочные");
  EXPECT_EQ(CategoriesText(rows[1]), "Продукты");
  EXPECT_EQ(CategoriesText(rows[2]), "Хлеб, https://site/catalog/gone");
  EXPECT_EQ(CategoriesText(HistoryRows(runs, {}, "https://site")[0]), "https://site/catalog/dairy");

  // A blank filter matches every row. Otherwise part of the categories' text is enough, in either
  // case, Cyrillic included, and a URL shown for want of a label is searched too.
  const struct {
    const char* filter;
    std::vector<bool> matches;  // of rows 0, 1, 2
  } cases[] = {{"", {true, true, true}},     {"  ", {true, true, true}},
               {"ХЛЕБ", {false, false, true}}, {"мол", {true, false, false}},
               {"gone", {false, false, true}}, {"сыр", {false, false, false}}};
  for (const auto& one : cases) {
    for (std::size_t row = 0; row < rows.size(); ++row) {
      EXPECT_EQ(MatchesFilter(rows[row], one.filter), one.matches[row]) << one.filter << " " << row;
    }
  }
}

// One run is filled in step by step and its row rebuilt each time, so values set earlier carry
// over into the later checks.
TEST(RunHistory, ColumnsSayHowTheRunEndedWhatItCollectedLostAndChanged) {
  RunSummary run = StoredRun(1, 0, {});
  run.records = 2;
  HistoryRow row = HistoryRows({run}, {}, "")[0];
  EXPECT_EQ(StateText(row.state), "прервана");
  EXPECT_EQ(CollectedText(row), "2");
  // Empty means the losses were never recorded; a recorded loss of nothing reads "0", as at the
  // end of this test.
  EXPECT_EQ(LostText(row), "");
  EXPECT_EQ(ChangesText(row), "");
  EXPECT_FALSE(row.Continuable()) << "no card list";

  // With a card count known, the collected text turns from "2" into "2 из 5", and the run can be
  // continued even after it was dismissed.
  run.cards = 5;
  run.how = RunEnd::Dismissed;
  run.endedAt = At(9);
  run.lost = LostPages{1, 2};
  run.changes = RunChanges{std::nullopt, At(0), ChangeCounts{3, 0, 1}};
  row = HistoryRows({run}, {}, "")[0];
  EXPECT_EQ(StateText(row.state), "не продолжена");
  EXPECT_TRUE(row.Continuable());
  EXPECT_EQ(CollectedText(row), "2 из 5");
  EXPECT_EQ(LostText(row), "страниц каталога: 1, карточек: 2");
  EXPECT_EQ(ChangesText(row), "новых 3, пропало 0, изменилось 1");
  // Still 2 records of 5 cards, yet no longer continuable: the way the run ended decides, not the
  // count.
  run.how = RunEnd::Done;
  run.lost = LostPages{};
  row = HistoryRows({run}, {}, "")[0];
  EXPECT_FALSE(row.Continuable());
  EXPECT_EQ(LostText(row), "0");
}

}  // namespace
