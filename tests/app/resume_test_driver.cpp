// A small program around the program's own run, for the tests that kill it: the run of
// the program's session and set-up (real fetch workers with the test certificates, an
// .xlsx workbook in a given folder) on the program's journal in a given folder, whose log
// it watches and prints. No window toolkit.
//
//   resume_test_driver COMMAND FOLDER BASE_URL RESULTS_FOLDER [OPTION...] [LISTING_URL...]
//
// COMMAND: run (a new run of the listing URLs), resume (the interrupted run, "Да"),
// dismiss (the interrupted run, "Нет"), offer (claims the interrupted run and holds it
// until its input ends). FOLDER holds runs.sqlite and the log files. Options:
// --file-size-limit N (no file may grow more than N bytes past what the store has once it
// is open: a full disk), --read-only (FOLDER is mounted read-only for this process).
//
// Output, one line each: "line <log line>" for every line of the run's log, in its order,
// "shown <path>" for the workbook shown, "offered <records> <cards or ->" and "question <text>" (its
// line break as " / ") for a claimed run, "none" when there is none, "unavailable <why>"
// when an option cannot be had here, and "end" when the run or the dismissal is over.
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/interrupted_run.h"
#include "app/program_folders.h"
#include "app/program_journal.h"
#include "app/program_run_setup.h"
#include "app/program_session.h"
#include "fetch/curl_global.h"
#include "scraper/scraper.h"
#include "scraper/xlsx_results_workbook.h"
#include "tests/support/test_certs.h"

namespace {

using namespace std::chrono_literals;

std::mutex outputMutex;

void Say(const std::string& text) {
  std::lock_guard lock(outputMutex);
  std::cout << text << std::endl;
}

// Prints the lines of a log as they come, in their order, until its state is Ended.
void PrintLog(RunLog& log) {
  std::mutex mutex;
  std::condition_variable woken;
  bool news = true;
  log.Watch([&] {
    std::lock_guard lock(mutex);
    news = true;
    woken.notify_all();
  });
  for (std::size_t printed = 0;;) {
    {
      std::unique_lock lock(mutex);
      woken.wait(lock, [&] { return news; });
      news = false;
    }
    const RunLogNews read = log.News(printed);
    for (const std::string& line : read.lines) Say("line " + line);
    printed = read.firstLine + read.lines.size();
    if (read.state == RunState::Ended) break;
  }
  log.Watch(nullptr);
}

struct Arguments {
  std::string command;
  std::filesystem::path folder;
  std::string baseUrl;
  std::filesystem::path resultsFolder;
  long fileSizeLimit = 0;
  bool readOnly = false;
  std::vector<std::optional<std::string>> selection;
};

Arguments Parse(int argc, char** argv) {
  Arguments arguments;
  arguments.command = argv[1];
  arguments.folder = argv[2];
  arguments.baseUrl = argv[3];
  arguments.resultsFolder = argv[4];
  for (int i = 5; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--file-size-limit" && i + 1 < argc) {
      arguments.fileSizeLimit = std::stol(argv[++i]);
    } else if (word == "--read-only") {
      arguments.readOnly = true;
    } else {
      arguments.selection.emplace_back(word);
    }
  }
  return arguments;
}

// The folder, read-only for this process only (a private mount namespace).
bool MountReadOnly(const std::filesystem::path& folder) {
  const char* where = folder.c_str();
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(where, where, nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, where, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    Say(std::string("unavailable ") + std::strerror(errno));
    return false;
  }
  return true;
}

std::uintmax_t SizeOrZero(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  return error ? 0 : size;
}

// Files may grow `room` bytes past the store's files as they are now.
bool LimitFileSize(const std::filesystem::path& store, long room) {
  std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
  std::filesystem::path wal = store;
  wal += "-wal";
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(std::max(SizeOrZero(store), SizeOrZero(wal))) +
                   static_cast<rlim_t>(room);
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
    Say(std::string("unavailable ") + std::strerror(errno));
    return false;
  }
  return true;
}

RunSetup DriverSetup(const Arguments& arguments, std::shared_ptr<RunJournal> journal) {
  const FetchConfig client = TestClientFetchConfig();
  Settings settings;
  settings.baseUrl = arguments.baseUrl;
  settings.keyPassphrase = client.keyPassphrase;
  settings.caFile = client.caFile;
  RunSetup setup = ProgramRunSetup(settings, PortableFolders(arguments.folder), arguments.resultsFolder);
  setup.fetch.certFile = client.certFile;
  setup.fetch.keyFile = client.keyFile;
  setup.fetch.timings.attempts = 2;
  setup.fetch.timings.retryPause = 20ms;
  setup.fetch.timings.finalWait = 20ms;
  setup.clock.loopSleep = 5ms;
  setup.workbook = [folder = arguments.resultsFolder](WorkbookLog log) {
    return std::unique_ptr<ResultsWorkbook>(
        std::make_unique<XlsxResultsWorkbook>(std::move(log), folder));
  };
  setup.journal = std::move(journal);
  setup.logDirectory = arguments.folder;
  setup.openResults = [](const std::filesystem::path& file, std::stop_token) {
    Say("shown " + file.string());
    return true;
  };
  return setup;
}

std::string OneLineQuestion(const InterruptedRun& run) {
  std::string text = InterruptedRunQuestion(run, {});
  for (std::size_t at; (at = text.find('\n')) != std::string::npos;) text.replace(at, 1, " / ");
  return text;
}

int Drive(const Arguments& arguments) {
  if (arguments.readOnly && !MountReadOnly(arguments.folder)) return 0;
  auto journal = std::make_shared<ProgramJournal>(arguments.folder);
  std::shared_ptr<const InterruptedRun> claimed;
  if (arguments.command != "run") {
    std::optional<InterruptedRun> found = journal->ClaimInterruptedRun();
    if (!found) return Say("none"), 0;
    Say("offered " + std::to_string(found->records.size()) + " " +
        (found->cardUrls ? std::to_string(found->cardUrls->size()) : "-"));
    Say("question " + OneLineQuestion(*found));
    claimed = std::make_shared<const InterruptedRun>(std::move(*found));
  }
  if (arguments.command == "offer") {
    for (std::string ignored; std::getline(std::cin, ignored);) {
    }
    return 0;
  }
  if (arguments.fileSizeLimit > 0) {
    (void)journal->ClaimInterruptedRun();  // opens the store, so its size is known
    if (!LimitFileSize(journal->File(), arguments.fileSizeLimit)) return 0;
  }

  ProgramSession session(PortableFolders(arguments.folder), DriverSetup(arguments, journal),
                         nullptr);
  if (arguments.command == "dismiss") {
    PrintLog(*session.DismissInterruptedRun(claimed, {}));
    return Say("end"), 0;
  }
  RunRequest request;
  request.inputs.selection = arguments.selection;
  request.continued = claimed;
  MadeRun made = session.MakeRun(request);
  if (!made.run) return Say("refused" + made.refusal), 1;
  made.run->Resume();
  PrintLog(*made.run->Log());
  made.run.reset();
  session.WaitForThreads();
  return Say("end"), 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: resume_test_driver COMMAND FOLDER BASE_URL RESULTS_FOLDER [...]\n";
    return 2;
  }
  CurlGlobal curl;
  return Drive(Parse(argc, argv));
}
