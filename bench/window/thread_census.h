// Watches the threads of its own process from a thread of its own, once a second: which
// threads Qt's pool started (their name is "Thread (pooled)") and what they spent, CPU
// and context switches, by the last look. A pooled thread lives at least 30 s after its
// last task, so one look a second sees every one. What the census thread spends itself
// is counted apart, so that the caller can leave it out of the process's figures.
// Linux only (/proc); for the benchmarks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "bench/process_usage.h"

struct ThreadFigures {
  double cpuSeconds = 0;
  long contextSwitches = 0;
};

class ThreadCensus {
 public:
  ThreadCensus() : thread_([this] { Watch(); }) {}
  ~ThreadCensus() { Stop(); }
  ThreadCensus(const ThreadCensus&) = delete;
  ThreadCensus& operator=(const ThreadCensus&) = delete;

  // Takes a last look and ends the census thread.
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    woken_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  int PooledThreadsSeen() const { return static_cast<int>(pooled_.size()); }
  ThreadFigures Pooled() const {
    ThreadFigures sum;
    for (const auto& [tid, figures] : pooled_) {
      sum.cpuSeconds += figures.cpuSeconds;
      sum.contextSwitches += figures.contextSwitches;
    }
    return sum;
  }
  ThreadFigures Own() const { return own_; }

 private:
  void Watch() {
    std::unique_lock lock(mutex_);
    while (!woken_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; })) Look();
    Look();
    own_ = {ThreadCpuSeconds(), ThreadContextSwitches()};
  }

  void Look() {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
      std::string name;
      std::getline(std::ifstream(task.path() / "comm"), name);
      if (name != "Thread (pooled)") continue;
      ThreadFigures figures;
      long long runNanoseconds = 0;
      std::ifstream(task.path() / "schedstat") >> runNanoseconds;
      figures.cpuSeconds = static_cast<double>(runNanoseconds) / 1e9;
      std::ifstream status(task.path() / "status");
      for (std::string line; std::getline(status, line);) {
        if (line.find("ctxt_switches:") != std::string::npos) {
          figures.contextSwitches += std::stol(line.substr(line.find(':') + 1));
        }
      }
      pooled_[task.path().filename().string()] = figures;
    }
  }

  std::mutex mutex_;
  std::condition_variable woken_;
  bool stop_ = false;
  std::map<std::string, ThreadFigures> pooled_;  // by thread id; read after Stop()
  ThreadFigures own_;
  std::thread thread_;
};
