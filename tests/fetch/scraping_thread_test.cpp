// The page fetch worker against the local catalog server: outcomes, attempts and their
// log lines, the stop request, the end of the run, and the registration.
#include "fetch/scraping_thread.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <regex>
#include <vector>

#include "fetch/worker_pool.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/fetch/tinyproxy_process.h"
#include "tests/fetch/worker_harness.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace std::chrono_literals;

// The page is 43 bytes: 12 of opening tags, 16 for eight Cyrillic letters in UTF-8, 14 of closing
// tags and the newline. The lower-case "</html>" near its end is what lets a fetch count as whole,
// and tests that cut a body at kPage.size() rely on the cut falling after that tag.
const std::string kPage = "<html><body>Карточка</body></html>\n";

// Destroys the worker, which waits for its thread; false when that takes longer than
// `bound`.
bool EndsWithin(std::unique_ptr<FetchWorker> worker, std::chrono::seconds bound) {
  // The lambda is mutable so that it can reset the pointer it owns. A future from std::async waits
  // for its task when destroyed, so on a time-out this function returns false only after the
  // worker has really ended: `bound` decides the result, not how long the call may take.
  auto destroyed = std::async(std::launch::async, [w = std::move(worker)]() mutable { w.reset(); });
  return destroyed.wait_for(bound) == std::future_status::ready;
}

// Checks that the memo holds exactly `count` lines, each ending in a time of day, the status and
// the address. One status text serves for all lines, so this fits only runs whose attempts all
// failed with the same message. The ASSERT leaves this helper alone; the calling test goes on.
void ExpectFailureLines(const RecordingLogMemo& memo, std::size_t count,
                        const std::string& statusText, const std::string& url) {
  const auto lines = memo.Lines();
  ASSERT_EQ(lines.size(), count);
  const std::string tail = ": " + statusText + " для " + url;
  for (const std::string& line : lines) {
    EXPECT_TRUE(line.ends_with(tail)) << line;
    // Cuts the tail off, so that what is left must end with a blank and hh:mm:ss. For a line
    // shorter than the tail the unsigned difference wraps round and substr yields the whole line,
    // so a wrong line is reported as a failure instead of throwing.
    EXPECT_TRUE(std::regex_search(line.substr(0, line.size() - tail.size()),
                                  std::regex(" \\d\\d:\\d\\d:\\d\\d$")))
        << line;
  }
}

TEST(ScrapingThread, FetchesAPageAtTheFirstAttempt) {
  CatalogTestServer server;
  server.SetPage("/producers/a", kPage);
  // The order of declaration matters here and in the tests below: the worker is declared last and
  // so destroyed first, which waits for its thread while the memo it logs to and the server it
  // talks to still exist.
  WorkerHarness run;
  const std::string url = server.Url("/producers/a");
  auto worker = run.Start(url);
  // Asserted, not merely expected, because the next line dereferences the outcome, which is there
  // once the worker has finished.
  ASSERT_TRUE(run.WaitFinished(1));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.statusText, "успешно");
  EXPECT_EQ(outcome.html, kPage);
  EXPECT_EQ(outcome.url, url);
  EXPECT_EQ(outcome.httpStatus, 200);
  EXPECT_EQ(run.memo.Count(), 0u);
  EXPECT_EQ(server.RequestCount("/producers/a"), 1);
}

TEST(ScrapingThread, SucceedsAfterFailedAttemptsAndLogsEach) {
  CatalogTestServer server;
  server.SetPage("/producers/a", kPage);
  // Answers the first two requests with 503 and then serves the page, so the third attempt
  // succeeds. The outcome describes that last attempt alone (200 and "успешно"); the two failures
  // remain visible only as log lines.
  server.SetFault("/producers/a", Fault::WithStatus(503, 2));
  WorkerHarness run;
  const std::string url = server.Url("/producers/a");
  auto worker = run.Start(url);
  ASSERT_TRUE(run.WaitFinished(1));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.statusText, "успешно");
  EXPECT_EQ(outcome.html, kPage);
  EXPECT_EQ(outcome.httpStatus, 200);
  ExpectFailureLines(run.memo, 2, "ERROR_Service Unavailable", url);
  // The worker logs from its own thread, not from the one that started it.
  for (auto id : run.memo.Threads()) EXPECT_NE(id, std::this_thread::get_id());
}

// A server that drips one byte a second never trips the low-speed rule; the attempt's own
// bound (shortened here from 10 minutes) ends it as a time-out, and it is tried again.
TEST(ScrapingThread, AnAttemptPastItsBoundFailsAsATimeOutAndIsTriedAgain) {
  CatalogTestServer server;
  server.SetPage("/producers/a", kPage);
  // Only the first request drips. At one byte a second the 43-byte page would take over 40
  // seconds, so the 2.5 s bound cuts it, and the second request gets the page at normal speed. The
  // 30 s allowed for finishing is also shorter than a full drip.
  server.SetFault("/producers/a", Fault::Drips(1s, 1));
  FetchConfig config = TestFetchConfig();
  config.timings.noDataTimeout = 60s;  // a byte a second is never "no data"
  config.timings.attemptTimeout = 2500ms;
  WorkerHarness run;
  const std::string url = server.Url("/producers/a");
  auto worker = run.Start(url, config);
  ASSERT_TRUE(run.WaitFinished(1, 30s));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.html, kPage);
  EXPECT_EQ(server.RequestCount("/producers/a"), 2);
  const std::vector<std::string> lines = run.memo.Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The message holds the elapsed time and the byte count, which vary from run to run, so only the
  // text around them is compared.
  EXPECT_NE(lines[0].find(": ERROR_Operation timed out after "), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" bytes received для " + url)) << lines[0];
}

// One way in which every attempt fails: what the server holds, how it spoils the answer, and the
// outcome expected after the last attempt.
struct FailingCase {
  const char* name;
  std::string page;
  Fault fault;
  std::string statusText;  // a prefix when it ends with "*"
  long httpStatus;         // of the last attempt's final response
};

class ScrapingThreadFails : public testing::TestWithParam<FailingCase> {};

// Runs one failing page through all three attempts of the test configuration and checks the
// outcome, the number of requests and the log.
TEST_P(ScrapingThreadFails, RetriesToTheLastAttempt) {
  const FailingCase& c = GetParam();
  CatalogTestServer server;
  server.SetPage("/p", c.page);
  server.SetFault("/p", c.fault);
  WorkerHarness run;
  const std::string url = server.Url("/p");
  auto worker = run.Start(url);
  ASSERT_TRUE(run.WaitFinished(1));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, -1);
  EXPECT_EQ(outcome.httpStatus, c.httpStatus);
  EXPECT_EQ(server.RequestCount("/p"), 3);
  // A trailing "*" marks a text whose end varies, such as a byte count or a port. back() needs a
  // non-empty text, so each case must give one.
  const bool prefix = c.statusText.back() == '*';
  const std::string expected = prefix ? c.statusText.substr(0, c.statusText.size() - 1) : c.statusText;
  EXPECT_TRUE(prefix ? outcome.statusText.starts_with(expected) : outcome.statusText == expected)
      << outcome.statusText;
  // Uses the full text of the outcome and not the expected prefix, so even in the "*" cases all
  // three attempts must have logged exactly the same message.
  ExpectFailureLines(run.memo, 3, outcome.statusText, url);
}

// "ERROR_Broken" stands for a complete 200 answer without a page end; the capital-letter case
// shows that the search for it is case-sensitive. WithStatus(200, 0) applies to no request, so the
// page is served just as set. CutOffAfter(8) stops inside the opening tags. The redirect cases
// expect 302, the status of the redirect that was not followed. The names returned by the lambda
// become part of the test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Causes, ScrapingThreadFails,
    testing::Values(
        FailingCase{"NotFound", kPage, Fault::WithStatus(404), "ERROR_Not Found", 404},
        FailingCase{"NoPageEnd", kPage, Fault::WithoutHtmlEnd(), "ERROR_Broken", 200},
        FailingCase{"CapitalPageEnd", "<HTML><BODY>x</BODY></HTML>", Fault::WithStatus(200, 0),
                    "ERROR_Broken", 200},
        FailingCase{"EmptyBody", "", Fault::WithStatus(200, 0), "ERROR_Broken", 200},
        FailingCase{"CutOff", kPage, Fault::CutOffAfter(8), "ERROR_transfer closed with *", 200},
        // An error page cut short never counts, even when what arrived holds the page end.
        FailingCase{"CutOffNotFoundPastItsEnd", kPage + "<!-- more -->",
                    Fault::CutOffAfter(kPage.size(), -1, 404), "ERROR_transfer closed with *", 404},
        FailingCase{"CutOffUnauthorizedPastItsEnd", kPage + "<!-- more -->",
                    Fault::CutOffAfter(kPage.size(), -1, 401), "ERROR_transfer closed with *", 401},
        FailingCase{"SixRedirects", kPage, Fault::Redirects(6), "ERROR_Maximum (5) redirects followed",
                    302},
        FailingCase{"RedirectToHttp", kPage, Fault::RedirectToPlainHttp(),
                    "ERROR_Redirect to another site refused: http://127.0.0.1:*", 302}),
    [](const testing::TestParamInfo<FailingCase>& test) { return test.param.name; });

// How many attempts a page gets by the final status of each, and how long the worker
// pauses before the next: the server's answers in order, the timings, and what came of it.
struct RetryCase {
  const char* name;
  std::vector<Fault> answers;  // each for its `times` requests, then the page
  std::string statusText;      // of the outcome; its result is 1 for "успешно", else -1
  int requests;                // the attempts made
  // A lower bound, since a loaded machine may stretch a pause. That a long Retry-After was not
  // waited for shows in the run finishing in time.
  std::chrono::milliseconds firstPause = 0ms;  // between the first two attempts, at least
  int attempts = 5;
  std::chrono::milliseconds retryPause = 30ms;
  std::chrono::milliseconds longestRetryAfter = 10min;
};
// Gives gtest a readable name for the parameter; without it, it would print the raw bytes of the
// struct. It is found by argument-dependent lookup, so it has to stay in the namespace of
// RetryCase.
void PrintTo(const RetryCase& c, std::ostream* out) { *out << c.name; }

class ScrapingThreadRetries : public testing::TestWithParam<RetryCase> {};

// Plays the answers to one worker and derives the rest from the case: how many attempts were made,
// how many were logged and how long the worker waited between and after them.
TEST_P(ScrapingThreadRetries, TriesAsTheAnswersSay) {
  const RetryCase& c = GetParam();
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  server.SetFaults("/p", c.answers);
  WorkerHarness run;
  auto config = TestFetchConfig();
  config.timings.attempts = c.attempts;
  config.timings.retryPause = c.retryPause;
  config.timings.longestRetryAfter = c.longestRetryAfter;
  config.timings.finalWait = 200ms;
  const std::string url = server.Url("/p");
  auto worker = run.Start(url, config);
  ASSERT_TRUE(run.WaitFinished(1));  // well before any ten-minute wait
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.statusText, c.statusText);
  EXPECT_EQ(outcome.result, c.statusText == "успешно" ? 1 : -1);
  const std::vector<RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(c.requests));
  // Each failed attempt writes one line and a successful one writes none. With a 404 and then the
  // page there are 2 requests and 1 line; with three 404s there are 3 requests and 3 lines.
  const auto failedAttempts = static_cast<std::size_t>(c.requests - (outcome.result == 1 ? 1 : 0));
  EXPECT_EQ(run.memo.Count(), failedAttempts);
  if (requests.size() > 1) {
    EXPECT_GE(requests[1].at - requests[0].at, c.firstPause);
  }
  // A worker that gave up pauses once more and then waits the final wait.
  if (outcome.result == -1) {
    // Measured from the last request to the registration. With the default pause that is at least
    // 30 ms + 200 ms = 230 ms.
    EXPECT_GE(*run.RegisteredAt(worker.get()) - requests.back().at, c.retryPause + 200ms);
  }
}

// With five attempts allowed, a 404 or 410 at the third attempt ends the run, whatever the first
// two were: 500, 500, 404 stops at 3, while 404, 404, 500 goes on to 5. The trailing values are
// firstPause, attempts, retryPause and longestRetryAfter, so "1s, 5, 30ms, 1s" asks for 3600
// seconds to be capped at one. Retry-After counts for 429 and 503 but not for 500, and it never
// makes the pause shorter than retryPause.
INSTANTIATE_TEST_SUITE_P(
    Answers, ScrapingThreadRetries,
    testing::Values(
        RetryCase{"NotFoundThreeTimes", {Fault::WithStatus(404)}, "ERROR_Not Found", 3},
        RetryCase{"GoneThreeTimes", {Fault::WithStatus(410)}, "ERROR_Gone", 3},
        RetryCase{"ServerErrorEveryAttempt", {Fault::WithStatus(500)},
                  "ERROR_Internal Server Error", 5},
        RetryCase{"NotFoundThenThePage", {Fault::WithStatus(404, 1)}, "успешно", 2},
        // Each attempt is judged by its own answer.
        RetryCase{"NotFoundAtTheThirdAttempt",
                  {Fault::WithStatus(500, 2), Fault::WithStatus(404)}, "ERROR_Not Found", 3},
        RetryCase{"NotFoundTwiceThenServerErrors",
                  {Fault::WithStatus(404, 2), Fault::WithStatus(500)},
                  "ERROR_Internal Server Error", 5},
        RetryCase{"NotFoundBeyondTheAttempts", {Fault::WithStatus(404)}, "ERROR_Not Found", 2, 0ms,
                  2},
        RetryCase{"TooManyRequestsWaitsItsSeconds", {Fault::WithRetryAfter(429, "1", 1)},
                  "успешно", 2, 1s},
        // The date is two seconds ahead when served; whole seconds leave at least one.
        RetryCase{"UnavailableWaitsUntilItsDate", {Fault::WithRetryAfterDate(503, 2s, 1)},
                  "успешно", 2, 1s},
        RetryCase{"ARetryAfterBelowThePauseWaitsThePause", {Fault::WithRetryAfter(503, "0", 1)},
                  "успешно", 2, 1s, 5, 1s},
        RetryCase{"ARetryAfterAboveTheLongestWaitsTheLongest",
                  {Fault::WithRetryAfter(429, "3600", 1)}, "успешно", 2, 1s, 5, 30ms, 1s},
        RetryCase{"ARetryAfterOnTheLastAttemptIsNotWaited", {Fault::WithRetryAfter(503, "3600")},
                  "ERROR_Service Unavailable", 1, 0ms, 1},
        RetryCase{"ARetryAfterOnAnotherStatusIsNotWaited",
                  {Fault::WithRetryAfter(500, "3600", 1)}, "успешно", 2}),
    [](const testing::TestParamInfo<RetryCase>& test) { return test.param.name; });

// The counterpart of the cut-off error pages above: with status 200 a broken transfer is accepted
// if the page end had already arrived. The outcome then holds just the bytes received, without the
// trailing comment.
TEST(ScrapingThread, AcceptsACutOffBodyThatHoldsThePageEnd) {
  CatalogTestServer server;
  server.SetPage("/p", kPage + "<!-- more to come -->");
  server.SetFault("/p", Fault::CutOffAfter(kPage.size()));
  WorkerHarness run;
  auto worker = run.Start(server.Url("/p"));
  ASSERT_TRUE(run.WaitFinished(1));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.html, kPage);
}

TEST(ScrapingThread, FailsEachAttemptRedirectedToAnotherSite) {
  CatalogTestServer server, other;
  // The other server does hold a good page, so a worker that followed the redirect would succeed
  // and fail this test. That server seeing no request shows that the refusal comes before the
  // target is asked.
  other.SetPage("/p", kPage);
  const std::string away = other.Url("/p");
  server.SetFault("/p", Fault::RedirectTo(away));
  WorkerHarness run;
  const std::string url = server.Url("/p");
  auto worker = run.Start(url);
  ASSERT_TRUE(run.WaitFinished(1));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, -1);
  EXPECT_EQ(outcome.statusText, "ERROR_Redirect to another site refused: " + away);
  ExpectFailureLines(run.memo, 3, outcome.statusText, url);
  EXPECT_EQ(other.Requests().size(), 0u);
}

TEST(ScrapingThread, FailsEachAttemptOfAPlainHttpAddress) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  WorkerHarness run;
  // Built by hand with the port of the running server, so that the scheme is the reason for the
  // failure and not a missing listener. No request is sent, so there is no response and the HTTP
  // status stays 0.
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/p";
  auto worker = run.Start(url);
  ASSERT_TRUE(run.WaitFinished(1));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, -1);
  EXPECT_EQ(outcome.httpStatus, 0);
  EXPECT_TRUE(outcome.statusText.starts_with("ERROR_Protocol \"http\" not supported"));
  ExpectFailureLines(run.memo, 3, outcome.statusText, url);
  EXPECT_EQ(server.Requests().size(), 0u);
}

TEST(ScrapingThread, ControlCharactersOfTheUrlBecomeBlanksInItsLogLines) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  WorkerHarness run;
  // Holds a tab, a terminal escape sequence, a line break and DEL. The hex escape ends before the
  // bracket, which is no hex digit. Written unchanged, such an address could split a log entry or
  // clear a terminal. The fetch itself fails before any request reaches the server.
  const std::string url = server.Url("/p") + "\t\x1B[2J\r\n\x7F";
  auto worker = run.Start(url);
  ASSERT_TRUE(run.WaitFinished(1));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, -1);
  ExpectFailureLines(run.memo, 3, outcome.statusText, server.Url("/p") + "  [2J  ");
  EXPECT_EQ(server.Requests().size(), 0u);
}

TEST(ScrapingThread, FailsABodyOverTheLimit) {
  CatalogTestServer server;
  // 6 + 3000 + 7 = 3013 bytes against a limit of 2048. The page is otherwise complete, so its size
  // is the only cause of failure.
  server.SetPage("/p", "<html>" + std::string(3000, 'x') + "</html>");
  WorkerHarness run;
  auto config = TestFetchConfig();
  config.maxBodyBytes = 2048;
  config.timings.attempts = 1;
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(run.WaitFinished(1));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, -1);
  EXPECT_EQ(outcome.statusText, "ERROR_Response body larger than 2048 bytes");
}

TEST(ScrapingThread, AWrongPassphraseFailsEveryAttemptWithoutShowingIt) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  WorkerHarness run;
  auto config = TestFetchConfig();
  config.keyPassphrase = SharedSecret::Copy("Not-The-Pass-42");
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(run.WaitFinished(1));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, -1);
  EXPECT_TRUE(outcome.statusText.starts_with("ERROR_")) << outcome.statusText;
  // "ERROR_" has six characters, so a longer text means that some reason follows. Its wording is
  // left open.
  EXPECT_GT(outcome.statusText.size(), 6u);
  ASSERT_EQ(run.memo.Count(), 3u);
  for (const auto& line : run.memo.Lines()) {
    // Neither the wrong pass phrase given to this worker nor the right one of the test key may
    // turn up in a log line.
    EXPECT_EQ(line.find("Not-The-Pass-42"), std::string::npos) << line;
    EXPECT_EQ(line.find(TestKeyPassphrase()), std::string::npos) << line;
  }
}

TEST(ScrapingThread, StopBeforeTheFirstAttemptEndsWithoutRegistering) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  WorkerHarness run;
  // Prepare leaves the thread unstarted, so the stop is certainly set before the worker first
  // looks for it. With Start the two would race.
  auto worker = run.Prepare(server.Url("/p"));
  worker->Terminate();
  worker->Start();
  EXPECT_TRUE(EndsWithin(std::move(worker), 10s));
  EXPECT_EQ(server.Requests().size(), 0u);
  EXPECT_TRUE(run.Registered().empty());
  EXPECT_EQ(run.memo.Count(), 0u);
}

TEST(ScrapingThread, StopAfterAFetchedPageEndsWithoutRegistering) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  server.SetFault("/p", Fault::Stalls(300ms));
  WorkerHarness run;
  auto worker = run.Start(server.Url("/p"));
  // Waiting for the request makes sure that the first attempt is under way; a stop set earlier
  // would end the worker before it, as in the test above. The 300 ms stall leaves time to set the
  // stop before the page arrives.
  ASSERT_TRUE(server.WaitForRequests(1, 5s));
  worker->Terminate();  // while the page is on its way
  EXPECT_TRUE(EndsWithin(std::move(worker), 10s));  // the page arrives, then the stop is seen
  EXPECT_TRUE(run.Registered().empty());
  EXPECT_EQ(server.Requests().size(), 1u);
}

// Unlike a stop after a fetched page, a stop after the last failure still lets the worker register
// its outcome.
TEST(ScrapingThread, StopAfterTheLastFailureCutsTheFinalWaitAndRegisters) {
  CatalogTestServer server;
  server.SetFault("/p", Fault::WithStatus(404));
  WorkerHarness run;
  auto config = TestFetchConfig();
  config.timings.attempts = 1;
  // Far longer than the 10 s allowed for finishing below, so the test passes only if the stop cuts
  // this wait.
  config.timings.finalWait = 60s;
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(run.memo.WaitForLines(1, 10s));
  // In the retry pause (not shortened) or already in the final wait: either way the
  // final wait ends at once.
  worker->Terminate();
  ASSERT_TRUE(run.WaitFinished(1, 10s));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, -1);
  EXPECT_EQ(outcome.statusText, "ERROR_Not Found");
}

TEST(ScrapingThread, StopDuringAPauseDoesNotShortenItNorSkipTheNextAttempt) {
  CatalogTestServer server;
  server.SetFault("/p", Fault::WithStatus(404));
  WorkerHarness run;
  auto config = TestFetchConfig();
  config.timings.attempts = 2;
  // Long enough for the request count to be read while the worker is still pausing; a much shorter
  // pause would let the second attempt overtake that check.
  config.timings.retryPause = 500ms;
  config.timings.finalWait = 60s;
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(run.memo.WaitForLines(1, 10s));
  worker->Terminate();
  EXPECT_EQ(server.RequestCount("/p"), 1);  // still pausing
  ASSERT_TRUE(run.WaitFinished(1, 10s));  // the final wait ends at once: stop is set
  // The second attempt was made and logged although the stop had been set since the first pause.
  EXPECT_EQ(server.RequestCount("/p"), 2);
  EXPECT_EQ(run.memo.Count(), 2u);
}

// One place where the end of the run can find the worker; the timings hold it there far longer
// than the test waits.
struct RunEndCase {
  const char* name;
  Fault fault;
  int attempts;
  std::chrono::milliseconds retryPause;
  std::chrono::milliseconds finalWait;
  std::size_t linesBefore;  // log lines written before the run ends
};

class ScrapingThreadRunEnd : public testing::TestWithParam<RunEndCase> {};

// The end of the run is stronger than Terminate: it breaks off pauses and a transfer in progress,
// where Terminate lets them finish. The worker then neither logs the attempt that was cut short
// nor registers.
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
  // Keeps the stalled transfer from failing as "no data" first, which would add a log line and a
  // second request.
  config.timings.noDataTimeout = 60s;
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(server.WaitForRequests(1, 5s));
  ASSERT_TRUE(run.memo.WaitForLines(c.linesBefore, 10s));
  // Wherever the worker is after these events, the run's end reaches it at once.
  run.runEnded.request_stop();
  EXPECT_TRUE(EndsWithin(std::move(worker), 5s));
  EXPECT_EQ(run.memo.Count(), c.linesBefore);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_TRUE(run.Registered().empty());
}

// Each case makes one wait dominate. "InAPause" has a 60 s retry pause; "InTheFinalWait" allows
// one attempt and pauses 10 ms, so the 60 s final wait follows almost at once; "InARetryAfterWait"
// pairs a 10 ms pause with a long Retry-After. The stalled transfer has not failed yet, hence no
// line before the end.
INSTANTIATE_TEST_SUITE_P(
    Points, ScrapingThreadRunEnd,
    testing::Values(RunEndCase{"InAPause", Fault::WithStatus(404), 5, 60s, 60s, 1},
                    RunEndCase{"InTheFinalWait", Fault::WithStatus(404), 1, 10ms, 60s, 1},
                    RunEndCase{"InARetryAfterWait", Fault::WithRetryAfter(503, "3600"), 5, 10ms,
                               60s, 1},
                    RunEndCase{"InAStalledTransfer", Fault::Stalls(30s), 5, 10ms, 60s, 0}),
    [](const testing::TestParamInfo<RunEndCase>& test) { return test.param.name; });

TEST(ScrapingThread, SeveralWorkersRegisterEachOnce) {
  CatalogTestServer server;
  WorkerHarness run;
  std::vector<std::unique_ptr<FetchWorker>> workers;
  for (int i = 0; i < 8; ++i) {
    const std::string target = "/producers/p" + std::to_string(i);
    server.SetPage(target, kPage);
    // Workers 0, 3 and 6 fail once and then succeed, and worker 7 keeps getting 404, so success
    // after a retry, success at once and failure all register side by side. Page and faults are
    // set before the worker starts, as it may ask for them at once.
    if (i % 3 == 0) server.SetFault(target, Fault::WithStatus(503, 1));
    if (i == 7) server.SetFault(target, Fault::WithStatus(404));
    workers.push_back(run.Start(server.Url(target)));
  }
  ASSERT_TRUE(run.WaitFinished(workers.size()));
  const std::vector<const FetchWorker*> registered = run.Registered();
  ASSERT_EQ(registered.size(), workers.size());
  for (const auto& worker : workers) {
    // Workers are told apart by address, which is reliable because the vector keeps all of them
    // alive until the end of the test.
    EXPECT_EQ(std::count(registered.begin(), registered.end(), worker.get()), 1);
    const FetchOutcome outcome = *run.Outcome(worker.get());
    EXPECT_EQ(outcome.result, outcome.url.ends_with("p7") ? -1 : 1) << outcome.url;
  }
}

TEST(ScrapingThread, APoolDestroyedWhileItsWorkersFetchEndsThemAtOnce) {
  CatalogTestServer server;
  server.SetFault("/stalls", Fault::Stalls(30s));
  server.SetFault("/fails", Fault::WithStatus(404));
  WorkerHarness run;
  WorkerSetup common;
  common.config = TestFetchConfig();
  common.config.timings.retryPause = 60s;
  common.config.timings.noDataTimeout = 60s;
  common.LogsMemo = &run.memo;
  // A default stop_token has no stop source behind it, so no end of the run can arrive through it;
  // whatever ends these workers must come from the pool's destruction.
  auto pool = std::make_unique<WorkerPool>(TScrapingThread::Create, common, std::stop_token());
  pool->StartFetch(server.Url("/stalls"));
  pool->StartFetch(server.Url("/fails"));
  ASSERT_TRUE(server.WaitForRequests(2, 5s));
  ASSERT_TRUE(run.memo.WaitForLines(1, 10s));  // the failing one is in its 60 s pause
  // The task uses `pool` by reference. Should it outlast the 5 s, the future, declared later, is
  // destroyed first and waits for it, so the reference stays valid.
  auto destroyed = std::async(std::launch::async, [&pool] { pool.reset(); });
  EXPECT_EQ(destroyed.wait_for(5s), std::future_status::ready);
  // The line is the one from the failing worker; the transfer broken off by the pool's end adds
  // none, and no further request follows.
  EXPECT_EQ(run.memo.Count(), 1u);
  EXPECT_EQ(server.Requests().size(), 2u);
}

class ScrapingThreadProxyFile : public testing::Test {
 protected:
  // Writes in binary mode so that the line ends reach the file exactly as given. The temporary
  // stream closes at the end of its statement, so the text is on disk before the path is returned.
  std::filesystem::path Write(const std::string& text) {
    const auto file = folder_ / "proxy.txt";
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  // Must be declared before folder_, which is initialised from it; it also keeps the folder for as
  // long as the test runs.
  const TempFolder temp_{"fetch-proxy"};
  const std::filesystem::path folder_ = temp_.path();
};

TEST_F(ScrapingThreadProxyFile, DownloadsThroughTheNamedProxy) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  TinyproxyProcess proxy;
  const std::string line = "127.0.0.1:" + std::to_string(proxy.Port());
  auto config = TestFetchConfig();
  // Only the first line names the proxy, and its carriage return must go: the outcome is later
  // compared with the bare "host:port".
  config.proxyFile = Write(line + "\r\nignored:1\r\n");
  WorkerHarness run;
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(run.WaitFinished(1));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, 1) << outcome.statusText;
  EXPECT_EQ(outcome.proxy, line);
  // An https page passes through a proxy by way of a CONNECT tunnel, so this entry shows that the
  // download did not go directly.
  EXPECT_NE(proxy.Log().find("CONNECT"), std::string::npos);
}

TEST_F(ScrapingThreadProxyFile, AnUnreadableFileMeansNoProxy) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  auto config = TestFetchConfig();
  // Opening a folder as a file yields no text to read, so the worker goes on without a proxy and
  // reaches the server directly.
  config.proxyFile = folder_;  // a folder where the file should be
  WorkerHarness run;
  auto worker = run.Start(server.Url("/p"), config);
  ASSERT_TRUE(run.WaitFinished(1));
  const FetchOutcome outcome = *run.Outcome(worker.get());
  EXPECT_EQ(outcome.result, 1) << outcome.statusText;
  EXPECT_EQ(outcome.proxy, "");
}

TEST_F(ScrapingThreadProxyFile, AProxyThatDoesNotAnswerFailsEachAttempt) {
  CatalogTestServer server;
  server.SetPage("/p", kPage);
  auto config = TestFetchConfig();
  // Nothing is meant to listen on this port, so each connection to the proxy fails.
  const std::string proxyPort = std::to_string(FreeLoopbackPort());
  config.proxyFile = Write("127.0.0.1:" + proxyPort + "\n");
  WorkerHarness run;
  const std::string url = server.Url("/p");
  auto worker = run.Start(url, config);
  ASSERT_TRUE(run.WaitFinished(1));
  EXPECT_EQ(run.Outcome(worker.get())->result, -1);
  // libcurl's message names the time each attempt took, so the lines differ in that.
  const auto lines = run.memo.Lines();
  EXPECT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find(": ERROR_"), std::string::npos) << line;
    // The port in the message shows that it was the proxy that could not be reached, not the
    // server.
    EXPECT_NE(line.find(proxyPort), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" для " + url)) << line;
  }
  // The worker does not fall back to a direct connection when its proxy fails.
  EXPECT_EQ(server.Requests().size(), 0u);
}

}  // namespace
