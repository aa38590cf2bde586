/*
 * Starts a child with posix_spawn, polls for its end and reads back what it wrote. The constructor
 * prepares arguments, environment and descriptors, and with a terminal also starts a thread that
 * gathers the bytes under a mutex. Wait reaps the child and records its status and resource use;
 * that status then tells Signal and the destructor that the process id is no longer theirs to use.
 * Output is reread from its file on each call, so it can be polled while the child runs.
 */
#include "tests/support/cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Takes a whole "NAME=value" entry. The prefixes ending in "=" match one exact name, so
// "TMPDIR=/x" goes and "TMPDIR2=/x" stays, while the first matches any name that begins with it.
bool Dropped(const std::string& variable) {
  for (const char* prefix : {"PRODUCER_SCRAPER_", "DBUS_SESSION_BUS_ADDRESS=", "TMPDIR="})
    if (variable.starts_with(prefix)) return true;
  return false;
}

std::vector<std::string> Environment(const std::map<std::string, std::string>& set) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    const std::string name = text.substr(0, text.find('='));
    // Names in `set` are skipped here and appended below, so none appears twice. The appended ones
    // do not pass through Dropped, so a test can still set TMPDIR itself.
    if (!Dropped(text) && !set.contains(name)) variables.push_back(text);
  }
  for (const auto& [name, value] : set) variables.push_back(name + "=" + value);
  return variables;
}

}  // namespace

CliProcess::CliProcess(const CliStart& start)
    : outputFile_(start.outputFolder / "stdout.txt"),
      errorFile_(start.outputFolder / "stderr.txt") {
  std::vector<std::string> arguments{start.program.string()};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  // These pointers lead into the strings of `arguments`, which must stay unchanged until
  // posix_spawn returns; envp depends on `environment` in the same way.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = Environment(start.environment);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Actions run in the order added, so a relative output path below, or a relative program path,
  // is resolved in the working directory.
  posix_spawn_file_actions_addchdir_np(&actions, start.workingDirectory.c_str());
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile_.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int terminalSide = -1;
  if (start.errorOnTerminal) {
    if (openpty(&terminal_, &terminalSide, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    posix_spawn_file_actions_adddup2(&actions, terminalSide, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, terminal_);
    posix_spawn_file_actions_addclose(&actions, terminalSide);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  // The signals the test sends, and the file size limit's, have their default handling,
  // whatever the test runner set: what the program does with them is its own doing.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Without this flag the signal set above would be ignored.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int error = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its copy of the child's side, or the reader would never see the
  // terminal end and joining it would hang.
  if (terminalSide >= 0) ::close(terminalSide);
  // posix_spawn returns the error number itself. The destructor does not run when a constructor
  // throws, so the terminal is closed here.
  if (error != 0) {
    if (terminal_ >= 0) ::close(terminal_);
    throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(error));
  }
  if (terminal_ >= 0) terminalReader_ = std::thread([this] { ReadTerminal(); });
}

CliProcess::~CliProcess() {
  if (!status_) {
    ::kill(pid_, SIGKILL);
    int ignored = 0;
    ::waitpid(pid_, &ignored, 0);
  }
  if (terminalReader_.joinable()) terminalReader_.join();  // the terminal ends with the child
  if (terminal_ >= 0) ::close(terminal_);
}

// Until the child's side closes (EIO once the child has ended).
void CliProcess::ReadTerminal() {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    // Locked only for the append, so Errors need not wait while a read blocks.
    std::lock_guard lock(terminalMutex_);
    terminalBytes_.append(buffer, static_cast<std::size_t>(got));
  }
}

std::optional<int> CliProcess::Wait(std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!status_) {
    int status = 0;
    if (::wait4(pid_, &status, WNOHANG, &usage_) == pid_) {
      // A child ended by SIGKILL (9) gives 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    // Checked after the poll, so even a zero bound looks once.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(10ms);
  }
  // Joined so that Errors is complete once a status is returned.
  if (status_ && terminalReader_.joinable()) terminalReader_.join();
  return status_;
}

// Zero until Wait has reaped the child.
double CliProcess::CpuSeconds() const {
  const auto seconds = usage_.ru_utime.tv_sec + usage_.ru_stime.tv_sec;
  const auto microseconds = usage_.ru_utime.tv_usec + usage_.ru_stime.tv_usec;
  return static_cast<double>(seconds) + static_cast<double>(microseconds) / 1e6;
}

void CliProcess::Signal(int signal) {
  // A reaped child's id may already belong to another process.
  if (!status_) ::kill(pid_, signal);
}

std::string CliProcess::Output() const { return ReadFile(outputFile_); }

std::string CliProcess::Errors() const {
  if (terminal_ < 0) return ReadFile(errorFile_);
  std::lock_guard lock(terminalMutex_);
  return terminalBytes_;
}

bool CliProcess::WaitForOutput(const std::string& text, int times,
                               std::chrono::milliseconds bound) const {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // Searching the whole file each time also finds text that arrived in pieces.
  while (Occurrences(Output(), text) < times) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Matches do not overlap: "aa" occurs once in "aaa".
int Occurrences(const std::string& in, const std::string& text) {
  int count = 0;
  for (std::size_t at = in.find(text); at != std::string::npos;
       at = in.find(text, at + text.size()))
    ++count;
  return count;
}

// A final newline adds no empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A file that cannot be opened reads as empty.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}
