// The run's front end on the window's view: the run status callbacks as the window shows
// them. Log lines go to the log memo; progress sets the bar (its maximum at least 0, its
// position within 0..maximum) and reads it back for the hint "N из M, осталось R" (the
// window handles its own events between hand-offs); the start clears the log, logs
// ": Начинаем работу по выгрузке" and disables the category list, the test-export box and
// the start button; the end logs ": Работа завершена, лог записан в <path>", saves the
// memo to "log-<tick>.txt" in the log folder (logging why when that fails) and enables
// the three controls again.
//
// Threads: the window thread only (it is called through the run's hand-off).
// Ownership: the view is not owned and must outlive this object.
#pragma once

#include <filesystem>

#include "scraper/run_front_end.h"
#include "scraper/run_view.h"

class ViewFrontEnd final : public RunFrontEnd {
 public:
  // `logDirectory`: the executable's folder, where each run's log file goes.
  ViewFrontEnd(RunView& view, std::filesystem::path logDirectory);

  void AppendLine(const std::string& line) override;
  RunInputs ReadInputs() override;
  void RunStarted() override;
  void RunEnded() override;
  void UpdateProgress(std::int32_t position, std::int32_t maximum) override;
  void StartResumeTimer(std::chrono::milliseconds interval) override;
  void ShowResults(const std::filesystem::path& file) override;

 private:
  RunView& view_;
  const std::filesystem::path logDirectory_;
};
