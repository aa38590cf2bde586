// The run's phases as a table of states and events, on in-process fake workers: each row
// names the view calls at which something happens to the run (the stop button, a window
// call that fails, the program quitting), the state the run must be in at that moment,
// and what the run must have logged, written and fetched in the end. Then the pause
// points, the selection and the log file a run cannot write, on the same workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>

#include "tests/scraper/run_fixture.h"
#include "tests/support/fake_workers.h"

namespace {

using namespace std::chrono_literals;

const std::string kBase = "https://catalog.test";

// The small catalog of the table: one category of three producers, two to a listing
// page, so page 1 holds maker-0-0 and maker-0-1 and links page 2, which holds maker-0-2.
Catalog SmallCatalog() { return MakeCatalog({3}, 2); }
const std::string kPage1 = "/catalog/c0";
const std::string kPage2 = ListingPageTarget(kPage1, 2);
std::string Card(int index) { return "/producers/maker-0-" + std::to_string(index); }

// Log texts, without their time stamps.
const std::string kStarted = "Начинаем работу по выгрузке";
const std::string kConnecting = "Подключаемся к сайту...";
const std::string kCollected = "Сбор данных завершен";
const std::string kOpening = "Открываем файл с результатами";
const std::string kShown = "Файл с результатами: results.xlsx";
const std::string kPausing = "Включаем паузу на 30 секунд";
const std::string kEnded = "Работа завершена, лог записан в ";  // and the log file's path
std::string Fetched(const std::string& target) { return kBase + target + ": успешно"; }
std::string Failed(const std::string& target, const std::string& status) {
  return kBase + target + ": " + status;
}
std::string Found(int count) { return "Найдено " + std::to_string(count) + " производителей"; }
std::string Error(const std::string& message) { return "Ошибка: " + message; }
std::string AttemptFailed(const std::string& target, const std::string& status) {
  return status + " для " + kBase + target;  // a worker's line
}
std::string Lost(int listingPages, int cards) {
  return "Не удалось загрузить страниц каталога: " + std::to_string(listingPages) +
         ", карточек: " + std::to_string(cards);
}

// View calls, as the recording view names them.
std::string Logs(const std::string& text) { return "AppendLine " + text; }
const std::string kArmsTheTimer = "ArmResumeTimer 30000";

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The log texts with the end line's path cut off.
std::vector<std::string> Story(std::vector<std::string> texts) {
  for (std::string& text : texts) {
    if (text.starts_with(kEnded)) text = kEnded;
  }
  return texts;
}

std::size_t LogFileCount(const std::filesystem::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    count += entry.path().filename().string().starts_with("log-") ? 1 : 0;
  }
  return count;
}

class FakeRun : public RunFixture {
 protected:
  RunSetup FakeSetup() {
    RunSetup setup = WindowSideSetup();
    setup.baseUrl = kBase;
    setup.workers = fakes.Factory();
    return setup;
  }

  // The targets the run started workers for, in start order.
  std::vector<std::string> FetchedTargets() const {
    std::vector<std::string> targets;
    for (const std::string& url : fakes.Started()) {
      targets.push_back(url.starts_with(kBase) ? url.substr(kBase.size()) : url);
    }
    return targets;
  }

  FakeWorkers fakes;
};

enum class Act {
  Stop,            // the stop request
  StopButton,      // as the stop button: a suspended run is resumed first
  Fail,            // the log's tap throws, as a failing step would
  Abandon,         // the program quits
  ReleaseHandOff,  // the window lets go of its hand-off
};

struct Event {
  std::string call;  // the view call the event comes with
  RunState state;    // the state the run is in at that moment
  Act act;
  std::string message = "сбой";  // Fail: the error the tap throws
};

struct Row {
  const char* name;
  std::vector<Event> events;
  std::vector<std::string> log;      // the log's texts at the end
  std::vector<std::string> book;     // the workbook's calls
  std::vector<std::string> fetched;  // the targets workers were started for, in order
  std::map<std::string, std::string> failures = {};  // fetches that fail, by target
  int refusedRow = 0;                                 // the workbook refuses this row
  bool workbookFails = false;                         // the workbook cannot be opened
  std::vector<std::string> selection = {kPage1};      // the targets selected
};
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class RunStates : public FakeRun, public testing::WithParamInterface<Row> {};

TEST_P(RunStates, Row) {
  const Row& row = GetParam();
  fakes.SetPages(kBase, CatalogSite(SmallCatalog()));
  for (const auto& [target, status] : row.failures) fakes.SetFailure(kBase + target, status);
  book->failWriteRowAt = row.refusedRow;
  if (row.workbookFails) book->failOpen = "";
  view.selection.clear();
  for (const std::string& target : row.selection) view.selection.push_back(kBase + target);
  std::vector<RunState> statesSeen;
  std::vector<bool> suspendedWhenArmed;  // the run suspends itself before the timer starts
  onRunCall = [this, &row, &statesSeen, &suspendedWhenArmed](const std::string& call,
                                                            TScraper& running) {
    if (call == kArmsTheTimer) suspendedWhenArmed.push_back(running.Suspended());
    for (const Event& event : row.events) {
      if (event.call != call) continue;
      statesSeen.push_back(running.State());
      switch (event.act) {
        case Act::Stop:
          running.Terminate();
          break;
        case Act::StopButton:
          if (running.Suspended()) running.Resume();
          running.Terminate();
          break;
        case Act::Fail:
          throw std::runtime_error(event.message);
        case Act::Abandon:
          running.Abandon();
          break;
        case Act::ReleaseHandOff:
          window.HandOff().ReleaseAll();
          break;
      }
    }
  };
  Start(FakeSetup());
  ASSERT_TRUE(run->WaitFinished(60s));
  const RunOutcome outcome = run->Outcome();
  run.reset();

  std::vector<RunState> expectedStates;
  for (const Event& event : row.events) expectedStates.push_back(event.state);
  EXPECT_EQ(statesSeen, expectedStates);
  EXPECT_EQ(Story(view.Texts()), row.log);
  EXPECT_EQ(BookCalls(), row.book);
  EXPECT_EQ(FetchedTargets(), row.fetched);
  const auto writes = std::count(row.book.begin(), row.book.end(), "WriteRow");
  EXPECT_EQ(RowUrls().size(), static_cast<std::size_t>(writes - (row.refusedRow > 0 ? 1 : 0)));
  const bool shown = std::count(row.book.begin(), row.book.end(), "Finish 1") == 1;
  EXPECT_EQ(view.CallsStartingWith("ShowResults "),
            shown ? std::vector<std::string>{"results.xlsx"} : std::vector<std::string>{});
  const auto pauses = static_cast<std::size_t>(std::count(row.log.begin(), row.log.end(), kPausing));
  EXPECT_EQ(view.CallsStartingWith("ArmResumeTimer "), std::vector<std::string>(pauses, "30000"));
  EXPECT_EQ(suspendedWhenArmed, std::vector<bool>(pauses, true));
  const bool ended = !row.log.empty() && row.log.back() == kEnded;
  EXPECT_EQ(LogFileCount(logFolder.path()), ended ? 1u : 0u);
  EXPECT_EQ(fakes.Alive(), 0u);

  // The outcome of a run that ended says what its log says: a stop that ended a phase
  // (no finish line then), an error line, the count of the pages lost.
  const auto acted = [&row](Act first, Act second) {
    return std::any_of(row.events.begin(), row.events.end(), [&](const Event& event) {
      return event.act == first || event.act == second;
    });
  };
  if (!ended) return;
  EXPECT_EQ(outcome.stopped, acted(Act::Stop, Act::StopButton) &&
                                std::count(row.log.begin(), row.log.end(), kCollected) == 0);
  EXPECT_EQ(outcome.phaseFailed,
            std::any_of(row.log.begin(), row.log.end(),
                        [](const std::string& text) { return text.starts_with("Ошибка: "); }));
  const std::string lost = Lost(static_cast<int>(outcome.failedListingPages),
                                static_cast<int>(outcome.failedCards));
  const bool anyLost = outcome.failedListingPages + outcome.failedCards > 0;
  EXPECT_EQ(std::count(row.log.begin(), row.log.end(), lost), anyLost ? 1 : 0) << lost;
}

const std::string kLong = Repeated("я", 250);
const std::string kServerError = "ERROR_Internal Server Error";
const std::string kNotFound = "ERROR_Not Found";
using S = RunState;

INSTANTIATE_TEST_SUITE_P(
    Table, RunStates,
    testing::Values(
        Row{"NothingHappens",
            {},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3),
             Fetched(Card(0)), Fetched(Card(1)), Fetched(Card(2)), kCollected, kOpening, kShown,
             kEnded},
            {"Open", "WriteRow", "WriteRow", "WriteRow", "Finish 1"},
            {kPage1, kPage2, Card(0), Card(1), Card(2)}},
        Row{"StopWhileStarting",
            {{Logs(kConnecting), S::Starting, Act::Stop}},
            {kStarted, kConnecting, kEnded},
            {},
            {}},
        Row{"StopWhileListing",
            {{Logs(Found(2)), S::Listing, Act::Stop}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), kEnded},
            {},
            {kPage1}},
        Row{"StopWhileFetchingCards",
            {{Logs(Fetched(Card(0))), S::Cards, Act::Stop}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3),
             Fetched(Card(0)), kOpening, kShown, kEnded},
            {"Open", "WriteRow", "Finish 1"},
            {kPage1, kPage2, Card(0)}},
        Row{"ListingFailsThenTheCardsFoundAreFetched",
            {{Logs(Found(2)), S::Listing, Act::Fail, kLong}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Error(Repeated("я", 200)), kPausing,
             Fetched(Card(0)), Fetched(Card(1)), kCollected, kOpening, kShown, kEnded},
            {"Open", "WriteRow", "WriteRow", "Finish 1"},
            {kPage1, Card(0), Card(1)}},
        Row{"StopDuringTheListingErrorPause",
            {{Logs(Found(2)), S::Listing, Act::Fail},
             {kArmsTheTimer, S::ErrorPause, Act::StopButton}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Error("сбой"), kPausing, kEnded},
            {"Open", "Finish 0"},
            {kPage1}},
        Row{"CardsFailThenTheFinishLine",
            {{Logs(Fetched(Card(1))), S::Cards, Act::Fail}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3),
             Fetched(Card(0)), Fetched(Card(1)), Error("сбой"), kPausing, kCollected, kOpening,
             kShown, kEnded},
            {"Open", "WriteRow", "Finish 1"},
            {kPage1, kPage2, Card(0), Card(1)}},
        Row{"StopDuringTheCardErrorPauseKeepsTheFinishLine",
            {{Logs(Fetched(Card(1))), S::Cards, Act::Fail},
             {kArmsTheTimer, S::ErrorPause, Act::StopButton}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3),
             Fetched(Card(0)), Fetched(Card(1)), Error("сбой"), kPausing, kCollected, kOpening,
             kShown, kEnded},
            {"Open", "WriteRow", "Finish 1"},
            {kPage1, kPage2, Card(0), Card(1)}},
        Row{"ARowThatCannotBeWrittenEndsTheCards",
            {},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3),
             Fetched(Card(0)), Fetched(Card(1)), Error("row 2 refused"), kPausing, kCollected,
             kOpening, kShown, kEnded},
            {"Open", "WriteRow", "WriteRow", "Finish 1"},
            {kPage1, kPage2, Card(0), Card(1)},
            {},
            2},
        Row{"AWorkbookThatCannotOpenGivesAnEmptyError",
            {},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3),
             Error(""), kPausing, kCollected, kEnded},
            {"Open", "Finish 0"},
            {kPage1, kPage2},
            {},
            0,
            true},
        Row{"EveryCardFailing",
            {},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3),
             AttemptFailed(Card(0), kServerError), Failed(Card(0), kServerError),
             AttemptFailed(Card(1), kServerError), Failed(Card(1), kServerError),
             AttemptFailed(Card(2), kServerError), Failed(Card(2), kServerError), Lost(0, 3),
             kCollected, kEnded},
            {"Open", "Finish 0"},
            {kPage1, kPage2, Card(0), Card(1), Card(2)},
            {{Card(0), kServerError}, {Card(1), kServerError}, {Card(2), kServerError}}},
        Row{"AFailedListingPageEndsItsChain",
            {},
            {kStarted, kConnecting, Fetched(kPage1), Found(2),
             AttemptFailed(kPage2, kNotFound), Failed(kPage2, kNotFound), Fetched(Card(0)),
             Fetched(Card(1)), Lost(1, 0), kCollected, kOpening, kShown, kEnded},
            {"Open", "WriteRow", "WriteRow", "Finish 1"},
            {kPage1, kPage2, Card(0), Card(1)},
            {{kPage2, kNotFound}}},
        // Pages lost for good are counted before the finish line, or, where a run has
        // none, before the end line, however the run ends.
        Row{"NoCardFoundAfterALostListingPage",
            {},
            {kStarted, kConnecting, AttemptFailed(kPage1, kNotFound), Failed(kPage1, kNotFound),
             Lost(1, 0), kEnded},
            {},
            {kPage1},
            {{kPage1, kNotFound}}},
        Row{"StopWhileListingAfterALostPage",
            {{Logs(Failed(kPage2, kNotFound)), S::Listing, Act::Stop}},
            {kStarted, kConnecting, AttemptFailed(kPage2, kNotFound), Failed(kPage2, kNotFound),
             Lost(1, 0), kEnded},
            {},
            {kPage2},
            {{kPage2, kNotFound}},
            0,
            false,
            {kPage2, kPage1}},
        Row{"StopWhileFetchingCardsAfterALostCard",
            {{Logs(Failed(Card(1), kServerError)), S::Cards, Act::Stop}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3),
             Fetched(Card(0)), AttemptFailed(Card(1), kServerError), Failed(Card(1), kServerError),
             kOpening, kShown, Lost(0, 1), kEnded},
            {"Open", "WriteRow", "Finish 1"},
            {kPage1, kPage2, Card(0), Card(1)},
            {{Card(1), kServerError}}},
        // A page is counted as soon as it is collected, even when its line then fails.
        Row{"ListingFailsAtALostPage",
            {{Logs(Failed(kPage2, kNotFound)), S::Listing, Act::Fail}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), AttemptFailed(kPage2, kNotFound),
             Failed(kPage2, kNotFound), Error("сбой"), kPausing, Fetched(Card(0)),
             Fetched(Card(1)), Lost(1, 0), kCollected, kOpening, kShown, kEnded},
            {"Open", "WriteRow", "WriteRow", "Finish 1"},
            {kPage1, kPage2, Card(0), Card(1)},
            {{kPage2, kNotFound}}},
        Row{"CardsFailAfterALostCard",
            {{Logs(Fetched(Card(2))), S::Cards, Act::Fail}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3),
             Fetched(Card(0)), AttemptFailed(Card(1), kServerError), Failed(Card(1), kServerError),
             Fetched(Card(2)), Error("сбой"), kPausing, Lost(0, 1), kCollected, kOpening, kShown,
             kEnded},
            {"Open", "WriteRow", "Finish 1"},
            {kPage1, kPage2, Card(0), Card(1), Card(2)},
            {{Card(1), kServerError}}},
        Row{"AbandonAfterALostCard",
            {{Logs(Failed(Card(0), kServerError)), S::Cards, Act::Abandon}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3),
             AttemptFailed(Card(0), kServerError), Failed(Card(0), kServerError)},
            {"Open"},
            {kPage1, kPage2, Card(0)},
            {{Card(0), kServerError}}},
        Row{"StopWhileACardIsTaken",
            {{"SetProgressHint 1 из 3, осталось 2", S::Cards, Act::Stop}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3), kEnded},
            {"Open", "Finish 0"},
            {kPage1, kPage2}},
        // A stop that comes while a worker ends (its line of a failed attempt) is seen by
        // the collect step: the finished worker is not collected.
        Row{"StopWhileAWorkerEnds",
            {{Logs(AttemptFailed(Card(0), kServerError)), S::Cards, Act::Stop}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3),
             AttemptFailed(Card(0), kServerError), kEnded},
            {"Open", "Finish 0"},
            {kPage1, kPage2, Card(0)},
            {{Card(0), kServerError}}},
        Row{"AbandonWhileListing",
            {{Logs(Found(2)), S::Listing, Act::Abandon}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2)},
            {},
            {kPage1}},
        Row{"AbandonWhileFetchingCards",
            {{Logs(Fetched(Card(0))), S::Cards, Act::Abandon}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Fetched(kPage2), Found(3),
             Fetched(Card(0))},
            {"Open"},
            {kPage1, kPage2, Card(0)}},
        Row{"AbandonDuringTheErrorPause",
            {{Logs(Found(2)), S::Listing, Act::Fail},
             {kArmsTheTimer, S::ErrorPause, Act::Abandon}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2), Error("сбой"), kPausing},
            {},
            {kPage1}},
        // The window lets go of its thread as the program quits: the error pause that
        // needs it then ends the run without a word.
        Row{"TheWindowLetsGoOfItsHandOffBeforeAnErrorPause",
            {{Logs(Found(2)), S::Listing, Act::ReleaseHandOff},
             {Logs(Found(2)), S::Listing, Act::Fail}},
            {kStarted, kConnecting, Fetched(kPage1), Found(2)},
            {},
            {kPage1}}),
    [](const testing::TestParamInfo<Row>& test) { return std::string(test.param.name); });

// A pause requested inside a report, or the error pause, holds the run at the pause point
// right after that report: no further call, no further fetch, no page step, until it is
// resumed (here by the test only: the resume timer does nothing).
struct PauseCase {
  const char* name;
  std::string failsAt;     // a view call that throws, so the run goes into its error pause
  std::string suspendsAt;  // a view call in which the run is suspended (the pause button)
  std::string heldAt;      // the last view call before the run is held
  std::vector<std::string> fetchedBefore;
  std::size_t rowsInTheEnd;
};
void PrintTo(const PauseCase& c, std::ostream* out) { *out << c.name; }

class PausedRun : public FakeRun, public testing::WithParamInterface<PauseCase> {};

TEST_P(PausedRun, HoldsAtItsNextPausePointUntilResumed) {
  const PauseCase& c = GetParam();
  fakes.SetPages(kBase, CatalogSite(SmallCatalog()));
  view.selection = {kBase + kPage1};
  onRunCall = [&c](const std::string& call, TScraper& running) {
    if (call == c.failsAt) throw std::runtime_error("сбой");
    if (call == c.suspendsAt) running.Suspend();
  };
  view.onResumeTimer = [] {};
  Start(FakeSetup());

  ASSERT_TRUE(run->WaitUntilHeld(10s));
  EXPECT_TRUE(run->Suspended());
  EXPECT_EQ(view.Calls().back(), c.heldAt);
  EXPECT_EQ(FetchedTargets(), c.fetchedBefore);
  EXPECT_TRUE(RowUrls().empty());  // held before the page step
  run->Resume();

  ASSERT_TRUE(run->WaitFinished(10s));
  run.reset();
  EXPECT_EQ(RowUrls().size(), c.rowsInTheEnd);
  const std::vector<std::string> story = Story(view.Texts());
  EXPECT_NE(std::find(story.begin(), story.end(), kCollected), story.end());
  EXPECT_EQ(story.back(), kEnded);
}

INSTANTIATE_TEST_SUITE_P(
    Points, PausedRun,
    testing::Values(
        PauseCase{"AfterAReport", "", Logs(kConnecting), Logs(kConnecting), {}, 3},
        PauseCase{"InTheCardLoop", "", Logs(Fetched(Card(0))), Logs(Fetched(Card(0))),
                  {kPage1, kPage2, Card(0)}, 3},
        PauseCase{"TheErrorPause", Logs(Found(2)), "", kArmsTheTimer, {kPage1}, 2},
        // The pause button during the error lines still lets the run arm its timer.
        PauseCase{"DuringTheErrorLines", Logs(Found(2)), Logs(Error("сбой")), kArmsTheTimer,
                  {kPage1}, 2}),
    [](const testing::TestParamInfo<PauseCase>& test) { return std::string(test.param.name); });

TEST_F(FakeRun, ALoopWaitingForItsWorkerHoldsAtItsSleep) {
  fakes.SetPages(kBase, CatalogSite(SmallCatalog()));
  fakes.Hold(kBase + Card(0));
  view.selection = {kBase + kPage1};
  Start(FakeSetup());
  ASSERT_TRUE(fakes.WaitForStarts(3, 10s));  // the first card's worker fetches on and on
  run->Suspend();
  ASSERT_TRUE(run->WaitUntilHeld(10s));
  ASSERT_TRUE(fakes.Release(kBase + Card(0)));
  EXPECT_TRUE(RowUrls().empty());
  run->Resume();

  ASSERT_TRUE(run->WaitFinished(10s));
  run.reset();
  EXPECT_EQ(RowUrls().size(), 3u);
}

TEST_F(FakeRun, SelectionSkipsItemsWithoutAUrlAndEndsAtTheWholeCatalog) {
  // A blank URL is taken but never fetched; the group header "0" crawls the whole
  // catalog and ends the walk, so the category below it is not read; test export keeps
  // five cards.
  fakes.SetPages(kBase, CatalogSite(MakeCatalog({3, 6, 4})));
  view.selection = {std::nullopt, std::string(" \t"), kBase + "/catalog/c0", std::string("0"),
                    kBase + "/catalog/c2"};
  view.testExport = true;
  RunToEnd(FakeSetup());

  const std::vector<std::string> started = fakes.Started();
  EXPECT_EQ(std::count(started.begin(), started.end(), " \t"), 0);
  const std::vector<std::string> fetched = FetchedTargets();
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "/catalog/c0"), 1);
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "/producers"), 1);
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "/catalog/c2"), 0);
  EXPECT_EQ(RowUrls().size(), 5u);
  const std::vector<std::string> texts = view.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), Found(16)), texts.end());  // 3 + 13
  EXPECT_NE(std::find(texts.begin(), texts.end(), kCollected), texts.end());
}

TEST_F(FakeRun, DuplicateCategoryIsCrawledTwiceButItsNextPageOnce) {
  fakes.SetPages(kBase, CatalogSite(MakeCatalog({5})));
  view.selection = {kBase + "/catalog/c0", kBase + "/catalog/c0"};
  RunToEnd(FakeSetup());

  const std::vector<std::string> fetched = FetchedTargets();
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "/catalog/c0"), 2);
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), ListingPageTarget("/catalog/c0", 2)), 1);
  EXPECT_EQ(RowUrls().size(), 9u);  // 4 + 4 + 1: the first page's producers twice
  EXPECT_EQ(std::count(fetched.begin(), fetched.end(), "/producers/maker-0-0"), 2);
}

TEST_F(FakeRun, NoCardFoundEndsWithoutWorkbookAndReportsAnUnwritableLog) {
  fakes.SetPages(kBase, CatalogSite(MakeCatalog({0})));
  view.selection = {kBase + "/catalog/c0"};
  RunSetup setup = FakeSetup();
  std::ofstream(logFolder.path() / "file") << "x";
  // A log file "inside" a regular file cannot be made.
  setup.logDirectory = logFolder.path() / "file";
  RunToEnd(std::move(setup));

  // The end line says the log was not written, and at no point that it was.
  const std::vector<std::string> texts = view.Texts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[2], Fetched("/catalog/c0"));
  EXPECT_EQ(texts[3], Found(0));
  const std::string failed = "Работа завершена, не удалось записать лог в ";
  ASSERT_EQ(texts[4].rfind(failed, 0), 0u) << texts[4];
  const std::string path = texts[4].substr(failed.size());
  EXPECT_TRUE(path.starts_with((logFolder.path() / "file" / "log-").string())) << path;
  EXPECT_TRUE(path.ends_with(std::string(".txt: ") + std::strerror(ENOTDIR))) << path;
  EXPECT_TRUE(BookCalls().empty());
}

TEST_F(FakeRun, ControlCharactersOfTheLogFolderBecomeBlanksInTheEndLine) {
  fakes.SetPages(kBase, CatalogSite(MakeCatalog({0})));
  view.selection = {kBase + "/catalog/c0"};
  RunSetup setup = FakeSetup();
  const std::filesystem::path folder = logFolder.path() / "line\nbreak\ttab\x7F";
  std::filesystem::create_directories(folder);
  setup.logDirectory = folder;
  RunToEnd(std::move(setup));

  const std::vector<std::string> texts = view.Texts();
  ASSERT_EQ(texts.size(), 5u);
  const std::string shownFolder = (logFolder.path() / "line break tab ").string();
  EXPECT_EQ(texts[4].rfind(kEnded + shownFolder + "/log-", 0), 0u) << texts[4];
  // The file itself is written where the folder really is.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().rfind("log-", 0), 0u);
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

}  // namespace

namespace {

// The card phase at the program's own pacing, with pages that take 0.45 s to come (half
// way between two of the loop's sleeps): the next card starts as soon as the last one is
// collected and its record committed, not at the loop's next sleep, which would come
// 50 ms later. The median gap, so that one slow wake-up of a loaded machine does not count.
TEST_F(FakeRun, TheNextCardStartsAsSoonAsTheLastOneIsCollected) {
  fakes.SetPages(kBase, CatalogSite(MakeCatalog({5}, 5)));
  std::vector<std::string> cards;
  for (int i = 0; i < 5; ++i) cards.push_back(Card(i));
  for (const std::string& card : cards) fakes.Hold(kBase + card);
  view.selection = {kBase + kPage1};
  RunSetup setup = FakeSetup();
  setup.clock.loopSleep = 100ms;
  Start(std::move(setup));

  std::vector<std::chrono::steady_clock::time_point> ends;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    ASSERT_TRUE(fakes.WaitForStarts(i + 2, 10s));  // the listing page, then card i
    std::this_thread::sleep_until(fakes.StartTimes().back() + 450ms);  // its transfer time
    ends.push_back(std::chrono::steady_clock::now());
    ASSERT_TRUE(fakes.Release(kBase + cards[i]));
  }
  ASSERT_TRUE(run->WaitFinished(10s));
  const std::vector<std::chrono::steady_clock::time_point> starts = fakes.StartTimes();
  ASSERT_EQ(starts.size(), cards.size() + 1);
  std::vector<double> gaps;
  for (std::size_t i = 0; i + 1 < cards.size(); ++i) {
    gaps.push_back(std::chrono::duration<double, std::milli>(starts[i + 2] - ends[i]).count());
  }
  std::sort(gaps.begin(), gaps.end());
  EXPECT_LT(gaps[gaps.size() / 2], 25.0) << "gaps " << testing::PrintToString(gaps) << " ms";
  EXPECT_EQ(RowUrls().size(), cards.size());
}

TEST_F(FakeRun, StartsKeepTwoLoopSleepsApartWhenPagesComeAtOnce) {
  fakes.SetPages(kBase, CatalogSite(SmallCatalog()));
  view.selection = {kBase + kPage1};
  RunSetup setup = FakeSetup();
  setup.clock.loopSleep = 20ms;
  RunToEnd(std::move(setup));
  const std::vector<std::chrono::steady_clock::time_point> starts = fakes.StartTimes();
  ASSERT_EQ(starts.size(), 5u);
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 40ms) << i;
}

}  // namespace
