// How a front end shows a run's progress: the maximum at least 0, the position within
// 0..maximum, and the hint "N из M, осталось R" of the numbers shown. Pure code.
#pragma once

#include <string>

#include "scraper/run_log.h"

struct ShownProgress {
  int position = 0;
  int maximum = 0;
  std::string hint;
};

ShownProgress ShowProgress(RunProgress progress);
