// The page fetch worker against the local catalog server: outcomes, attempts and their
// log lines, the stop request, the end of the run, and the registration.
#include "fetch/scraping_thread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>

#include "tests/catalog_server/catalog_test_server.h"
#include "tests/fetch/tinyproxy_process.h"
#include "tests/fetch/worker_harness.h"

namespace {

using namespace std::chrono_literals;

const std::string kPage = "<html><body>Карточка</body></html>\n";

// Takes the worker out of the harness's lists and destroys it, which waits for its
// thread; false when that takes longer than `bound`.
bool EndsWithin(WorkerHarness& run, std::shared_ptr<TScrapingThread> worker,
                std::chrono::seconds bound) {
  {
    std::lock_guard guard(*run.lock);
    std::erase(*run.running, worker);
    std::erase(*run.finished, worker);
  }
  auto destroyed = std::async(std::launch::async, [w = std::move(worker)]() mutable { w.reset(); });
  return destroyed.wait_for(bound) == std::future_status::ready;
}

bool WaitForRequests(const CatalogTestServer& server, int count) {
  for (int i = 0; i < 1000 && static_cast<int>(server.Requests().size()) < count; ++i) {
    std::this_thread::sleep_for(5ms);
  }
  return static_cast<int>(server.Requests().size()) >= count;
}

void ExpectFailureLines(const RecordingLogMemo& memo, std::size_t count,
                        const std::string& statusText, const std::string& url) {
  const auto lines = memo.Lines();
  ASSERT_EQ(lines.size(), count);
  const std::string tail = ": " + statusText + " для " + url;
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.ends_with(tail)) << line;
    EXPECT_TRUE(std::regex_search(line.substr(0, line.size() - tail.size()),
                                  std::regex(" \\d\\d:\\d\\d:\\d\\d$")))
        << line;
  }
}

TEST(ScrapingThread, FetchesAPageAtTheFirstAttempt) {
  CatalogTestServer server;
  server.SetPage("/producers/a", kPage);
  WorkerHarness run;
  auto worker = run.Start(server.Url("/producers/a"));
  ASSERT_TRUE(run.WaitFinished(1));
  EXPECT_EQ(worker->result, 1);
  EXPECT_EQ(worker->statusText, "успешно");
  EXPECT_EQ(worker->html, kPage);
  EXPECT_FALSE(run.InRunning(worker.get()));
  EXPECT_EQ(run.memo.Count(), 0u);
  EXPECT_EQ(server.RequestCount("/producers/a"), 1);
}

TEST(ScrapingThread, SucceedsAfterFailedAttemptsAndLogsEach) {
  CatalogTestServer server;
  server.SetPage("/producers/a", kPage);
  server.SetFault("/producers/a", Fault::WithStatus(503, 2));
  WorkerHarness run;
  const std::string url = server.Url("/producers/a");
  auto worker = run.Start(url);
  ASSERT_TRUE(run.WaitFinished(1));
  EXPECT_EQ(worker->result, 1);
  EXPECT_EQ(worker->statusText, "успешно");
  EXPECT_EQ(worker->html, kPage);
  ExpectFailureLines(run.memo, 2, "ERROR_Service Unavailable", url);
  for (auto id : run.memo.Threads()) EXPECT_EQ(id, run.window.Id());
}

struct FailingCase {
  const char* name;
  std::string page;
  Fault fault;
  std::string statusText;  // a prefix when it ends with "*"
};

class ScrapingThreadFails : public testing::TestWithParam<FailingCase> {};

TEST_P(ScrapingThreadFails, RetriesToTheLastAttempt) {
  const FailingCase& c = GetParam();
  CatalogTestServer server;
  server.SetPage("/p", c.page);
  server.SetFault("/p", c.fault);
  WorkerHarness run;
  const std::string url = server.Url("/p");
  auto worker = run.Start(url);
  ASSERT_TRUE(run.WaitFinished(1));
  EXPECT_EQ(worker->result, -1);
  EXPECT_EQ(server.RequestCount("/p"), 3);
  const bool prefix = c.statusText.back() == '*';
  const std::string expected = prefix ? c.statusText.substr(0, c.statusText.size() - 1) : c.statusText;
  EXPECT_TRUE(prefix ? worker->statusText.starts_with(expected) : worker->statusText == expected)
      << worker->statusText;
  ExpectFailureLines(run.memo, 3, worker->statusText, url);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ScrapingThreadFails,
    testing::Values(
        FailingCase{"NotFound", kPage, Fault::WithStatus(404), "ERROR_Not Found"},
        FailingCase{"NoPageEnd", kPage, Fault::WithoutHtmlEnd(), "ERROR_Broken"},
        FailingCase{"CapitalPageEnd", "<HTML><BODY>x</BODY></HTML>", Fault::WithStatus(200, 0),
                    "ERROR_Broken"},
        FailingCase{"EmptyBody", "", Fault::WithStatus(200, 0), "ERROR_Broken"},
        FailingCase{"CutOff", kPage, Fault::CutOffAfter(8), "ERROR_transfer closed with *"},
        FailingCase{"SixRedirects", kPage, Fault::Redirects(6), "ERROR_Maximum (5) redirects followed"},
        FailingCase{"RedirectToHttp", kPage, Fault::RedirectToPlainHttp(),
                    "ERROR_Protocol \"http\" not supported*"}),
    [](const testing::TestParamInfo<FailingCase>& test) { return test.param.name; });

TEST(ScrapingThread, AcceptsACutOffBodyThatHoldsThePageEnd) {
  CatalogTestServer server;
  server.SetPage("/p", kPage + "<!-- more to come -->");
  server.SetFault("/p", Fault::CutOffAfter(kPage.size()));
  WorkerHarness run;
  auto worker = run.Start(server.Url("/p"));
  ASSERT_TRUE(run.WaitFinished(1));
  EXPECT_EQ(worker->result, 1);
  EXPECT_EQ(worker->html, kPage);
}

TEST(ScrapingThread, FailsEachAttemptOfAPlainHttpAddress) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  WorkerHarness run;
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/p";
  auto worker = run.Start(url);
  ASSERT_TRUE(run.WaitFinished(1));
  EXPECT_EQ(worker->result, -1);
  EXPECT_TRUE(worker->statusText.starts_with("ERROR_Protocol \"http\" not supported"));
  ExpectFailureLines(run.memo, 3, worker->statusText, url);
  EXPECT_EQ(server.Requests().size(), 0u);
}

TEST(ScrapingThread, FailsABodyOverTheLimit) {
  CatalogTestServer server;
  server.SetPage("/p", "<html>" + std::string(3000, 'x') + "</html>");
  WorkerHarness run;
  auto config = TestFetchConfig();
  config.maxBodyBytes = 2048;
  config.timings.attempts = 1;
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(run.WaitFinished(1));
  EXPECT_EQ(worker->result, -1);
  EXPECT_EQ(worker->statusText, "ERROR_Response body larger than 2048 bytes");
}

TEST(ScrapingThread, AWrongPassphraseFailsEveryAttemptWithoutShowingIt) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  WorkerHarness run;
  auto config = TestFetchConfig();
  config.keyPassphrase = "Not-The-Pass-42";
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(run.WaitFinished(1));
  EXPECT_EQ(worker->result, -1);
  EXPECT_TRUE(worker->statusText.starts_with("ERROR_")) << worker->statusText;
  EXPECT_GT(worker->statusText.size(), 6u);
  ASSERT_EQ(run.memo.Count(), 3u);
  for (const auto& line : run.memo.Lines()) {
    EXPECT_EQ(line.find("Not-The-Pass-42"), std::string::npos) << line;
    EXPECT_EQ(line.find(TestKeyPassphrase()), std::string::npos) << line;
  }
}

TEST(ScrapingThread, StopBeforeTheFirstAttemptEndsWithoutRegistering) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  WorkerHarness run;
  auto worker = run.Prepare(server.Url("/p"), TestFetchConfig());
  worker->Terminate();
  worker->Start();
  TScrapingThread* raw = worker.get();
  EXPECT_TRUE(EndsWithin(run, std::move(worker), 10s));
  EXPECT_EQ(server.Requests().size(), 0u);
  EXPECT_FALSE(run.InFinished(raw));
  EXPECT_EQ(run.memo.Count(), 0u);
}

TEST(ScrapingThread, StopAfterAFetchedPageEndsWithoutRegistering) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  server.SetFault("/p", Fault::Stalls(300ms));
  WorkerHarness run;
  auto worker = run.Start(server.Url("/p"));
  ASSERT_TRUE(WaitForRequests(server, 1));
  worker->Terminate();  // while the page is on its way
  std::this_thread::sleep_for(600ms);
  EXPECT_FALSE(run.InFinished(worker.get()));
  EXPECT_TRUE(run.InRunning(worker.get()));
  EXPECT_EQ(worker->result, 0);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(EndsWithin(run, std::move(worker), 10s));
}

TEST(ScrapingThread, StopAfterTheLastFailureCutsTheFinalWaitAndRegisters) {
  CatalogTestServer server;
  server.SetFault("/p", Fault::WithStatus(404));
  WorkerHarness run;
  auto config = TestFetchConfig();
  config.timings.attempts = 1;
  config.timings.finalWait = 60s;
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(run.memo.WaitForLines(1, 10s));
  std::this_thread::sleep_for(100ms);  // in the final wait now
  worker->Terminate();
  ASSERT_TRUE(run.WaitFinished(1, 10s));
  EXPECT_EQ(worker->result, -1);
  EXPECT_EQ(worker->statusText, "ERROR_Not Found");
}

TEST(ScrapingThread, StopDuringAPauseDoesNotShortenItNorSkipTheNextAttempt) {
  CatalogTestServer server;
  server.SetFault("/p", Fault::WithStatus(404));
  WorkerHarness run;
  auto config = TestFetchConfig();
  config.timings.attempts = 2;
  config.timings.retryPause = 500ms;
  config.timings.finalWait = 60s;
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(run.memo.WaitForLines(1, 10s));
  worker->Terminate();
  EXPECT_EQ(server.RequestCount("/p"), 1);  // still pausing
  ASSERT_TRUE(run.WaitFinished(1, 10s));  // the final wait ends at once: stop is set
  EXPECT_EQ(server.RequestCount("/p"), 2);
  EXPECT_EQ(run.memo.Count(), 2u);
}

struct RunEndCase {
  const char* name;
  Fault fault;
  int attempts;
  std::chrono::milliseconds retryPause;
  std::chrono::milliseconds finalWait;
  std::size_t linesBefore;  // log lines written before the run ends
};

class ScrapingThreadRunEnd : public testing::TestWithParam<RunEndCase> {};

TEST_P(ScrapingThreadRunEnd, EndsPromptlyAndWritesNoMore) {
  const RunEndCase& c = GetParam();
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  server.SetFault("/p", c.fault);
  WorkerHarness run;
  auto config = TestFetchConfig();
  config.timings.attempts = c.attempts;
  config.timings.retryPause = c.retryPause;
  config.timings.finalWait = c.finalWait;
  config.timings.noDataTimeout = 60s;
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(WaitForRequests(server, 1));
  ASSERT_TRUE(run.memo.WaitForLines(c.linesBefore, 10s));
  std::this_thread::sleep_for(50ms);
  run.runEnded.request_stop();
  TScrapingThread* raw = worker.get();
  EXPECT_TRUE(EndsWithin(run, std::move(worker), 5s));
  EXPECT_EQ(run.memo.Count(), c.linesBefore);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_FALSE(run.InFinished(raw));
}

INSTANTIATE_TEST_SUITE_P(
    Points, ScrapingThreadRunEnd,
    testing::Values(RunEndCase{"InAPause", Fault::WithStatus(404), 5, 60s, 60s, 1},
                    RunEndCase{"InTheFinalWait", Fault::WithStatus(404), 1, 10ms, 60s, 1},
                    RunEndCase{"InAStalledTransfer", Fault::Stalls(30s), 5, 10ms, 60s, 0}),
    [](const testing::TestParamInfo<RunEndCase>& test) { return test.param.name; });

TEST(ScrapingThread, SeveralWorkersRegisterEachOnceUnderTheLock) {
  CatalogTestServer server;
  WorkerHarness run;
  std::vector<std::shared_ptr<TScrapingThread>> workers;
  for (int i = 0; i < 8; ++i) {
    const std::string target = "/producers/p" + std::to_string(i);
    server.SetPage(target, kPage);
    if (i % 3 == 0) server.SetFault(target, Fault::WithStatus(503, 1));
    if (i == 7) server.SetFault(target, Fault::WithStatus(404));
    workers.push_back(run.Start(server.Url(target)));
  }
  ASSERT_TRUE(run.WaitFinished(workers.size()));
  std::lock_guard guard(*run.lock);
  EXPECT_TRUE(run.running->empty());
  ASSERT_EQ(run.finished->size(), workers.size());
  for (const auto& worker : workers) {
    EXPECT_EQ(std::count(run.finished->begin(), run.finished->end(), worker), 1);
    EXPECT_EQ(worker->result, worker->url.ends_with("p7") ? -1 : 1) << worker->url;
  }
}

class ScrapingThreadProxyFile : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("fetch-proxy-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path Write(const std::string& text) {
    const auto file = folder_ / "proxy.txt";
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  std::filesystem::path folder_;
};

TEST_F(ScrapingThreadProxyFile, DownloadsThroughTheNamedProxy) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  TinyproxyProcess proxy;
  const std::string line = "127.0.0.1:" + std::to_string(proxy.Port());
  auto config = TestFetchConfig();
  config.proxyFile = Write(line + "\r\nignored:1\r\n");
  WorkerHarness run;
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(run.WaitFinished(1));
  EXPECT_EQ(worker->result, 1) << worker->statusText;
  EXPECT_EQ(worker->proxy, line);
  EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos);
}

TEST_F(ScrapingThreadProxyFile, AnUnreadableFileMeansNoProxy) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  auto config = TestFetchConfig();
  config.proxyFile = folder_;  // a folder where the file should be
  WorkerHarness run;
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(run.WaitFinished(1));
  EXPECT_EQ(worker->result, 1) << worker->statusText;
  EXPECT_EQ(worker->proxy, "");
}

TEST_F(ScrapingThreadProxyFile, AProxyThatDoesNotAnswerFailsEachAttempt) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  auto config = TestFetchConfig();
  const std::string proxyPort = std::to_string(FreeLoopbackPort());
  config.proxyFile = Write("127.0.0.1:" + proxyPort + "\n");
  WorkerHarness run;
  const std::string url = server.Url("/p");
  auto worker = run.Start(url, config);
  ASSERT_TRUE(run.WaitFinished(1));
  EXPECT_EQ(worker->result, -1);
  // libcurl's message names the time each attempt took, so the lines differ in that.
  const auto lines = run.memo.Lines();
  EXPECT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find(": ERROR_"), std::string::npos) << line;
    EXPECT_NE(line.find(proxyPort), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" для " + url)) << line;
  }
  EXPECT_EQ(server.Requests().size(), 0u);
}

}  // namespace

namespace {

TEST(ScrapingThread, AWorkerLeftInListsNobodyHoldsFreesItself) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  TestWindowThread window;
  RecordingLogMemo memo;
  std::weak_ptr<TScrapingThread> watch;
  {
    auto worker = TScrapingThread::Create(TestFetchConfig());
    worker->FetchListsLock = std::make_shared<std::mutex>();
    worker->RunningList = std::make_shared<WorkerList>(WorkerList{worker});
    worker->FinishedList = std::make_shared<WorkerList>();
    worker->url = server.Url("/p");
    worker->LogsMemo = &memo;
    worker->HandOff = &window.HandOff();
    watch = worker;
    worker->Start();
  }  // only the lists, held by the worker itself, refer to it now
  for (int i = 0; i < 2000 && !watch.expired(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
