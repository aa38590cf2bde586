// A second program around the results store for the tests: it holds, claims or commits
// runs in its own process so that a test can see another instance, kill one with SIGKILL
// mid-commit, or fill a disk. It reports on standard output, one fact per line, and
// waits for its standard input to close before it leaves (unless said otherwise).
//
//   hold STORE          starts a run with a card list of 3 and a record; "holding <id>";
//                       a line "end" ends the run ("ended")
//   claim STORE         "claimed <id>" or "none", then holds the claim
//   commit STORE COUNT  commits records 0 .. COUNT-1, each after its card line, and
//                       writes "committed <i>" after each commit has returned
//   open-read-only FOLDER  "reason <why>": the store in FOLDER opened with FOLDER mounted
//                       read-only for this process ("opened" when it opens)
//   fill-limit STORE BYTES      a file size limit BYTES above the store's files now
//   fill-tmpfs FOLDER BYTES     a private tmpfs of BYTES at FOLDER, the store in it
//                       both: commits records until the disk is full, then 50 more;
//                       writes "note <text>" per note, "committed <count>" of commits
//                       that returned before the first note; ends the run; then, with
//                       room again, whether it is offered ("offered", "not offered"),
//                       how it ended ("ended <done|...|->") and what the store holds of
//                       it: "stored <records>", "paired <records with their card line>",
//                       "lines <card lines>", "contiguous <0|1>"
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include "store/results_store.h"
#include "store/store_values.h"
#include "tests/store/store_samples.h"

namespace {

using namespace store_test;

constexpr int kFillCalls = 5000;
constexpr int kCallsAfterFailure = 50;

void Say(const std::string& fact) { std::cout << fact << std::endl; }

void WaitForInputEnd() {
  std::string line;
  while (std::getline(std::cin, line)) {
  }
}

std::unique_ptr<ResultsStore> OpenOrSay(const std::filesystem::path& file) {
  StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(file);
  if (!store) {
    Say("cannot open " + store.reason());
    std::exit(2);
  }
  return std::move(*store);
}

void StartWithCards(ResultsStore& store, int cards) {
  for (const std::string& note : store.RunStarted(SampleStart())) Say("note " + note);
  for (const std::string& note : store.CardListReady(CardUrls(cards))) Say("note " + note);
}

JournalNotes CommitCard(ResultsStore& store, int position) {
  store.LogLine(CardLine(position));
  return store.RecordFetched(position, SampleRecord(position), At(position));
}

int Hold(const std::filesystem::path& file) {
  auto store = OpenOrSay(file);
  StartWithCards(*store, 3);
  for (const std::string& note : CommitCard(*store, 0)) Say("note " + note);
  Say("holding " + std::to_string(store->ListRuns()->back().id));
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "end") {
      for (const std::string& note : store->RunEnded(RunEnd::Done, At(100))) Say("note " + note);
      Say("ended");
    }
  }
  return 0;
}

int Claim(const std::filesystem::path& file) {
  auto store = OpenOrSay(file);
  std::optional<InterruptedRun> run = store->ClaimInterruptedRun();
  Say(run ? "claimed " + std::to_string(run->id) : "none");
  WaitForInputEnd();
  return 0;
}

int Commit(const std::filesystem::path& file, int count) {
  auto store = OpenOrSay(file);
  StartWithCards(*store, count);
  for (int position = 0; position < count; ++position) {
    const JournalNotes notes = CommitCard(*store, position);
    Say(notes.empty() ? "committed " + std::to_string(position) : "note " + notes[0]);
  }
  Say("done");
  WaitForInputEnd();
  return 0;
}

// The run ended after its store stopped writing: it is not offered, and its end and what
// it committed are there once the store has room again.
void ReportStored(const std::filesystem::path& file) {
  auto store = OpenOrSay(file);
  Say(store->ClaimInterruptedRun() ? "offered" : "not offered");
  const std::vector<RunSummary> runs = *store->ListRuns();
  if (runs.empty()) return Say("stored none");
  Say(std::string("ended ") + (runs.back().how ? RunEndWord(*runs.back().how) : "-"));
  const std::vector<ProducerRecord> records = *store->RunRecords(runs.back().id);
  const std::vector<std::string> logLines = *store->RunLogLines(runs.back().id);
  const std::set<std::string> lines(logLines.begin(), logLines.end());
  int paired = 0;
  bool contiguous = true;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const int position = static_cast<int>(i);  // records come in card-list order
    contiguous = contiguous && records[i] == SampleRecord(position);
    paired += contiguous && lines.count(CardLine(position)) > 0 ? 1 : 0;
  }
  const auto cardLines = std::count_if(logLines.begin(), logLines.end(),
                                       [](const std::string& line) {
                                         return line.find(": успешно") != std::string::npos;
                                       });
  Say("stored " + std::to_string(records.size()));
  Say("paired " + std::to_string(paired));
  Say("lines " + std::to_string(cardLines));
  Say(std::string("contiguous ") + (contiguous ? "1" : "0"));
}

void FillUntilFull(ResultsStore& store) {
  int committed = 0;
  int notes = 0;
  for (int position = 0, after = 0; position < kFillCalls && after < kCallsAfterFailure; ++position) {
    for (const std::string& note : CommitCard(store, position)) {
      Say("note " + note);
      ++notes;
    }
    if (notes == 0) ++committed;
    else ++after;
  }
  for (const std::string& note : store.RunEnded(RunEnd::Done, At(kFillCalls))) Say("note " + note);
  Say("committed " + std::to_string(committed));
}

std::uintmax_t SizeOrZero(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  return error ? 0 : size;
}

int FillLimit(const std::filesystem::path& file, rlim_t room) {
  std::signal(SIGXFSZ, SIG_IGN);
  std::unique_ptr<ResultsStore> store = OpenOrSay(file);
  StartWithCards(*store, kFillCalls);
  std::filesystem::path wal = file;
  wal += "-wal";
  const rlim_t now = static_cast<rlim_t>(std::max(SizeOrZero(file), SizeOrZero(wal)));
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const rlim_t hard = limit.rlim_max;
  limit.rlim_cur = now + room;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return Say("unavailable setrlimit"), 0;
  FillUntilFull(*store);
  store.reset();
  limit.rlim_cur = hard;
  setrlimit(RLIMIT_FSIZE, &limit);
  ReportStored(file);
  return 0;
}

int OpenReadOnly(const std::filesystem::path& folder) {
  const char* where = folder.c_str();
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount(where, where, nullptr, MS_BIND, nullptr) != 0 ||
      mount(nullptr, where, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    return Say(std::string("unavailable ") + std::strerror(errno)), 0;
  }
  StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(folder / "runs.sqlite");
  Say(store ? "opened" : "reason " + store.reason());
  return 0;
}

int FillTmpfs(const std::filesystem::path& folder, const std::string& bytes) {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return Say(std::string("unavailable ") + std::strerror(errno)), 0;
  }
  const std::string options = "size=" + bytes;
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return Say(std::string("unavailable ") + std::strerror(errno)), 0;
  }
  const std::filesystem::path file = folder / "runs.sqlite";
  const std::filesystem::path filler = folder / "filler";
  {
    std::unique_ptr<ResultsStore> store = OpenOrSay(file);
    StartWithCards(*store, kFillCalls);
    std::ofstream(filler) << std::string(64 * 1024, 'x');  // room for the report below
    FillUntilFull(*store);
  }
  std::filesystem::remove(filler);
  ReportStored(file);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hold" && argc == 3) return Hold(argv[2]);
  if (mode == "claim" && argc == 3) return Claim(argv[2]);
  if (mode == "commit" && argc == 4) return Commit(argv[2], std::atoi(argv[3]));
  if (mode == "fill-limit" && argc == 4) return FillLimit(argv[2], std::strtoull(argv[3], nullptr, 10));
  if (mode == "fill-tmpfs" && argc == 4) return FillTmpfs(argv[2], argv[3]);
  if (mode == "open-read-only" && argc == 3) return OpenReadOnly(argv[2]);
  std::cerr << "usage: see the comment at the top of store_test_driver.cpp\n";
  return 64;
}
