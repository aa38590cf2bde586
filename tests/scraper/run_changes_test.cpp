// Runs over a catalog that changes between them, against the local HTTPS catalog server
// with client-certificate checking, the real results store and the real .xlsx workbook,
// read back with openpyxl: the «Изменения» sheet and the closing lines of the second run,
// the field whose coverage fell, cards that all parse empty, a run that skips the cards
// known (and its continuation) fetching none of them by the server's request log, and
// runs whose listing is incomplete or stopped calling nobody gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>

#include "base/log_timestamp.h"
#include "scraper/card_parser.h"
#include "scraper/scraper.h"
#include "scraper/xlsx_results_workbook.h"
#include "store/results_store.h"
#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/scraper/workbook_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certs.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr char kFinishLine[] = "Сбор данных завершен";
constexpr char kOpensFile[] = "Открываем файл с результатами";

// A producer with every field filled.
ProducerCard FullProducer(int category, const std::string& tag) {
  const std::string slug = "maker-" + std::to_string(category) + "-" + tag;
  return {slug,
          {"Каталог", "Регион " + tag, "Город " + tag, "Раздел " + std::to_string(category),
           "Подраздел " + tag, "Вид " + tag},
          "Производитель " + tag,
          "Описание " + tag,
          "ООО «" + tag + "»",
          "77" + std::to_string(category) + tag,
          "ул. Заводская, " + tag,
          "+7 495 " + tag,
          "+7 900 " + tag,
          slug + "@example.test",
          "https://" + slug + ".example"};
}

// Categories c0 and c1 of `perCategory` full producers each, five to a listing page.
Catalog FullCatalog(int perCategory) {
  Catalog catalog;
  catalog.pageSize = 5;
  for (int c = 0; c < 2; ++c) {
    CatalogCategory category{"Категория " + std::to_string(c), "/catalog/c" + std::to_string(c), {}};
    for (int i = 0; i < perCategory; ++i) category.producers.push_back(FullProducer(c, std::to_string(i)));
    catalog.categories.push_back(category);
  }
  return catalog;
}

// The producer `slug` of a catalog, const or not.
template <class AnyCatalog>
auto& Find(AnyCatalog& catalog, const std::string& slug) {
  for (auto& category : catalog.categories)
    for (auto& card : category.producers)
      if (card.slug == slug) return card;
  throw std::runtime_error("no producer " + slug);
}

void Remove(Catalog& catalog, const std::string& slug) {
  for (CatalogCategory& category : catalog.categories)
    std::erase_if(category.producers, [&](const ProducerCard& card) { return card.slug == slug; });
}

// A line's text after its time stamp and ": ".
std::string Text(const std::string& line) { return line.substr(line.find(": ") + 2); }

std::size_t IndexOf(const std::vector<std::string>& texts, const std::string& text) {
  return static_cast<std::size_t>(std::find(texts.begin(), texts.end(), text) - texts.begin());
}

// The data rows of the «Изменения» sheet, sorted (the sheet's own order is the store's).
std::vector<std::vector<std::string>> ChangeRows(const ReadSheet& sheet) {
  std::vector<std::vector<std::string>> rows;
  for (int row = 2; sheet.cells.count("B" + std::to_string(row)) > 0; ++row) {
    std::vector<std::string>& cells = rows.emplace_back();
    for (const char column : std::string("ABCDEF")) {
      const auto cell = sheet.cells.find(column + std::to_string(row));
      cells.push_back(cell == sheet.cells.end() ? "" : cell->second.value);
    }
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

struct FinishedRun {
  std::vector<std::string> texts;  // the log lines' texts
  std::vector<fs::path> shown;     // the results files shown
  RunOutcome outcome;
  std::vector<std::string> cardTargets;  // card pages the server was asked for meanwhile
};

class RunChanges : public ::testing::Test {
 protected:
  RunChanges() {
    fs::create_directories(workbooks_);
    OpenTheStore();
  }

  void Serve(const Catalog& catalog) {
    catalog_ = catalog;
    server.SetPages(CatalogSite(catalog));
  }
  std::string CardUrl(const std::string& slug) const { return server.Url("/producers/" + slug); }
  ProducerRecord Parsed(const std::string& slug) const {
    return ParseProducerCard(CardPage(Find(catalog_, slug)), CardUrl(slug));
  }

  // The store in `file` of the test's folder, in place of the one open.
  void OpenTheStore(const std::string& file = "runs.sqlite") {
    store.reset();
    StoreResult<std::unique_ptr<ResultsStore>> opened = ResultsStore::Open(folder_.path() / file);
    ASSERT_TRUE(opened) << opened.reason();
    store = std::move(*opened);
  }

  RunInputs Inputs(bool skipKnown = false, bool testExport = false) const {
    RunInputs inputs;
    for (const CatalogCategory& category : catalog_.categories)
      inputs.selection.push_back(server.Url(category.path));
    inputs.testExport = testExport;
    inputs.skipKnown = skipKnown;
    return inputs;
  }

  // The run to its end; `onLine` sees each line's text on the run's thread, with the run.
  FinishedRun Run(const RunInputs& inputs, std::shared_ptr<const InterruptedRun> continued = nullptr,
                  std::function<void(const std::string& text, TScraper& run)> onLine = nullptr) {
    RunSetup setup;
    setup.inputs = inputs;
    setup.continued = std::move(continued);
    setup.logDirectory = folder_.path();
    auto shown = std::make_shared<std::vector<fs::path>>();
    setup.openResults = [shown](const fs::path& file, std::stop_token) {
      shown->push_back(file);  // the run's thread; read once it has finished
      return true;
    };
    setup.baseUrl = server.BaseUrl();
    setup.fetch = TestClientFetchConfig();
    setup.fetch.timings.attempts = 3;
    setup.fetch.timings.retryPause = 10ms;
    setup.fetch.timings.finalWait = 10ms;
    setup.clock.loopSleep = 2ms;
    setup.workbook = [this](WorkbookLog log) {
      return std::make_unique<XlsxResultsWorkbook>(std::move(log), workbooks_);
    };
    setup.journal = store;
    auto self = std::make_shared<std::weak_ptr<TScraper>>();
    if (onLine) {
      setup.tap = [self, onLine](const RunLogEvent& event) {
        if (event.kind != RunLogEvent::Kind::Line) return;
        if (const std::shared_ptr<TScraper> run = self->lock()) onLine(event.text, *run);
      };
    }
    const std::size_t requestsBefore = server.Requests().size();
    std::shared_ptr<TScraper> run = TScraper::Create(setup);
    *self = run;
    run->Resume();
    EXPECT_TRUE(run->WaitFinished(60s));
    FinishedRun finished;
    for (const std::string& line : run->Log()->Lines()) finished.texts.push_back(Text(line));
    finished.outcome = run->Outcome();
    run.reset();
    finished.shown = *shown;
    const std::vector<RecordedRequest> requests = server.Requests();
    for (std::size_t i = requestsBefore; i < requests.size(); ++i) {
      if (requests[i].target.starts_with("/producers/")) finished.cardTargets.push_back(requests[i].target);
    }
    return finished;
  }

  // The line a run logs against the stored run `compared` (0: the first).
  std::string CountsLine(int fresh, int gone, int changed, std::size_t compared = 0) {
    const JournalTime first = store->ListRuns()->at(compared).startedAt;
    return "По сравнению с выгрузкой " +
           FormatLogTimestamp(std::chrono::system_clock::to_time_t(first)) + ": новых " +
           std::to_string(fresh) + ", пропало " + std::to_string(gone) + ", изменилось " +
           std::to_string(changed);
  }

  static bool IsCountsLine(const std::string& text) {
    return text.starts_with("По сравнению с выгрузкой ");
  }

  CatalogTestServer server;
  std::shared_ptr<ResultsStore> store;

 private:
  TempFolder folder_{"run-changes-test"};
  fs::path workbooks_ = folder_.path() / "workbooks";
  Catalog catalog_;
};

// 26 producers; then two added, two removed, a phone and an address edited, and the
// e-mail emptied on every card.
TEST_F(RunChanges, TheSecondRunListsExactlyWhatChangedAndTheFieldThatFell) {
  Catalog catalog = FullCatalog(13);
  Serve(catalog);
  const FinishedRun first = Run(Inputs());
  ASSERT_EQ(first.shown.size(), 1u);
  EXPECT_EQ(ReadXlsx(first.shown[0]).sheets, 1);  // nothing to compare with: no second sheet
  EXPECT_TRUE(std::none_of(first.texts.begin(), first.texts.end(), IsCountsLine));

  std::map<std::string, ProducerRecord> before;
  for (const CatalogCategory& category : catalog.categories)
    for (const ProducerCard& card : category.producers) before[card.slug] = Parsed(card.slug);
  catalog.categories[0].producers.push_back(FullProducer(0, "new"));
  catalog.categories[1].producers.insert(catalog.categories[1].producers.begin(), FullProducer(1, "new"));
  Remove(catalog, "maker-0-3");
  Remove(catalog, "maker-1-7");
  Find(catalog, "maker-0-1").phone = "+7 495 111-11-11";
  Find(catalog, "maker-1-2").address = "ул. Новая, 2";
  std::vector<std::vector<std::string>> expected;
  for (CatalogCategory& category : catalog.categories) {
    for (ProducerCard& card : category.producers) {
      if (const auto was = before.find(card.slug); was != before.end())
        expected.push_back({"изменён", CardUrl(card.slug), was->second.name, "Емайл", was->second.email, ""});
      card.email.clear();
    }
  }
  Serve(catalog);
  for (const char* slug : {"maker-0-new", "maker-1-new"})
    expected.push_back({"новый", CardUrl(slug), Parsed(slug).name, "", "", ""});
  for (const char* slug : {"maker-0-3", "maker-1-7"})
    expected.push_back({"пропал", CardUrl(slug), before.at(slug).name, "", "", ""});
  expected.push_back({"изменён", CardUrl("maker-0-1"), before.at("maker-0-1").name, "Телефон",
                      before.at("maker-0-1").phone, Parsed("maker-0-1").phone});
  expected.push_back({"изменён", CardUrl("maker-1-2"), before.at("maker-1-2").name, "Адрес",
                      before.at("maker-1-2").address, Parsed("maker-1-2").address});
  std::sort(expected.begin(), expected.end());

  const FinishedRun second = Run(Inputs());
  ASSERT_EQ(second.shown.size(), 1u);
  const ReadWorkbook book = ReadXlsx(second.shown[0]);
  ASSERT_EQ(book.laterSheets.size(), 1u);
  const ReadSheet& changes = book.laterSheets[0];
  EXPECT_EQ(changes.title, "Изменения");
  EXPECT_EQ(changes.cells.at("A1").value, "Изменение");
  EXPECT_EQ(changes.cells.at("F1").value, "Стало");
  EXPECT_EQ(ChangeRows(changes), expected);
  EXPECT_EQ(book.cells.count("O27"), 1u);  // the first sheet: 26 producers as always
  EXPECT_EQ(book.cells.count("O28"), 0u);

  // The closing lines: the e-mail's coverage, none for another field, the counts, the end.
  const std::size_t finish = IndexOf(second.texts, kFinishLine);
  ASSERT_GE(finish, 3u);
  ASSERT_LT(finish, second.texts.size());
  EXPECT_EQ(second.texts[finish - 1], CountsLine(2, 2, 24));
  EXPECT_EQ(second.texts[finish - 2],
            "Поле «Емайл» заполнено у 0 из 26 карточек (в прошлой выгрузке — 100 %): возможно, "
            "сайт изменил страницу карточки");
  EXPECT_TRUE(second.texts[finish - 3].ends_with(": успешно")) << second.texts[finish - 3];
  EXPECT_EQ(second.texts[finish + 1], kOpensFile);
  EXPECT_EQ(second.outcome.coverageFalls, 1);
  EXPECT_FALSE(second.outcome.cardsDoNotParse);
  EXPECT_EQ(store->ListRuns()->back().changes->counts, (ChangeCounts{2, 2, 24}));
}

// Card pages of another layout: the line comes right after the 20th card's line, once,
// and the run goes on to its last card.
TEST_F(RunChanges, CardsThatAllParseEmptyAreSaidSoAfterTheTwentieth) {
  const Catalog catalog = FullCatalog(12);
  Serve(catalog);
  for (const CatalogCategory& category : catalog.categories)
    for (const ProducerCard& card : category.producers)
      server.SetPage("/producers/" + card.slug,
                     "<html><body><div class=\"new-card\"><h2>" + card.name + "</h2></div></body></html>");
  const FinishedRun run = Run(Inputs());
  std::vector<std::size_t> cardLines;
  for (std::size_t i = 0; i < run.texts.size(); ++i)
    if (run.texts[i].find("/producers/") != std::string::npos) cardLines.push_back(i);
  ASSERT_EQ(cardLines.size(), 24u);
  const std::string early =
      "Карточки не разбираются: у первых 20 пусты почти все поля — возможно, сайт изменил вёрстку";
  EXPECT_EQ(std::count(run.texts.begin(), run.texts.end(), early), 1);
  EXPECT_EQ(IndexOf(run.texts, early), cardLines[19] + 1);
  EXPECT_LT(IndexOf(run.texts, early), IndexOf(run.texts, kFinishLine));
  EXPECT_TRUE(run.outcome.cardsDoNotParse);
  EXPECT_EQ(run.cardTargets.size(), 24u);
}

// Four added in c0 and c1, one removed from c1: the second run, skipping what is known,
// asks for no card the first one recorded; its workbook holds the new ones, its change
// report also the one gone.
TEST_F(RunChanges, SkippingWhatIsKnownFetchesOnlyTheNewCards) {
  Catalog catalog = FullCatalog(6);
  Serve(catalog);
  (void)Run(Inputs());
  for (const char* tag : {"a", "b", "c"}) catalog.categories[0].producers.push_back(FullProducer(0, tag));
  catalog.categories[1].producers.insert(catalog.categories[1].producers.begin() + 2, FullProducer(1, "d"));
  const std::string goneName = Parsed("maker-1-0").name;
  Remove(catalog, "maker-1-0");
  Serve(catalog);

  const FinishedRun second = Run(Inputs(true));
  const std::set<std::string> fresh = {"/producers/maker-0-a", "/producers/maker-0-b",
                                       "/producers/maker-0-c", "/producers/maker-1-d"};
  EXPECT_EQ(std::set(second.cardTargets.begin(), second.cardTargets.end()), fresh);
  EXPECT_EQ(second.cardTargets.size(), 4u);
  const std::size_t skip = IndexOf(second.texts, "Пропускаем уже известные карточки: 11 из 15");
  ASSERT_LT(skip, second.texts.size());
  for (std::size_t i = 0; i < skip; ++i)
    EXPECT_EQ(second.texts[i].find("/producers/"), std::string::npos) << second.texts[i];
  EXPECT_EQ(second.texts[IndexOf(second.texts, kFinishLine) - 1], CountsLine(4, 1, 0));

  ASSERT_EQ(second.shown.size(), 1u);
  const ReadWorkbook book = ReadXlsx(second.shown[0]);
  std::set<std::string> rows;
  for (int row = 2; book.cells.count("O" + std::to_string(row)) > 0; ++row)
    rows.insert(book.cells.at("O" + std::to_string(row)).value);
  std::set<std::string> freshUrls;
  for (const std::string& target : fresh) freshUrls.insert(server.Url(target));
  EXPECT_EQ(rows, freshUrls);
  ASSERT_EQ(book.laterSheets.size(), 1u);
  const auto changeRows = ChangeRows(book.laterSheets[0]);
  ASSERT_EQ(changeRows.size(), 5u);
  EXPECT_EQ(changeRows[0][0], "новый");
  EXPECT_EQ(changeRows[4],
            (std::vector<std::string>{"пропал", CardUrl("maker-1-0"), goneName, "", "", ""}));

  // Nothing new any more: no card fetched, no workbook, the counts before the end line.
  const FinishedRun third = Run(Inputs(true));
  EXPECT_TRUE(third.cardTargets.empty());
  EXPECT_TRUE(third.shown.empty());
  const std::size_t skipAll = IndexOf(third.texts, "Пропускаем уже известные карточки: 15 из 15");
  ASSERT_LT(skipAll + 2, third.texts.size());
  EXPECT_EQ(third.texts[skipAll + 1], CountsLine(0, 0, 0, 1));
  EXPECT_TRUE(third.texts[skipAll + 2].starts_with("Работа завершена, лог записан в "))
      << third.texts[skipAll + 2];
}

// Cut off at its second new card, the skipping run is continued: the continuation fetches
// the two new cards without a record and none the first run recorded.
TEST_F(RunChanges, TheContinuationOfASkippingRunSkipsTooAndKeepsItsChoice) {
  Catalog catalog = FullCatalog(5);
  Serve(catalog);
  (void)Run(Inputs());
  for (const char* tag : {"a", "b", "c"}) catalog.categories[1].producers.push_back(FullProducer(1, tag));
  Serve(catalog);

  int cards = 0;
  const FinishedRun cut = Run(Inputs(true), nullptr, [&cards](const std::string& text, TScraper& run) {
    if (text.find("/producers/") != std::string::npos && ++cards == 2) run.Abandon();
  });
  EXPECT_EQ(cut.cardTargets.size(), 2u);
  OpenTheStore();  // as the program that was closed, started again
  std::optional<InterruptedRun> claimed = store->ClaimInterruptedRun();
  ASSERT_TRUE(claimed);
  EXPECT_TRUE(claimed->start.skipKnown);
  ASSERT_EQ(claimed->records.size(), 1u);

  const FinishedRun continued =
      Run({}, std::make_shared<const InterruptedRun>(std::move(*claimed)));
  EXPECT_EQ(continued.cardTargets.size(), 2u);
  for (const std::string& target : continued.cardTargets)
    EXPECT_TRUE(target == "/producers/maker-1-b" || target == "/producers/maker-1-c") << target;
  // Its stored lines, then its own: of the 12 cards without a record, 10 are known.
  for (const char* line : {"Пропускаем уже известные карточки: 10 из 13",
                           "Пропускаем уже известные карточки: 10 из 12"})
    EXPECT_EQ(std::count(continued.texts.begin(), continued.texts.end(), line), 1) << line;
  ASSERT_EQ(continued.shown.size(), 1u);
  EXPECT_EQ(ReadXlsx(continued.shown[0]).cells.count("O4"), 1u);  // the three new ones
  EXPECT_EQ(ReadXlsx(continued.shown[0]).cells.count("O5"), 0u);
}

// Two producers removed after a complete first run; a second run that cannot call them
// gone: one whose listing lost a page, and a test export (compared with a test export).
TEST_F(RunChanges, AnIncompleteListingCallsNobodyGone) {
  struct Case {
    const char* what;
    bool testExport;
    std::string lostPage;  // a listing page that fails for good in the second run
    std::vector<std::string> removed;
    std::string lostPagesLine;
  };
  const Case cases[] = {
      {"a lost listing page", false, "/catalog/c0?page=2", {"maker-0-7", "maker-1-2"},
       "Не удалось загрузить страниц каталога: 1, карточек: 0"},
      {"a test export", true, "", {"maker-0-0", "maker-0-1"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenTheStore(std::string(c.what) + ".sqlite");
    Catalog catalog = FullCatalog(8);
    Serve(catalog);
    (void)Run(Inputs(false, c.testExport));
    for (const std::string& slug : c.removed) Remove(catalog, slug);
    Serve(catalog);
    if (!c.lostPage.empty()) server.SetFault(c.lostPage, Fault::WithStatus(404));
    const FinishedRun second = Run(Inputs(false, c.testExport));
    const std::size_t finish = IndexOf(second.texts, kFinishLine);
    ASSERT_LT(finish, second.texts.size());
    const std::string& counts = second.texts[finish - 1];
    EXPECT_TRUE(IsCountsLine(counts)) << counts;
    EXPECT_NE(counts.find(", пропало 0, "), std::string::npos) << counts;
    if (!c.lostPagesLine.empty()) {
      EXPECT_EQ(second.texts[finish - 2], c.lostPagesLine);
    }
    EXPECT_EQ(store->ListRuns()->back().changes->counts.goneProducers, 0);
    if (!c.lostPage.empty()) server.ClearFault(c.lostPage);
  }
}

// Stopped in its listing phase, a run has no card list: it compares nothing and calls
// nobody gone, and the next run compares with the complete run before it.
TEST_F(RunChanges, ARunStoppedInItsListingCallsNobodyGone) {
  Catalog catalog = FullCatalog(8);
  Serve(catalog);
  (void)Run(Inputs());
  Remove(catalog, "maker-0-2");
  Remove(catalog, "maker-1-6");
  Serve(catalog);
  server.SetFault("/catalog/c1?page=2", Fault::Stalls(30s));  // the listing cannot end first
  const FinishedRun stopped = Run(Inputs(), nullptr, [](const std::string& text, TScraper& run) {
    if (text.find("/catalog/c0: ") != std::string::npos) run.Terminate();
  });
  EXPECT_TRUE(stopped.outcome.stopped);
  EXPECT_TRUE(stopped.cardTargets.empty());
  EXPECT_TRUE(std::none_of(stopped.texts.begin(), stopped.texts.end(), IsCountsLine));
  const std::vector<RunSummary> runs = *store->ListRuns();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].how, RunEnd::Stopped);
  EXPECT_EQ(runs[1].changes->counts.goneProducers, 0);

  server.ClearFault("/catalog/c1?page=2");
  const FinishedRun next = Run(Inputs());
  EXPECT_EQ(next.texts[IndexOf(next.texts, kFinishLine) - 1], CountsLine(0, 2, 0));
}

// Stopped in its card phase, a run has read every listing page: its comparison comes
// right before its file is opened, there is no finish line, and the file has the sheet.
TEST_F(RunChanges, ARunStoppedInItsCardPhaseComparesBeforeItsFileIsOpened) {
  Catalog catalog = FullCatalog(8);
  Serve(catalog);
  (void)Run(Inputs());
  const std::string goneName = Parsed("maker-1-3").name;
  Remove(catalog, "maker-1-3");
  Serve(catalog);
  int cards = 0;
  const FinishedRun stopped = Run(Inputs(), nullptr, [&cards](const std::string& text, TScraper& run) {
    if (text.find("/producers/") != std::string::npos && ++cards == 3) run.Terminate();
  });
  EXPECT_TRUE(stopped.outcome.stopped);
  EXPECT_EQ(stopped.cardTargets.size(), 3u);
  const std::size_t opens = IndexOf(stopped.texts, kOpensFile);
  ASSERT_LT(opens, stopped.texts.size());
  ASSERT_GE(opens, 1u);
  EXPECT_EQ(stopped.texts[opens - 1], CountsLine(0, 1, 0));
  EXPECT_EQ(IndexOf(stopped.texts, kFinishLine), stopped.texts.size());
  ASSERT_EQ(stopped.shown.size(), 1u);
  const ReadWorkbook book = ReadXlsx(stopped.shown[0]);
  ASSERT_EQ(book.laterSheets.size(), 1u);
  EXPECT_EQ(ChangeRows(book.laterSheets[0]),
            (std::vector<std::vector<std::string>>{
                {"пропал", CardUrl("maker-1-3"), goneName, "", "", ""}}));
}

}  // namespace
