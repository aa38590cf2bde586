// What the benchmarks measure of their own process: CPU time (user and system, all
// threads, or the calling thread alone), context switches (voluntary and forced), the
// peak resident memory so far and the resident memory now. Any thread may call them.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

inline double Seconds(const timeval& user, const timeval& system) {
  const auto seconds = user.tv_sec + system.tv_sec;
  const auto microseconds = user.tv_usec + system.tv_usec;
  return static_cast<double>(seconds) + static_cast<double>(microseconds) / 1e6;
}

inline rusage Usage(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return usage;
}

inline double CpuSeconds() {
  const rusage usage = Usage(RUSAGE_SELF);
  return Seconds(usage.ru_utime, usage.ru_stime);
}

inline double ThreadCpuSeconds() {
  const rusage usage = Usage(RUSAGE_THREAD);
  return Seconds(usage.ru_utime, usage.ru_stime);
}

// Of every thread of the process, the ended ones too.
inline long ContextSwitches() {
  const rusage usage = Usage(RUSAGE_SELF);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

inline long ThreadContextSwitches() {
  const rusage usage = Usage(RUSAGE_THREAD);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

inline long PeakKilobytes() { return Usage(RUSAGE_SELF).ru_maxrss; }

inline long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}
