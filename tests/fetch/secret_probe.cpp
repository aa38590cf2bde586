// A child process for the tests of the pass phrase's protection; it starts as the program
// does, by loading the settings.
//
//   secret_probe settings EXPECTED
//     prints "dumpable=<0|1> core=<soft>,<hard> passphrase=<same|different>" (the pass
//     phrase read compared with EXPECTED), then waits until its standard input closes.
//   secret_probe fetch URL
//     fetches URL with a worker that has the test client certificate and its encrypted key
//     and the pass phrase of the settings, prints the worker's log lines, then
//     "result=<result>" and "end".
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "fetch/curl_global.h"
#include "app/settings.h"
#include "tests/fetch/worker_harness.h"

namespace {

int ReportSettings(const EnvironmentSettings& settings, std::string_view expected) {
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  std::printf("dumpable=%d core=%llu,%llu passphrase=%s\n", prctl(PR_GET_DUMPABLE, 0, 0, 0, 0),
              static_cast<unsigned long long>(core.rlim_cur),
              static_cast<unsigned long long>(core.rlim_max),
              settings.keyPassphrase.View() == expected ? "same" : "different");
  std::fflush(stdout);
  char buffer[64];
  while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
  }
  return 0;
}

int Fetch(const EnvironmentSettings& settings, const std::string& url) {
  const CurlGlobal curl;
  FetchConfig config = TestFetchConfig();
  config.keyPassphrase = settings.keyPassphrase;
  config.timings.connectTimeout = std::chrono::seconds(5);
  int result = 0;
  std::vector<std::string> lines;
  {
    WorkerHarness run;
    auto worker = run.Start(url, config);
    if (run.WaitFinished(1)) result = run.Outcome(worker.get())->result;
    lines = run.memo.Lines();
  }
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  std::printf("result=%d\nend\n", result);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const EnvironmentSettings settings = TakeEnvironmentSettings();
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "settings" && argc == 3) return ReportSettings(settings, argv[2]);
  if (mode == "fetch" && argc == 3) return Fetch(settings, argv[2]);
  std::fprintf(stderr, "usage: secret_probe settings EXPECTED | fetch URL\n");
  return 2;
}
