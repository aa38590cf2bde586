// producer-scraper-cli with shorter timings, for the tests of pages that fail for good and
// of the error pause: a failed attempt waits 20 ms instead of 15 s, the last one none, and
// the resume timer ticks after 300 ms instead of 30 s. Nothing else differs.
#include "cli/cli_main.h"

int main(int argc, char** argv) {
  using namespace std::chrono_literals;
  CliTimings timings;
  timings.fetch.retryPause = 20ms;
  timings.fetch.longestRetryAfter = 20ms;
  timings.fetch.finalWait = 0ms;
  timings.clock.errorPause = 300ms;
  return CliMain(argc, argv, timings);
}
