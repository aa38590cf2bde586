// The run's front end on the window's view: the run status callbacks as the window shows
// them. Log lines go to the log memo; progress sets the bar (its maximum at least 0, its
// position within 0..maximum) and reads it back for the hint "N из M, осталось R" (the
// window handles its own events between hand-offs); the start clears the log, shows the
// earlier lines of a continued run, logs ": Начинаем работу по выгрузке" and disables the
// category list, the test-export box and the start button; the end saves the memo to
// "log-<tick>.txt" in the log folder, the file ending with the line ": Работа завершена,
// лог записан в <path>", then logs that line (or, when the file cannot be written,
// ": Работа завершена, не удалось записать лог в <path>: <reason>" instead) and enables
// the three controls again.
//
// The journal: every line this front end hands to the view (the run's, the workers', its
// own, and those the view logs while it shows the results) goes to the journal's LogLine
// too, right after it reached the view, in that order; the earlier lines of a continued
// run do not, they are stored already.
//
// Threads: the window thread only (it is called through the run's hand-off).
// Ownership: the view is not owned and must outlive this object; the journal is shared.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scraper/run_front_end.h"
#include "scraper/run_journal.h"
#include "scraper/run_view.h"

class ViewFrontEnd final : public RunFrontEnd {
 public:
  // `logDirectory`: the folder where each run's log file goes. `journal` may be null.
  ViewFrontEnd(RunView& view, std::filesystem::path logDirectory,
               std::shared_ptr<RunJournal> journal = nullptr);

  void AppendLine(const std::string& line) override;
  RunInputs ReadInputs() override;
  void RunStarted(const std::vector<std::string>& earlierLines) override;
  void RunEnded() override;
  void UpdateProgress(std::int32_t position, std::int32_t maximum) override;
  void StartResumeTimer(std::chrono::milliseconds interval) override;
  void ShowResults(const std::filesystem::path& file) override;

 private:
  void Show(const std::string& line);  // to the view, then to the journal
  // Writes the log file at `file`; the end line that tells how that went.
  std::string SaveLog(const std::filesystem::path& file) const;

  RunView& view_;
  const std::filesystem::path logDirectory_;
  const std::shared_ptr<RunJournal> journal_;
};
