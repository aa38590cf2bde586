// A child process of the store's tests: the test driver started with arguments, its
// standard input and output on pipes, read line by line with a time limit, and ended by
// its process id (SIGKILL) when the object goes if it still runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class StoreProcess {
 public:
  explicit StoreProcess(const std::vector<std::string>& arguments);
  ~StoreProcess();
  StoreProcess(const StoreProcess&) = delete;
  StoreProcess& operator=(const StoreProcess&) = delete;

  // The next line the child wrote, without its newline; none at its end or after `limit`.
  std::optional<std::string> ReadLine(std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Reads lines until one begins with `prefix` and returns it; none as ReadLine.
  std::optional<std::string> ReadLineStartingWith(const std::string& prefix);
  void WriteLine(const std::string& line);
  void CloseInput();
  void Kill();    // SIGKILL, then waits for the child
  int Wait();     // the exit status as waitpid gives it

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffered_;
};
