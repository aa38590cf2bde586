#include "scraper/progress_display.h"

#include <algorithm>

ShownProgress ShowProgress(RunProgress progress) {
  ShownProgress shown;
  shown.maximum = std::max<int>(progress.maximum, 0);
  shown.position = std::clamp<int>(progress.position, 0, shown.maximum);
  shown.hint = std::to_string(shown.position) + " из " + std::to_string(shown.maximum) +
               ", осталось " + std::to_string(shown.maximum - shown.position);
  return shown;
}
