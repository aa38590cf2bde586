// Whole runs against the local HTTPS catalog with real fetch workers, a recording view on
// a test window thread, and a recording workbook. The phases' states and events are
// tested on in-process workers in run_states_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>

#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/scraper/run_fixture.h"
#include "tests/support/test_certs.h"

namespace {

using namespace std::chrono_literals;

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class RunTest : public RunFixture {
 protected:
  void Serve(const Catalog& catalog) { server.SetPages(CatalogSite(catalog)); }
  std::string Url(const std::string& target) const { return server.Url(target); }

  RunSetup MakeSetup() {
    RunSetup setup = WindowSideSetup();
    setup.baseUrl = server.BaseUrl();
    setup.fetch = TestClientFetchConfig();
    setup.fetch.proxyFile = logFolder.path() / "no-proxy.txt";
    setup.fetch.timings.attempts = 2;
    setup.fetch.timings.retryPause = 5ms;
    setup.fetch.timings.finalWait = 5ms;
    setup.fetch.timings.noDataTimeout = 10000ms;
    setup.fetch.timings.connectTimeout = 10000ms;
    return setup;
  }

  // Every page of `catalog` selected; a run's pages: its listing pages and its cards.
  int SelectAll(const Catalog& catalog) {
    int pages = 0;
    for (const auto& category : catalog.categories) {
      view.selection.push_back(Url(category.path));
      const int cards = static_cast<int>(category.producers.size());
      pages += (cards + catalog.pageSize - 1) / catalog.pageSize + cards;
    }
    return pages;
  }

  // Idle connections stay open long: each connection counted is one the client opened.
  CatalogTestServer server{ServerIdentity::Trusted, 30s};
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
  expected.push_back("Файл с результатами: results.xlsx");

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
  EXPECT_EQ(file.parent_path(), logFolder.path());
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

  // The run tells its whole story from its own threads: the front end's thread, which
  // only its error pause would need, is never waited for.
  const std::vector<std::string> calls = view.Calls();
  EXPECT_EQ(calls.front(), "AppendLine Начинаем работу по выгрузке");
  EXPECT_EQ(calls.back(), "AppendLine " + endLine);
  for (std::thread::id id : view.CallThreads()) EXPECT_NE(id, window.Id());
}

// A dead listing page ends its category's chain and a dead card gives no row; the run
// counts both in the line before its finish line.
TEST_F(RunTest, DeadPagesAreSkippedAndCounted) {
  const Catalog catalog = MakeCatalog({9, 2});
  Serve(catalog);
  const std::string page2 = ListingPageTarget("/catalog/c0", 2);
  const std::string deadCard = "/producers/maker-1-0";
  server.SetFault(page2, Fault::WithStatus(404));
  server.SetFault(deadCard, Fault::WithStatus(500));
  view.selection = {Url("/catalog/c0"), Url("/catalog/c1")};
  RunToEnd(MakeSetup());

  EXPECT_EQ(server.RequestCount(page2), 2);  // the worker's two attempts
  EXPECT_EQ(server.RequestCount(ListingPageTarget("/catalog/c0", 3)), 0);
  EXPECT_EQ(server.RequestCount(deadCard), 2);
  EXPECT_EQ(RowUrls().size(), 5u);
  const std::vector<std::string> texts = view.Texts();
  EXPECT_TRUE(Contains(texts, "ERROR_Not Found для " + Url(page2)));
  EXPECT_TRUE(Contains(texts, Url(page2) + ": ERROR_Not Found"));
  EXPECT_TRUE(Contains(texts, Url(deadCard) + ": ERROR_Internal Server Error"));
  const auto finish = std::find(texts.begin(), texts.end(), "Сбор данных завершен");
  ASSERT_NE(finish, texts.end());
  ASSERT_NE(finish, texts.begin());
  EXPECT_EQ(*(finish - 1), "Не удалось загрузить страниц каталога: 1, карточек: 1");
  const auto counting = [](const std::string& text) {
    return text.starts_with("Не удалось загрузить");
  };
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), counting), 1);
}

TEST_F(RunTest, AbandonEndsTheRunAndItsWorkersWithNothingMoreWritten) {
  const Catalog catalog = MakeCatalog({6, 6});
  Serve(catalog);
  server.SetFault(ListingPageTarget("/catalog/c0", 2), Fault::Stalls(20000ms));
  server.SetFault(ListingPageTarget("/catalog/c1", 2), Fault::Stalls(20000ms));
  view.selection = {Url("/catalog/c0"), Url("/catalog/c1")};
  Start(MakeSetup());
  ASSERT_TRUE(server.WaitForRequest(ListingPageTarget("/catalog/c1", 2), 10s));
  ASSERT_EQ(server.RequestCount(ListingPageTarget("/catalog/c1", 2)), 1);

  run->Abandon();
  ASSERT_TRUE(run->WaitFinished(10s));  // the stalled transfers are aborted
  const std::size_t calls = view.Calls().size();
  run.reset();
  EXPECT_EQ(view.Calls().size(), calls);
  EXPECT_FALSE(Contains(view.Texts(), "Сбор данных завершен"));
  EXPECT_TRUE(std::filesystem::is_empty(logFolder.path()));  // no log file
  EXPECT_TRUE(BookCalls().empty());
}

}  // namespace

namespace {

const std::string kKeepsConnections = "Соединение с сайтом держится между страницами";

// The same run with the connections kept: the same lines but one and the same rows, over
// one connection instead of one per page, closed when the run ends though the window still
// holds the run.
TEST_F(RunTest, KeptConnectionsGiveTheSameRunOverOneConnection) {
  const Catalog catalog = MakeCatalog({9, 6});
  Serve(catalog);
  const int pages = SelectAll(catalog);
  struct Seen {
    std::vector<std::string> texts;
    std::vector<std::string> rows;
    int connections;
  };
  const auto runOnce = [&](bool kept) {
    const int before = server.ConnectionCount();
    RunSetup setup = MakeSetup();
    setup.Limit = 1;  // one listing page at a time: the order is fixed
    setup.reuseConnections = kept;
    Start(std::move(setup));
    EXPECT_TRUE(run->WaitFinished(60s));
    EXPECT_TRUE(server.WaitUntilConnectionsClosed(10s));
    run.reset();
    Seen seen{view.Texts(), RowUrls(), server.ConnectionCount() - before};
    std::lock_guard lock(book->mutex);
    book->rows.clear();
    return seen;
  };
  Seen off = runOnce(false);
  Seen on = runOnce(true);

  EXPECT_EQ(off.connections, pages);
  EXPECT_EQ(on.connections, 1);
  EXPECT_EQ(static_cast<int>(server.Requests().size()), 2 * pages);
  EXPECT_EQ(on.rows, off.rows);
  EXPECT_EQ(off.rows.size(), 15u);
  // The end lines name different log files.
  ASSERT_FALSE(off.texts.empty());
  ASSERT_FALSE(on.texts.empty());
  EXPECT_EQ(on.texts.back().rfind(EndLine(), 0), 0u);
  off.texts.pop_back();
  on.texts.pop_back();
  off.texts.insert(off.texts.begin() + 1, kKeepsConnections);  // after the start line
  EXPECT_EQ(on.texts, off.texts);
}

// The listing phase's five fetches at once hold a connection each; every later page goes
// over one of them.
TEST_F(RunTest, KeptConnectionsAreAtMostTheListingPhasesParallelFetches) {
  const Catalog catalog = MakeCatalog({9, 9, 9, 9, 9, 9});
  Serve(catalog);
  for (const auto& category : catalog.categories) {
    server.SetFault(category.path, Fault::Stalls(300ms));  // five at once in flight
  }
  const int pages = SelectAll(catalog);
  RunSetup setup = MakeSetup();
  setup.reuseConnections = true;
  RunToEnd(std::move(setup));

  EXPECT_EQ(RowUrls().size(), 54u);
  EXPECT_EQ(static_cast<int>(server.Requests().size()), pages);
  EXPECT_EQ(server.ConnectionCount(), 5);
}

// A connection that the server closed after its answer is noticed before the next page
// would go over it: every page at its first attempt, each new connection resuming the
// TLS session.
TEST_F(RunTest, KeptConnectionsClosedByTheServerAreReplacedWithoutAFailedAttempt) {
  const Catalog catalog = MakeCatalog({9, 6});
  Serve(catalog);
  server.CloseConnectionsAfter(2);
  const int pages = SelectAll(catalog);
  RunSetup setup = MakeSetup();
  setup.Limit = 1;
  setup.reuseConnections = true;
  RunToEnd(std::move(setup));

  std::map<std::string, int> requests;
  for (const RecordedRequest& request : server.Requests()) ++requests[request.target];
  EXPECT_EQ(static_cast<int>(requests.size()), pages);
  for (const auto& [target, count] : requests) EXPECT_EQ(count, 1) << target;
  EXPECT_EQ(RowUrls().size(), 15u);
  for (const std::string& text : view.Texts()) EXPECT_EQ(text.find("ERROR_"), std::string::npos) << text;
  EXPECT_EQ(server.ConnectionCount(), (pages + 1) / 2);
  EXPECT_EQ(server.ResumedHandshakeCount(), (pages + 1) / 2 - 1);
}

}  // namespace
