// The run's progress bar: a continuous bar without text, drawn as a gradient from green
// to money green, whose tool tip is the run's progress hint. It keeps the maximum and
// position exactly as the run sets them and reads them back unchanged at once; it draws
// them when told to (ShowRunValues, which the window calls a few times a second): the
// position clamped to 0..maximum, and an empty bar for a maximum of 0 (where a plain
// QProgressBar would show a busy animation). Window thread only.
#pragma once

#include <QProgressBar>

class RunProgressBar : public QProgressBar {
 public:
  explicit RunProgressBar(QWidget* parent);

  void SetRunMaximum(int maximum);
  void SetRunPosition(int position);
  int RunMaximum() const { return runMaximum_; }
  int RunPosition() const { return runPosition_; }
  // Draws the values set last.
  void ShowRunValues();

 private:

  int runMaximum_ = 0;
  int runPosition_ = 0;
};
