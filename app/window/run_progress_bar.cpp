#include "app/window/run_progress_bar.h"

#include <algorithm>

namespace {

// The chunk has no width of its own, so the bar is drawn as one continuous block.
constexpr char kGradientStyle[] =
    "QProgressBar { border: none; background: palette(button); }"
    "QProgressBar::chunk { background: qlineargradient(x1: 0, y1: 0, x2: 1, y2: 0,"
    " stop: 0 rgb(0, 128, 0), stop: 1 rgb(192, 220, 192)); }";

}  // namespace

RunProgressBar::RunProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  setStyleSheet(kGradientStyle);
  ShowRunValues();
}

void RunProgressBar::SetRunMaximum(int maximum) { runMaximum_ = maximum; }

void RunProgressBar::SetRunPosition(int position) { runPosition_ = position; }

void RunProgressBar::ShowRunValues() {
  const int shownMaximum = std::max(1, runMaximum_);
  const int shownPosition = runMaximum_ <= 0 ? 0 : std::clamp(runPosition_, 0, runMaximum_);
  if (maximum() == shownMaximum && value() == shownPosition) return;
  // QProgressBar repaints itself at once on a new value; with updates held it only asks
  // for a repaint, which the window then makes together with the memo's, in one pass.
  setUpdatesEnabled(false);
  setRange(0, shownMaximum);
  setValue(shownPosition);
  setUpdatesEnabled(true);
}
