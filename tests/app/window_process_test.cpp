// The real program as its own process on the offscreen platform: a termination signal
// ends it promptly with the exit status of a closed window, a file size limit's signal is
// ignored, and its start removes what a killed instance left in the temp folder and moves
// the finished workbooks that earlier versions left there into its results folder.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/window_test_support.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The program file beside a categories.txt, in a folder of its own (the program reads
// its files from its own folder): a hard link where the file system allows, else a copy.
fs::path PlaceProgram(const fs::path& folder) {
  const fs::path program = folder / "producer-scraper";
  std::error_code linked;
  fs::create_hard_link(PRODUCER_SCRAPER_PROGRAM, program, linked);
  if (linked) fs::copy_file(PRODUCER_SCRAPER_PROGRAM, program);
  std::ofstream(folder / "categories.txt") << "Рубрика=https://127.0.0.1:1/catalog\n";
  return program;
}

// The environment with TMPDIR, the platform and `site` set, each variable once.
std::vector<std::string> ProgramEnvironment(const fs::path& tempFolder,
                                            const std::string& site = "https://127.0.0.1:1") {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (!text.starts_with("TMPDIR=") && !text.starts_with("QT_QPA_PLATFORM=") &&
        !text.starts_with("PRODUCER_SCRAPER_BASE_URL="))
      variables.push_back(text);
  }
  variables.push_back("TMPDIR=" + tempFolder.string());
  variables.push_back("QT_QPA_PLATFORM=offscreen");
  variables.push_back("PRODUCER_SCRAPER_BASE_URL=" + site);
  return variables;
}

// Starts `program` with default handling of the termination signals and SIGXFSZ.
pid_t Start(const fs::path& program, std::vector<std::string> environment) {
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : kTerminationSignals) sigaddset(&defaults, signal);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = -1;
  const int error = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv, envp.data());
  posix_spawnattr_destroy(&attributes);
  return error == 0 ? child : -1;
}

// The signals of the status field `field` ("SigCgt:", "SigIgn:") of the process, as bits.
unsigned long long SignalSet(pid_t child, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(child) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stoull(line.substr(field.size()), nullptr, 16);
  return 0;
}

unsigned long long Bit(int signal) { return 1ull << (signal - 1); }

// True once the process catches all three termination signals (its handlers are set),
// polled for at most 30 s.
bool CatchesTerminationSignals(pid_t child) {
  unsigned long long wanted = 0;
  for (const int signal : kTerminationSignals) wanted |= Bit(signal);
  for (int poll = 0; poll < 1500; ++poll) {
    if ((SignalSet(child, "SigCgt:") & wanted) == wanted) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// The child's wait status once it has ended, polled for at most `limit`; nothing if it
// is still running then (it is then killed).
std::optional<int> EndedWithin(pid_t child, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(10ms);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return std::nullopt;
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void PrivateFolderWith(const fs::path& folder, const std::string& file) {
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all);
  std::ofstream(folder / file) << "PK";
}

TEST(ProgramProcess, ATerminationSignalEndsItAsClosingTheWindowAndItsStartClearsLeftovers) {
  TempFolder programFolder;
  const fs::path program = PlaceProgram(programFolder.path());
  const fs::path results = programFolder.path() / "results";  // a portable program's
  const mode_t mask = ::umask(022);
  ::umask(mask);
  int round = 0;
  for (const int signal : kTerminationSignals) {
    SCOPED_TRACE(signal);
    TempFolder temp;
    const fs::path unfinished = temp.path() / "producer-scraper-Unf1n1";
    const fs::path finished = temp.path() / "producer-scraper-F1n1sh";
    PrivateFolderWith(unfinished, "Производители 2024-02-01 10-00-00.xlsx.part");
    PrivateFolderWith(finished, "Производители 2024-02-01 10-00-00.xlsx");

    const pid_t child = Start(program, ProgramEnvironment(temp.path()));
    ASSERT_GT(child, 0);
    if (!CatchesTerminationSignals(child)) {
      EndedWithin(child, 0ms);
      FAIL() << "the program never set its signal handlers";
    }
    // A write past a file size limit fails instead of ending the program.
    EXPECT_NE(SignalSet(child, "SigIgn:") & Bit(SIGXFSZ), 0u);
    ASSERT_EQ(::kill(child, signal), 0);
    const std::optional<int> status = EndedWithin(child, 20s);
    ASSERT_TRUE(status.has_value()) << "still running 20 s after the signal";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by the signal itself";
    if (WIFEXITED(*status)) {
      EXPECT_EQ(WEXITSTATUS(*status), 0);
    }

    EXPECT_FALSE(fs::exists(unfinished));
    EXPECT_FALSE(fs::exists(finished));
    const std::string name = std::string("Производители 2024-02-01 10-00-00") +
                             (++round > 1 ? " (" + std::to_string(round) + ")" : "") + ".xlsx";
    EXPECT_EQ(ReadBytes(results / name), "PK");
    struct stat info {};
    ASSERT_EQ(::stat((results / name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~mask);
  }
  for (const auto& entry : fs::directory_iterator(programFolder.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("log-")) << entry.path();
}

// Without a site the program asks for one before its window shows; a termination signal
// then ends it all the same, and nothing that follows is asked.
TEST(ProgramProcess, ATerminationSignalEndsItWhileItAsksForTheSite) {
  TempFolder programFolder, temp;
  const pid_t child = Start(PlaceProgram(programFolder.path()), ProgramEnvironment(temp.path(), ""));
  ASSERT_GT(child, 0);
  if (!CatchesTerminationSignals(child)) {
    EndedWithin(child, 0ms);
    FAIL() << "the program never set its signal handlers";
  }
  std::this_thread::sleep_for(500ms);  // time for the dialog to come up
  ASSERT_EQ(::kill(child, SIGTERM), 0);
  const std::optional<int> status = EndedWithin(child, 20s);
  ASSERT_TRUE(status.has_value()) << "still running 20 s after the signal";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
