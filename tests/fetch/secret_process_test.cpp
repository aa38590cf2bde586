// The pass phrase seen from outside a process that starts as the program does (the
// secret_probe child): gone from its environment block, no core dump, and no prompt on a
// terminal when it is missing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/catalog_server/catalog_test_server.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const char* const kPassphraseVariable = "PRODUCER_SCRAPER_KEY_PASSPHRASE";

// This process's environment without the pass phrase variable, plus `passphrase` as it.
std::vector<std::string> ProbeEnvironment(const std::optional<std::string>& passphrase) {
  std::vector<std::string> entries;
  const std::string prefix = std::string(kPassphraseVariable) + "=";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(prefix)) entries.emplace_back(*entry);
  }
  if (passphrase) entries.push_back(prefix + *passphrase);
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// One secret_probe child; killed (by its process id) and reaped if still there at the end.
class Probe {
 public:
  Probe(std::vector<std::string> args, std::vector<std::string> environment,
        const posix_spawn_file_actions_t& actions, const posix_spawnattr_t& attributes) {
    args.insert(args.begin(), SECRET_PROBE_PROGRAM);
    const auto argv = Pointers(args);
    const auto envp = Pointers(environment);
    if (posix_spawn(&pid_, SECRET_PROBE_PROGRAM, &actions, &attributes, argv.data(),
                    envp.data()) != 0) {
      pid_ = -1;
    }
  }
  ~Probe() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  pid_t Pid() const { return pid_; }

  // The exit status once the child has ended, within `bound`; none when it has not.
  std::optional<int> Wait(std::chrono::milliseconds bound) {
    for (const auto until = Clock::now() + bound; pid_ > 0 && Clock::now() < until;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
};

// Reads `fd` until `done` holds for what arrived, the stream ends, or `bound` has passed.
std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& done,
                      std::chrono::milliseconds bound) {
  std::string text;
  for (const auto until = Clock::now() + bound; !done(text) && Clock::now() < until;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;  // the end, or EIO once a terminal's last user is gone
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct SpawnSetUp {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetUp() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetUp() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
};

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) == 0) {
      read = ends[0];
      write = ends[1];
    }
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() { Close(read); }
  void CloseWrite() { Close(write); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

TEST(SecretProcess, TheEnvironmentBlockNoLongerShowsThePassphraseAndNoCoreIsDumped) {
  const std::string passphrase = "Probe-Secret-" + std::to_string(getpid()) + "-x7";
  Pipe input, output;
  ASSERT_GE(input.read, 0);
  ASSERT_GE(output.read, 0);
  SpawnSetUp setUp;
  posix_spawn_file_actions_adddup2(&setUp.actions, input.read, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&setUp.actions, output.write, STDOUT_FILENO);
  Probe probe({"settings", passphrase}, ProbeEnvironment(passphrase), setUp.actions,
              setUp.attributes);
  ASSERT_GT(probe.Pid(), 0);
  input.CloseRead();
  output.CloseWrite();

  const std::string report = ReadUntil(
      output.read, [](const std::string& text) { return text.find('\n') != std::string::npos; },
      20s);
  ASSERT_EQ(report, "dumpable=0 core=0,0 passphrase=same\n");
  // The settings are loaded: what any process allowed to read it sees of the environment.
  const std::string environment = FileText("/proc/" + std::to_string(probe.Pid()) + "/environ");
  if (environment.empty() && geteuid() != 0) {
    GTEST_SKIP() << "only a privileged process may read the environment of one not dumpable";
  }
  EXPECT_NE(environment.find("PATH="), std::string::npos) << "cannot read the environment";
  EXPECT_EQ(environment.find(passphrase), std::string::npos);

  input.CloseWrite();
  EXPECT_EQ(probe.Wait(20s), std::optional<int>(0));
}

// A pseudo-terminal whose other end becomes a child's controlling terminal.
struct Terminal {
  int master = -1;
  std::string otherEnd;
  Terminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
      return;
    }
    otherEnd = name;
  }
  ~Terminal() {
    if (master >= 0) close(master);
  }
};

TEST(SecretProcess, AMissingPassphraseFailsEachAttemptWithoutAskingOnTheTerminal) {
  CatalogTestServer server;
  server.SetPage("/p", "<html><body>Карточка</body></html>\n");
  const std::string url = server.Url("/p");
  Terminal terminal;
  ASSERT_FALSE(terminal.otherEnd.empty());
  SpawnSetUp setUp;
  // A session of its own, whose controlling terminal is the first one it opens: the pty.
  posix_spawnattr_setflags(&setUp.attributes, POSIX_SPAWN_SETSID);
  posix_spawn_file_actions_addopen(&setUp.actions, STDIN_FILENO, terminal.otherEnd.c_str(),
                                   O_RDWR, 0);
  posix_spawn_file_actions_adddup2(&setUp.actions, STDIN_FILENO, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&setUp.actions, STDIN_FILENO, STDERR_FILENO);
  Probe probe({"fetch", url}, ProbeEnvironment(std::nullopt), setUp.actions, setUp.attributes);
  ASSERT_GT(probe.Pid(), 0);

  const std::string screen = ReadUntil(
      terminal.master,
      [](const std::string& text) {
        return text.find("end\r\n") != std::string::npos ||
               text.find("pass phrase") != std::string::npos;
      },
      60s);
  ASSERT_EQ(screen.find("pass phrase"), std::string::npos) << screen;
  ASSERT_NE(screen.find("result=-1\r\n"), std::string::npos) << screen;
  int failures = 0;
  for (std::size_t at = screen.find(": ERROR_"); at != std::string::npos;
       at = screen.find(": ERROR_", at + 1)) {
    const std::size_t end = screen.find("\r\n", at);
    const std::string_view line = std::string_view(screen).substr(at, end - at);
    EXPECT_TRUE(line.ends_with(" для " + url)) << screen;
    EXPECT_GT(line.size(), std::string_view(": ERROR_ для ").size() + url.size()) << screen;
    ++failures;
  }
  EXPECT_EQ(failures, 3) << screen;
  EXPECT_EQ(server.Requests().size(), 0u);
  EXPECT_EQ(probe.Wait(20s), std::optional<int>(0));
}

}  // namespace
