// Whole runs against the local HTTPS catalog with real fetch workers, a recording view on
// a test window thread, and a recording workbook.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include "fetch/curl_global.h"
#include "scraper/scraper.h"
#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/scraper/run_test_view.h"
#include "tests/support/test_certs.h"
#include "tests/support/test_window_thread.h"

namespace {

using namespace std::chrono_literals;

class CurlEnvironment : public testing::Environment {
 public:
  void SetUp() override { curl_ = std::make_unique<CurlGlobal>(); }
  void TearDown() override { curl_.reset(); }

 private:
  std::unique_ptr<CurlGlobal> curl_;
};
const auto* const kCurl = testing::AddGlobalTestEnvironment(new CurlEnvironment);

ProducerCard Producer(int category, int index) {
  const std::string tag = std::to_string(category) + "-" + std::to_string(index);
  ProducerCard card;
  card.slug = "maker-" + tag;
  card.breadcrumb = {"Главная", "Регион " + std::to_string(category), "Город", "Раздел " + std::to_string(category)};
  card.name = "Производитель " + tag;
  card.inn = "77" + tag;
  return card;
}

// Categories "/catalog/c0", "/catalog/c1", ... with the given numbers of producers, four
// to a listing page.
Catalog MakeCatalog(const std::vector<int>& sizes) {
  Catalog catalog;
  for (std::size_t c = 0; c < sizes.size(); ++c) {
    CatalogCategory category;
    category.label = "Категория " + std::to_string(c);
    category.path = "/catalog/c" + std::to_string(c);
    for (int i = 0; i < sizes[c]; ++i) category.producers.push_back(Producer(static_cast<int>(c), i));
    catalog.categories.push_back(category);
  }
  return catalog;
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class RunTest : public testing::Test {
 protected:
  RunTest() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    logDir = std::filesystem::temp_directory_path() /
             ("run_test_" + std::string(info->name()) + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(logDir);
    std::filesystem::create_directories(logDir);
  }

  ~RunTest() override {
    if (run) run->Abandon();
    run.reset();
    std::filesystem::remove_all(logDir);
  }

  void Serve(const Catalog& catalog) { server.SetPages(CatalogSite(catalog)); }
  std::string Url(const std::string& target) const { return server.Url(target); }

  RunSetup MakeSetup() {
    RunSetup setup;
    setup.view = &view;
    setup.handOff = &window.HandOff();
    setup.baseUrl = server.BaseUrl();
    setup.fetch = TestClientFetchConfig();
    setup.fetch.proxyFile = logDir / "no-proxy.txt";
    setup.fetch.timings.attempts = 2;
    setup.fetch.timings.retryPause = 5ms;
    setup.fetch.timings.finalWait = 5ms;
    setup.fetch.timings.noDataTimeout = 10000ms;
    setup.fetch.timings.connectTimeout = 10000ms;
    setup.workbook = RecordingWorkbooks(book);
    setup.logDirectory = logDir;
    setup.timings.loopSleep = 2ms;
    return setup;
  }

  // Starts a run; the view's resume timer resumes it (as the window's timer handler),
  // and onRunCall, when set, sees every view call with the run at hand.
  void Start(RunSetup setup) {
    run = TScraper::Create(std::move(setup));
    std::weak_ptr<TScraper> weak = run;
    if (onRunCall) {
      view.onCall = [weak, hook = onRunCall](const std::string& call) {
        if (auto r = weak.lock()) hook(call, *r);
      };
    }
    if (!view.onResumeTimer) {
      view.onResumeTimer = [weak] {
        if (auto r = weak.lock(); r && r->Suspended()) r->Resume();
      };
    }
    run->Resume();
  }

  // Waits (bounded) until the run's thread body has returned.
  bool WaitFinished(std::chrono::seconds bound = 60s) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!run->Finished() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    return run->Finished();
  }

  void RunToEnd(RunSetup setup) {
    Start(std::move(setup));
    ASSERT_TRUE(WaitFinished());
    run.reset();  // waits for the thread and its leftover workers
  }

  std::vector<std::string> RowUrls() {
    std::lock_guard lock(book->mutex);
    std::vector<std::string> urls;
    for (const ProducerRecord& row : book->rows) urls.push_back(row.cardUrl);
    return urls;
  }

  std::vector<std::string> BookCalls() {
    std::lock_guard lock(book->mutex);
    return book->calls;
  }

  std::string EndLine() const { return "Работа завершена, лог записан в "; }

  std::filesystem::path logDir;
  CatalogTestServer server;
  TestWindowThread window;
  TestRunView view;
  std::shared_ptr<WorkbookRecord> book = std::make_shared<WorkbookRecord>();
  std::shared_ptr<TScraper> run;
  std::function<void(const std::string& call, TScraper& run)> onRunCall;
};

std::vector<std::string> ListingLines(const std::string& url, int found) {
  return {url + ": успешно", "Найдено " + std::to_string(found) + " производителей"};
}

TEST_F(RunTest, WholeRunOverSeveralCategoriesWithPagination) {
  const Catalog catalog = MakeCatalog({5, 9, 2});
  Serve(catalog);
  for (const auto& category : catalog.categories) view.selection.push_back(Url(category.path));
  book->finishLog = "книга\nзаписана";
  RunSetup setup = MakeSetup();
  setup.Limit = 1;  // one listing page at a time: the order is fixed
  RunToEnd(std::move(setup));

  // Listing order with one worker: c0 p1, c1 p1, c2 p1, c0 p2, c1 p2, c1 p3.
  const std::vector<std::pair<std::size_t, int>> pages = {{0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {1, 3}};
  std::vector<std::string> expected = {"Начинаем работу по выгрузке", "Подключаемся к сайту..."};
  std::vector<std::string> cardUrls;
  for (auto [c, page] : pages) {
    const auto& producers = catalog.categories[c].producers;
    const auto first = static_cast<std::size_t>(page - 1) * 4;
    for (std::size_t i = first; i < std::min(producers.size(), first + 4); ++i) {
      cardUrls.push_back(Url("/producers/" + producers[i].slug));
    }
    const auto lines = ListingLines(Url(ListingPageTarget(catalog.categories[c].path, page)),
                                    static_cast<int>(cardUrls.size()));
    expected.insert(expected.end(), lines.begin(), lines.end());
  }
  for (const std::string& url : cardUrls) expected.push_back(url + ": успешно");
  expected.push_back("Сбор данных завершен");
  expected.push_back("Открываем файл с результатами");
  expected.push_back("книга записана");

  std::vector<std::string> texts = view.Texts();
  ASSERT_FALSE(texts.empty());
  const std::string endLine = texts.back();
  texts.pop_back();
  EXPECT_EQ(texts, expected);
  ASSERT_EQ(endLine.rfind(EndLine(), 0), 0u) << endLine;

  // The rows, in the order the listing pages yielded the cards.
  EXPECT_EQ(RowUrls(), cardUrls);
  {
    std::lock_guard lock(book->mutex);
    ASSERT_EQ(book->rows.size(), 16u);
    EXPECT_EQ(book->rows[0].name, "Производитель 0-0");
    EXPECT_EQ(book->rows[0].section, "Раздел 0");
    EXPECT_EQ(book->rows[0].region, "Регион 0");
    EXPECT_EQ(book->rows[0].inn, "770-0");
    EXPECT_EQ(book->calls.front(), "Open");
    EXPECT_EQ(book->calls.back(), "Finish 1");
  }
  EXPECT_EQ(view.CallsStartingWith("ShowResults "), std::vector<std::string>{"results.xlsx"});

  // The log file: every line of the memo, the end line too, each ended by CR LF.
  const std::filesystem::path file = endLine.substr(EndLine().size());
  EXPECT_EQ(file.parent_path(), logDir);
  EXPECT_EQ(file.filename().string().rfind("log-", 0), 0u);
  std::string bytes;
  for (const std::string& line : view.LogLines()) bytes += line + "\r\n";
  EXPECT_EQ(ReadBytes(file), bytes);

  // Progress: one update per listing page taken, its maximum 0 until the first page read
  // gives the page count (2), the position clamped to it; the card phase counts up to
  // the number of cards; the closing step resets the position.
  const std::vector<std::string> hints = view.CallsStartingWith("SetProgressHint ");
  ASSERT_EQ(hints.size(), 6u + 1u + 16u + 1u);
  EXPECT_EQ(hints[0], "0 из 0, осталось 0");
  for (std::size_t i = 1; i < 6; ++i) {
    EXPECT_TRUE(hints[i] == "0 из 0, осталось 0" || hints[i] == "2 из 2, осталось 0") << hints[i];
  }
  EXPECT_EQ(hints[5], "2 из 2, осталось 0");
  std::vector<std::string> cardHints = {"0 из 2, осталось 2"};
  for (int i = 1; i <= 16; ++i) cardHints.push_back(std::to_string(i) + " из 16, осталось " + std::to_string(16 - i));
  cardHints.push_back("0 из 16, осталось 16");
  EXPECT_EQ(std::vector<std::string>(hints.begin() + 6, hints.end()), cardHints);

  // The controls: locked at the start, unlocked at the end, in the window's order.
  const std::vector<std::string> calls = view.Calls();
  const std::vector<std::string> start(calls.begin(), calls.begin() + 5);
  EXPECT_EQ(start, (std::vector<std::string>{"ClearLog", "AppendLine Начинаем работу по выгрузке",
                                             "SetCategoryListEnabled 0", "SetTestExportEnabled 0",
                                             "SetStartEnabled 0"}));
  const std::vector<std::string> end(calls.end() - 3, calls.end());
  EXPECT_EQ(end, (std::vector<std::string>{"SetTestExportEnabled 1", "SetCategoryListEnabled 1",
                                           "SetStartEnabled 1"}));
  for (std::thread::id id : view.CallThreads()) EXPECT_EQ(id, window.Id());
}

TEST_F(RunTest, SelectionAndTestExport) {
  // An item without a URL is skipped; the group header "0" crawls the whole catalog and
  // ends the walk, so the category below it is not read; test export keeps five cards.
  const Catalog catalog = MakeCatalog({3, 6, 4});
  Serve(catalog);
  view.selection = {std::nullopt, Url("/catalog/c0"), std::string("0"), Url("/catalog/c2")};
  view.testExport = true;
  RunToEnd(MakeSetup());

  EXPECT_EQ(server.RequestCount("/catalog/c0"), 1);
  EXPECT_EQ(server.RequestCount("/producers"), 1);
  EXPECT_EQ(server.RequestCount("/catalog/c2"), 0);
  EXPECT_EQ(RowUrls().size(), 5u);
  const std::vector<std::string> texts = view.Texts();
  EXPECT_TRUE(Contains(texts, "Найдено 16 производителей"));  // 3 + the whole catalog's 13
  EXPECT_TRUE(Contains(texts, "Сбор данных завершен"));
}

TEST_F(RunTest, DuplicateCategoryIsCrawledTwiceButItsNextPageOnce) {
  const Catalog catalog = MakeCatalog({5});
  Serve(catalog);
  view.selection = {Url("/catalog/c0"), Url("/catalog/c0")};
  RunToEnd(MakeSetup());

  EXPECT_EQ(server.RequestCount("/catalog/c0"), 2);
  EXPECT_EQ(server.RequestCount(ListingPageTarget("/catalog/c0", 2)), 1);
  EXPECT_EQ(RowUrls().size(), 9u);  // 4 + 4 + 1: the first page's producers twice
  EXPECT_EQ(server.RequestCount("/producers/maker-0-0"), 2);
}

TEST_F(RunTest, FailedListingPageEndsItsChain) {
  const Catalog catalog = MakeCatalog({9, 2});
  Serve(catalog);
  const std::string page2 = ListingPageTarget("/catalog/c0", 2);
  server.SetFault(page2, Fault::WithStatus(404));
  view.selection = {Url("/catalog/c0"), Url("/catalog/c1")};
  RunToEnd(MakeSetup());

  EXPECT_EQ(server.RequestCount(page2), 2);  // the worker's two attempts
  EXPECT_EQ(server.RequestCount(ListingPageTarget("/catalog/c0", 3)), 0);
  EXPECT_EQ(RowUrls().size(), 6u);
  const std::vector<std::string> texts = view.Texts();
  EXPECT_TRUE(Contains(texts, "ERROR_Not Found для " + Url(page2)));
  EXPECT_TRUE(Contains(texts, Url(page2) + ": ERROR_Not Found"));
}

TEST_F(RunTest, ListingErrorPausesThenCardsFoundSoFarAreFetched) {
  Serve(MakeCatalog({6}));
  view.selection = {Url("/catalog/c0")};
  std::string longMessage;
  for (int i = 0; i < 250; ++i) longMessage += "я";
  view.onCall = [longMessage](const std::string& call) {
    if (call == "AppendLine Найдено 4 производителей") throw std::runtime_error(longMessage);
  };
  RunToEnd(MakeSetup());

  std::string cut;
  for (int i = 0; i < 200; ++i) cut += "я";
  const std::vector<std::string> texts = view.Texts();
  const auto error = std::find(texts.begin(), texts.end(), "Ошибка: " + cut);
  ASSERT_NE(error, texts.end());
  ASSERT_LT(error + 1, texts.end());
  EXPECT_EQ(*(error + 1), "Включаем паузу на 30 секунд");
  EXPECT_EQ(view.CallsStartingWith("ArmResumeTimer "), std::vector<std::string>{"30000"});
  // The next page was queued but the phase ended: the four cards found are fetched.
  EXPECT_EQ(server.RequestCount(ListingPageTarget("/catalog/c0", 2)), 0);
  EXPECT_EQ(RowUrls().size(), 4u);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[texts.size() - 3], "Сбор данных завершен");
  EXPECT_EQ(texts[texts.size() - 2], "Открываем файл с результатами");
}

TEST_F(RunTest, CardErrorEndsTheCardPhaseWithTheFinishLine) {
  Serve(MakeCatalog({4}));
  view.selection = {Url("/catalog/c0")};
  book->failWriteRowAt = 2;
  RunToEnd(MakeSetup());

  const std::vector<std::string> texts = view.Texts();
  const std::vector<std::string> tail(texts.end() - 6, texts.end() - 1);
  EXPECT_EQ(tail, (std::vector<std::string>{Url("/producers/maker-0-1") + ": успешно", "Ошибка: row 2 refused",
                                            "Включаем паузу на 30 секунд", "Сбор данных завершен",
                                            "Открываем файл с результатами"}));
  // The third card's worker started before the second was collected; no card after it.
  EXPECT_EQ(server.RequestCount("/producers/maker-0-3"), 0);
  EXPECT_EQ(RowUrls().size(), 1u);
  EXPECT_EQ(BookCalls().back(), "Finish 1");
}

TEST_F(RunTest, WorkbookThatCannotOpenReportsAnEmptyErrorAndIsNotShown) {
  Serve(MakeCatalog({2}));
  view.selection = {Url("/catalog/c0")};
  book->failOpen = "";
  RunToEnd(MakeSetup());

  const std::vector<std::string> texts = view.Texts();
  const std::vector<std::string> tail(texts.end() - 4, texts.end() - 1);
  EXPECT_EQ(tail, (std::vector<std::string>{"Ошибка: ", "Включаем паузу на 30 секунд", "Сбор данных завершен"}));
  EXPECT_EQ(BookCalls(), (std::vector<std::string>{"Open", "Finish 0"}));
  EXPECT_EQ(server.RequestCount("/producers/maker-0-0"), 0);
  EXPECT_TRUE(view.CallsStartingWith("ShowResults").empty());
}

TEST_F(RunTest, StopInTheListingPhaseEndsWithoutAWorkbook) {
  Serve(MakeCatalog({9}));
  view.selection = {Url("/catalog/c0")};
  onRunCall = [](const std::string& call, TScraper& r) {
    if (call == "AppendLine Найдено 4 производителей") r.Terminate();
  };
  RunToEnd(MakeSetup());

  const std::vector<std::string> texts = view.Texts();
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "Найдено 4 производителей");
  EXPECT_EQ(texts.back().rfind(EndLine(), 0), 0u);
  EXPECT_TRUE(BookCalls().empty());
  EXPECT_EQ(server.RequestCount(ListingPageTarget("/catalog/c0", 3)), 0);
}

TEST_F(RunTest, StopInTheCardPhaseShowsTheRowsWithoutTheFinishLine) {
  Serve(MakeCatalog({3}));
  view.selection = {Url("/catalog/c0")};
  const std::string first = Url("/producers/maker-0-0");
  onRunCall = [first](const std::string& call, TScraper& r) {
    if (call == "AppendLine " + first + ": успешно") r.Terminate();
  };
  RunToEnd(MakeSetup());

  const std::vector<std::string> texts = view.Texts();
  EXPECT_FALSE(Contains(texts, "Сбор данных завершен"));
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[texts.size() - 3], first + ": успешно");
  EXPECT_EQ(texts[texts.size() - 2], "Открываем файл с результатами");
  EXPECT_EQ(RowUrls(), std::vector<std::string>{first});
  EXPECT_EQ(view.CallsStartingWith("ShowResults "), std::vector<std::string>{"results.xlsx"});
  // The pass that collected the first card may already have started the second one
  // (the start step comes first); nothing after it is started.
  EXPECT_EQ(server.RequestCount("/producers/maker-0-2"), 0);
}

TEST_F(RunTest, StopDuringTheErrorPauseOpensTheWorkbookAndEnds) {
  Serve(MakeCatalog({6}));
  view.selection = {Url("/catalog/c0")};
  onRunCall = [](const std::string& call, TScraper&) {
    if (call == "AppendLine Найдено 4 производителей") throw std::runtime_error("сбой");
  };
  // The stop button during the pause: the stop request, and the run resumed.
  RunSetup setup = MakeSetup();
  view.onResumeTimer = [this] {
    const std::shared_ptr<TScraper> r = run;  // set before the run started
    if (r && r->Suspended()) {
      r->Terminate();
      r->Resume();
    }
  };
  RunToEnd(std::move(setup));

  const std::vector<std::string> texts = view.Texts();
  EXPECT_TRUE(Contains(texts, "Ошибка: сбой"));
  EXPECT_FALSE(Contains(texts, "Сбор данных завершен"));
  EXPECT_FALSE(Contains(texts, "Открываем файл с результатами"));
  EXPECT_EQ(BookCalls(), (std::vector<std::string>{"Open", "Finish 0"}));
  EXPECT_EQ(server.RequestCount("/producers/maker-0-0"), 0);
}

TEST_F(RunTest, PausedRunWaitsAtItsPausePointsUntilResumed) {
  Serve(MakeCatalog({3}));
  view.selection = {Url("/catalog/c0")};
  const std::string firstCard = Url("/producers/maker-0-0");
  onRunCall = [firstCard](const std::string& call, TScraper& r) {
    // After a hand-off (the connecting line) and in the card loop (its collect line).
    if (call == "AppendLine Подключаемся к сайту..." || call == "AppendLine " + firstCard + ": успешно") {
      r.Suspend();
    }
  };
  Start(MakeSetup());

  const auto waitForCall = [this](const std::string& call) {
    for (int i = 0; i < 5000; ++i) {
      if (Contains(view.Calls(), call)) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  };
  // Workers already started are not paused; the run itself makes no call meanwhile.
  const auto staysStill = [this] {
    const std::size_t calls = view.Calls().size();
    std::this_thread::sleep_for(150ms);  // many loop sleeps' worth
    return view.Calls().size() == calls;
  };

  ASSERT_TRUE(waitForCall("AppendLine Подключаемся к сайту..."));
  EXPECT_TRUE(run->Suspended());
  EXPECT_TRUE(staysStill());
  EXPECT_TRUE(server.Requests().empty());
  run->Resume();

  ASSERT_TRUE(waitForCall("AppendLine " + firstCard + ": успешно"));
  EXPECT_TRUE(staysStill());
  EXPECT_EQ(server.RequestCount("/producers/maker-0-2"), 0);
  EXPECT_TRUE(RowUrls().empty());  // paused before the page step
  run->Resume();

  ASSERT_TRUE(WaitFinished());
  run.reset();
  EXPECT_EQ(RowUrls().size(), 3u);
  EXPECT_TRUE(Contains(view.Texts(), "Сбор данных завершен"));
}

TEST_F(RunTest, NoCardFoundEndsWithoutWorkbookAndReportsAnUnwritableLog) {
  Serve(MakeCatalog({0}));
  view.selection = {Url("/catalog/c0")};
  RunSetup setup = MakeSetup();
  std::ofstream(logDir / "file") << "x";
  setup.logDirectory = logDir / "file";  // a log file "inside" a regular file cannot be made
  RunToEnd(std::move(setup));

  const std::vector<std::string> texts = view.Texts();
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[2], Url("/catalog/c0") + ": успешно");
  EXPECT_EQ(texts[3], "Найдено 0 производителей");
  EXPECT_EQ(texts[4].rfind(EndLine(), 0), 0u);
  const std::string path = texts[4].substr(EndLine().size());
  EXPECT_EQ(texts[5], "Не удалось записать лог в " + path + ": " + std::strerror(ENOTDIR));
  EXPECT_TRUE(BookCalls().empty());
}

TEST_F(RunTest, EveryCardFailingStillFinishesButShowsNothing) {
  const Catalog catalog = MakeCatalog({2});
  Serve(catalog);
  for (const auto& producer : catalog.categories[0].producers) {
    server.SetFault("/producers/" + producer.slug, Fault::WithStatus(500));
  }
  view.selection = {Url("/catalog/c0")};
  RunToEnd(MakeSetup());

  const std::vector<std::string> texts = view.Texts();
  EXPECT_TRUE(Contains(texts, Url("/producers/maker-0-1") + ": ERROR_Internal Server Error"));
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[texts.size() - 2], "Сбор данных завершен");
  EXPECT_EQ(BookCalls(), (std::vector<std::string>{"Open", "Finish 0"}));
  EXPECT_TRUE(view.CallsStartingWith("ShowResults").empty());
}

TEST_F(RunTest, AbandonEndsTheRunAndItsWorkersWithNothingMoreWritten) {
  const Catalog catalog = MakeCatalog({6, 6});
  Serve(catalog);
  server.SetFault(ListingPageTarget("/catalog/c0", 2), Fault::Stalls(20000ms));
  server.SetFault(ListingPageTarget("/catalog/c1", 2), Fault::Stalls(20000ms));
  view.selection = {Url("/catalog/c0"), Url("/catalog/c1")};
  Start(MakeSetup());
  for (int i = 0; i < 5000 && server.RequestCount(ListingPageTarget("/catalog/c1", 2)) == 0; ++i) {
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_EQ(server.RequestCount(ListingPageTarget("/catalog/c1", 2)), 1);

  run->Abandon();
  ASSERT_TRUE(WaitFinished(10s));  // the stalled transfers are aborted
  const std::size_t calls = view.Calls().size();
  run.reset();
  EXPECT_EQ(view.Calls().size(), calls);
  EXPECT_FALSE(Contains(view.Texts(), "Сбор данных завершен"));
  EXPECT_TRUE(std::filesystem::is_empty(logDir));  // no log file
  EXPECT_TRUE(BookCalls().empty());
}

TEST_F(RunTest, ReleasedHandOffEndsTheRunAsAbandonDoes) {
  Serve(MakeCatalog({6}));
  // The page comes late: the run's next hand-off, for its collect line, finds the
  // hand-off released.
  server.SetFault(ListingPageTarget("/catalog/c0", 2), Fault::Stalls(300ms));
  view.selection = {Url("/catalog/c0")};
  Start(MakeSetup());
  for (int i = 0; i < 5000 && server.RequestCount(ListingPageTarget("/catalog/c0", 2)) == 0; ++i) {
    std::this_thread::sleep_for(2ms);
  }
  window.Run([this] { window.HandOff().ReleaseAll(); });  // as the window does when quitting
  const std::size_t calls = view.Calls().size();

  ASSERT_TRUE(WaitFinished(10s));
  run.reset();
  EXPECT_EQ(view.Calls().size(), calls);
  EXPECT_EQ(server.RequestCount("/producers/maker-0-0"), 0);
  EXPECT_FALSE(Contains(view.Texts(), "Сбор данных завершен"));
  EXPECT_TRUE(std::filesystem::is_empty(logDir));
  EXPECT_TRUE(BookCalls().empty());
}

}  // namespace
