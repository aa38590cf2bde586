// The page fetch worker against the local catalog server: outcomes, attempts and their
// log lines, the stop request, the end of the run, and the registration.
#include "fetch/scraping_thread.h"

#include <gtest/gtest.h>

#include "tests/fetch/worker_harness.h"
#include "tests/support/catalog_test_server.h"

namespace {

const std::string kPage = "<html><body>Карточка</body></html>\n";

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

}  // namespace
