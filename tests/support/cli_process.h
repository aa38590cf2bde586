// The command-line program as a child process for tests and benchmarks: started with its arguments, a
// working directory and an environment of the test's own (the test process's, without the
// program's settings, the session bus and TMPDIR, plus what the test sets), its standard
// output and error in files, or its standard error on a terminal (a pseudo-terminal the
// test reads). Every wait is bounded.
//
// Threads: one test thread uses an object; the terminal's reader is a thread of its own.
// Ownership: the object owns the child and ends it (SIGKILL, by its process id) when it
// goes while the child still runs.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct CliStart {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path workingDirectory;
  std::map<std::string, std::string> environment;  // set over the test's own
  std::filesystem::path outputFolder;              // gets stdout.txt and stderr.txt
  bool errorOnTerminal = false;                    // standard error on a pseudo-terminal
};

class CliProcess {
 public:
  explicit CliProcess(const CliStart& start);  // throws std::runtime_error when it cannot start
  ~CliProcess();

  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // The exit status once the child has ended within `bound` (128 + the signal's number
  // when a signal ended it); none while it still runs.
  std::optional<int> Wait(std::chrono::milliseconds bound);
  // What the child used, once it has ended: CPU time (user and system, all threads) and
  // its peak resident memory.
  double CpuSeconds() const;
  long PeakKilobytes() const { return usage_.ru_maxrss; }
  void Signal(int signal);

  std::string Output() const;  // standard output so far
  std::string Errors() const;  // standard error so far (the terminal's bytes, too)
  // Waits until standard output holds `text` at least `times` times; false after `bound`.
  bool WaitForOutput(const std::string& text, int times, std::chrono::milliseconds bound) const;

 private:
  void ReadTerminal();

  std::filesystem::path outputFile_;
  std::filesystem::path errorFile_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  rusage usage_{};
  int terminal_ = -1;  // the pseudo-terminal's master side
  mutable std::mutex terminalMutex_;
  std::string terminalBytes_;
  std::thread terminalReader_;
};

// How many times `text` occurs in `in`.
int Occurrences(const std::string& in, const std::string& text);
// The lines of `text` (split at LF; a CR before it is dropped).
std::vector<std::string> Lines(const std::string& text);
std::string ReadFile(const std::filesystem::path& file);
