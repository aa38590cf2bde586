// The ends of the results store's runs that are not a plain end: the end mark a run
// leaves when the store could not write its end, and the runs retention deletes.
#include <algorithm>
#include <map>
#include <stdexcept>
#include <system_error>
#include <variant>
#include <vector>

#include "store/card_sightings.h"
#include "store/results_store.h"
#include "store/run_files.h"
#include "store/store_values.h"

namespace {

struct StoredRun {
  std::int64_t id = 0;
  std::string lockKey;
  std::int64_t startedAt = 0;
  bool ended = false;
};

// Ended runs first, the latest end first; then the unended ones.
std::vector<StoredRun> RunsByEnd(SqliteConnection& connection) {
  SqliteStatement runs(connection,
                       "SELECT id, lock_key, started_at, ended_at IS NOT NULL FROM runs "
                       "ORDER BY ended_at IS NULL, ended_at DESC, id DESC");
  std::vector<StoredRun> found;
  while (runs.Step()) found.push_back({runs.Int(0), runs.Text(1), runs.Int(2), runs.Int(3) != 0});
  return found;
}

void DeleteRun(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement(connection, "DELETE FROM runs WHERE id = ?1").Bind(1, runId).Run();
}

}  // namespace

void ResultsStore::LeaveEndMark(RunEnd how, JournalTime endedAt) {
  (void)run_->lock.ReleaseRenamed(RunEndMarkFile(file_, run_->lockKey, how, endedAt));
  // When even that fails, the run is left as a killed one is: interrupted.
}

std::vector<std::string> ResultsStore::SettleEndMarks() {
  std::map<std::string, RunEndMark> marks = RunEndMarks(file_);
  if (marks.empty()) return {};
  std::vector<std::string> unsettled;
  for (const StoredRun& run : RunsByEnd(Connection())) {
    const auto mark = marks.find(run.lockKey);
    if (mark == marks.end() || run.ended) continue;
    try {
      SqliteTransaction transaction(Connection());
      MarkEnded(run.id, mark->second.how, mark->second.endedAt);
      transaction.Commit();
    } catch (const std::exception&) {
      unsettled.push_back(run.lockKey);  // still ended: the mark stays for the next time
      marks.erase(mark);
    }
  }
  for (const auto& [key, mark] : marks) {
    std::error_code ignored;
    std::filesystem::remove(mark.file, ignored);
  }
  return unsettled;
}

std::vector<RunLock> ResultsStore::PruneOldRuns() {
  const std::vector<StoredRun> runs = RunsByEnd(Connection());
  constexpr std::size_t kKept = kKeptEndedRuns - 1;  // the run being started is the last
  const auto firstUnended =
      std::find_if(runs.begin(), runs.end(), [](const StoredRun& run) { return !run.ended; });
  if (static_cast<std::size_t>(firstUnended - runs.begin()) < kKept) return {};
  const auto kept = runs.begin() + kKept;
  const std::int64_t oldestKeptStart =
      std::min_element(runs.begin(), kept, [](const StoredRun& a, const StoredRun& b) {
        return a.startedAt < b.startedAt;
      })->startedAt;

  std::vector<RunLock> pruned;
  for (auto run = kept; run != runs.end(); ++run) {
    if (!run->ended && run->startedAt >= oldestKeptStart) continue;
    RunLock::Attempt attempt = RunLock::TryAcquire(RunLockFile(file_, run->lockKey));
    // A living instance's run stays; an ended run goes whatever its lock file is.
    if (!run->ended && !std::holds_alternative<RunLock>(attempt)) continue;
    if (run->ended) RetireSightings(Connection(), run->id);
    DeleteRun(Connection(), run->id);
    if (auto* lock = std::get_if<RunLock>(&attempt)) pruned.push_back(std::move(*lock));
  }
  return pruned;
}
