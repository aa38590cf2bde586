// Figures for the history of runs and for the window's start-up over a full results store,
// printed. The store is made by the store's own code, the journal's calls as a run makes
// them (per card its line committed with its record, bench_card_record.h's records over
// an unchanged catalog): RUNS runs of CARDS records, the last of them left interrupted, as
// a window closed during its last card leaves it. Then, each the median of REPEATS:
//   - the store's run list (ListRuns), the history's rows (StoredRuns::Rows), and the
//     history window made, filled and shown by a click on the main window's «История…»,
//     with the memory each adds (none of them reads a record);
//   - the window's start-up: the session and the main window made, FormShow (the category
//     file) and the claim of the interrupted run as far as its question needs it
//     (ClaimInterruptedRunOutline), over that store and over an empty one; and, for
//     comparison, the claim that reads the whole run (ClaimInterruptedRun), which the
//     window's start-up made before and «Да» or «Нет» makes now.
//
//   bench_history [CARDS [RUNS [REPEATS]]]   (default 100000 20 5)
// The store goes into HISTORY_BENCH_DIR (default: the working folder). The commits wait
// for the disk (synchronous=FULL): on a tmpfs the store fills in a minute or two, on a
// real disk it takes far longer; the figures after the fill do not wait for the disk.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "app/program_folders.h"
#include "app/program_journal.h"
#include "app/program_session.h"
#include "app/stored_runs.h"
#include "app/window/main_window.h"
#include "bench/process_usage.h"
#include "bench/store/bench_card_record.h"
#include "bench/store/bench_store_open.h"
#include "fetch/curl_global.h"
#include "store/results_store.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCardsPerPage = 20;
const std::string kCategory = "https://127.0.0.1:1/catalog/milk";

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One run of `cards` records; ended unless `interrupted` (the store then goes without it).
void FillRun(ResultsStore& store, int cards, JournalTime& moment, bool interrupted) {
  FailOnNotes(store.RunStarted({{kCategory}, false, "https://127.0.0.1:1", moment}));
  std::vector<std::string> urls;
  for (int page = 0; page * kCardsPerPage < cards; ++page) {
    store.LogLine("01.01.2024 10:00:00: " + kCategory + "?page=" + std::to_string(page + 1) + ": успешно");
    for (int card = page * kCardsPerPage; card < cards && card < (page + 1) * kCardsPerPage; ++card)
      urls.push_back(CardRecord(card).cardUrl);
    store.LogLine("01.01.2024 10:00:00: Найдено " + std::to_string(urls.size()) + " производителей");
    FailOnNotes(store.CommitLines());
  }
  FailOnNotes(store.CardListReady(urls, true));
  for (int card = 0; card < cards; ++card) {
    moment += std::chrono::milliseconds(300);
    const ProducerRecord record = CardRecord(card);
    store.LogLine("01.01.2024 10:00:00: " + record.cardUrl + ": успешно");
    FailOnNotes(store.RecordFetched(card, record, moment));
  }
  if (interrupted) return;
  store.LogLine("01.01.2024 10:00:00: Сбор данных завершен");
  FailOnNotes(store.CompareWithPreviousRun().notes);
  FailOnNotes(store.RunEnded(RunEnd::Done, moment));
}

struct Figure {
  double seconds = 0;
  long bytes = 0;  // resident memory added
};

Figure Median(std::vector<Figure> figures) {
  std::sort(figures.begin(), figures.end(),
            [](const Figure& a, const Figure& b) { return a.seconds < b.seconds; });
  return figures[figures.size() / 2];
}

// `work` timed `repeats` times, each after `prepare`; the median.
Figure Measure(int repeats, const std::function<void()>& work,
               const std::function<void()>& prepare = [] {}) {
  std::vector<Figure> figures;
  for (int i = 0; i < repeats; ++i) {
    prepare();
    const long before = ResidentBytes();
    const Clock::time_point start = Clock::now();
    work();
    figures.push_back({SecondsSince(start), ResidentBytes() - before});
  }
  return Median(figures);
}

void Print(const char* what, const Figure& figure) {
  std::printf("%-58s %8.4f s  %+8.1f MiB resident\n", what, figure.seconds,
              static_cast<double>(figure.bytes) / (1024.0 * 1024.0));
}

// A program's session on `folder` (portable), with the program's journal there.
std::unique_ptr<ProgramSession> Session(const std::filesystem::path& folder) {
  RunSetup runs;
  runs.journal = std::make_shared<ProgramJournal>(folder);
  return std::make_unique<ProgramSession>(PortableFolders(folder), std::move(runs), nullptr);
}

// The start-up: the session and the window made, FormShow, shown, and the claim of the
// interrupted run as its question needs it. True when one was claimed.
bool StartUp(const std::filesystem::path& folder, std::unique_ptr<ProgramSession>& session,
             std::unique_ptr<TMainForm>& form) {
  session = Session(folder);
  form = std::make_unique<TMainForm>(MainFormSetup{"bench", session.get(), nullptr});
  if (!form->FormShow()) std::exit(1);
  form->show();
  QApplication::processEvents();
  return session->ClaimInterruptedRunOutline().has_value();
}

}  // namespace

int main(int argc, char** argv) {
  const CurlGlobal curl;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
  QApplication application(argc, argv);
  const int cards = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : kKeptEndedRuns;
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 5;
  if (cards < 1 || runs < 1 || repeats < 1) {
    std::fprintf(stderr, "usage: %s [CARDS [RUNS [REPEATS]]]\n", argv[0]);
    return 2;
  }
  const char* named = std::getenv("HISTORY_BENCH_DIR");
  const std::filesystem::path base = std::filesystem::path(named != nullptr ? named : ".") /
                                     ("bench-history-" + std::to_string(::getpid()));
  const std::filesystem::path full = base / "full";
  const std::filesystem::path empty = base / "empty";
  for (const auto& folder : {full, empty}) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "categories.txt") << "Молоко=" << kCategory << "\n";
  }

  const Clock::time_point filling = Clock::now();
  {
    JournalTime moment = std::chrono::system_clock::now();
    for (int run = 1; run <= runs; ++run) {
      auto store = OpenBenchStore(full / kStoreFileName);
      FillRun(*store, cards, moment, run == runs);
    }
  }
  std::printf("store of %d runs x %d records (the last interrupted) made in %.1f s: %ju bytes\n",
              runs, cards, SecondsSince(filling),
              static_cast<std::uintmax_t>(std::filesystem::file_size(full / kStoreFileName)));

  {  // The history, on one session, its store open as the program's is by then.
    auto session = Session(full);
    StoredRuns stored(*session);
    std::size_t rows = 0;
    (void)session->Store()->ListRuns();
    Print("ListRuns", Measure(repeats, [&] { rows = session->Store()->ListRuns()->size(); }));
    Print("the history's rows (StoredRuns::Rows)",
          Measure(repeats, [&] { rows = stored.Rows({{"Молоко", kCategory}})->size(); }));
    std::printf("rows: %zu\n", rows);
  }
  {
    std::unique_ptr<ProgramSession> session;
    std::unique_ptr<TMainForm> form;
    (void)StartUp(full, session, form);
    Print("«История…» clicked: the window made, filled and shown", Measure(1, [&] {
            form->HistoryButton->click();
            QApplication::processEvents();
          }));
    Print("«История…» clicked again: read again and shown", Measure(repeats, [&] {
            form->History()->hide();
            form->HistoryButton->click();
            QApplication::processEvents();
          }));
    std::printf("history rows shown: %d\n", form->History()->Runs->rowCount());
    form.reset();
  }

  std::unique_ptr<ProgramSession> session;
  std::unique_ptr<TMainForm> form;
  bool claimed = false;
  const auto drop = [&] {
    form.reset();
    session.reset();
  };
  Print("start-up over the empty store", Measure(repeats, [&] { claimed = StartUp(empty, session, form); }, drop));
  Print("start-up over the full store (its question's claim)",
        Measure(repeats, [&] { claimed = StartUp(full, session, form); }, drop));
  std::printf("interrupted run claimed: %s\n", claimed ? "yes" : "no");
  drop();
  Print("for comparison: the claim of the whole interrupted run", Measure(repeats, [&] {
          auto store = OpenBenchStore(full / kStoreFileName);
          claimed = store->ClaimInterruptedRun().has_value();
        }));
  std::printf("peak resident memory: %.1f MiB\n", static_cast<double>(PeakKilobytes()) / 1024.0);

  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
  return 0;
}
