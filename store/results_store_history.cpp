// The history's side of the results store: a run's outline, claiming any interrupted or
// dismissed run for its continuation, reading the claimed run's content, and forgetting a
// run.
#include <algorithm>
#include <stdexcept>

#include "store/card_sightings.h"
#include "store/results_store.h"
#include "store/run_content.h"
#include "store/store_values.h"
#include "store/version_sweep.h"

namespace {

// Takes over a run that has no recorded end or was dismissed, reads its content, and deletes runs.
// ClaimRun puts the run's lock into claimed_, ClaimedRunContent answers only for the id held
// there, and ForgetRun takes the lock back out when the run to delete is the claimed one. These
// three hold fileMutex_ and do their database work inside AnswerNotingDamage, so an exception
// there reaches the caller as a failure.
constexpr const char* kRunGoes = "идёт выгрузка";
constexpr const char* kHeldElsewhere = "выгрузку ведёт другой экземпляр программы";

// `how` is empty while the run has no outcome; `cardList` tells whether card_count is set, so a
// list of zero cards still counts as a list.
struct RunRow {
  std::string lockKey;
  std::optional<RunEnd> how;
  bool cardList = false;
};

RunRow ReadRunRow(SqliteConnection& connection, std::int64_t runId) {
  SqliteStatement row(connection, "SELECT lock_key, outcome, card_count FROM runs WHERE id = ?1");
  if (!row.Bind(1, runId).Step()) throw NoSuchRun(runId);
  return {row.Text(0), row.IsNull(1) ? std::nullopt : RunEndOfWord(row.Text(1)), !row.IsNull(2)};
}

}  // namespace

template <class T, class Query>
StoreResult<T> ResultsStore::AnswerNotingDamage(Query&& query) {
  try {
    return query();
  } catch (const std::exception& error) {
    // Keeps the error's text in damage_ when it means a damaged file, for ReplaceDamagedFile to
    // use; other errors are only returned.
    NoteDamage(error);
    return StoreResult<T>::Failure(error.what());
  }
}

StoreResult<ClaimedRunOutline> ResultsStore::ClaimRun(std::int64_t runId) {
  MutexLock lock(fileMutex_);
  // Comes before every check, so an earlier claim is given up even when this call fails.
  DropClaim();
  if (run_) return StoreResult<ClaimedRunOutline>::Failure(kRunGoes);
  return AnswerNotingDamage<ClaimedRunOutline>(
      [&]() REQUIRES(fileMutex_) -> StoreResult<ClaimedRunOutline> {
        // Writes the ends left as marks before the row is read; otherwise a run that has ended
        // could still look interrupted.
        const std::vector<std::string> unsettled = SettleEndMarks();
        const RunRow row = ReadRunRow(Connection(), runId);
        const bool dismissed = row.how == RunEnd::Dismissed;
        if (row.how && !dismissed) {
          return StoreResult<ClaimedRunOutline>::Failure("выгрузка завершена");
        }
        if (dismissed && !row.cardList) {
          return StoreResult<ClaimedRunOutline>::Failure("у выгрузки нет списка карточек");
        }
        // The row of such a run still shows no end, but its mark says that it ended.
        if (std::find(unsettled.begin(), unsettled.end(), row.lockKey) != unsettled.end()) {
          return StoreResult<ClaimedRunOutline>::Failure("выгрузка завершена");
        }
        std::optional<RunLock> runLock = LockRun(row.lockKey);
        if (!runLock) return StoreResult<ClaimedRunOutline>::Failure(kHeldElsewhere);
        // The first read was made without the run's lock, so another instance could have changed
        // the outcome before the lock was taken. An outcome that was empty and is now set refuses
        // the claim.
        if (ReadRunRow(Connection(), runId).how != row.how) {
          return StoreResult<ClaimedRunOutline>::Failure("выгрузка завершена");  // meanwhile
        }
        // Read before the claim is stored, so a throw here leaves claimed_ empty.
        ClaimedRunOutline outline = Outline(runId);
        claimed_.emplace(Claim{runId, row.lockKey, std::move(*runLock), dismissed});
        return outline;
      });
}

StoreResult<InterruptedRun> ResultsStore::ClaimedRunContent(std::int64_t claimedRunId) {
  MutexLock lock(fileMutex_);
  if (!claimed_ || claimed_->id != claimedRunId) {
    return StoreResult<InterruptedRun>::Failure(kNotClaimed);
  }
  return AnswerNotingDamage<InterruptedRun>(
      [&]() REQUIRES(fileMutex_) { return LoadRun(claimedRunId); });
}

// Turns an ended run back into an unended one by undoing what its end added: sightings, packing,
// the end columns and the findings. It opens no transaction itself.
void ResultsStore::Reopen(std::int64_t runId) {
  WithdrawSightings(Connection(), runId);
  UnpackRun(Connection(), runId);
  SqliteStatement(Connection(),
                  "UPDATE runs SET ended_at = NULL, outcome = NULL, lost_listing_pages = NULL, "
                  "lost_cards = NULL WHERE id = ?1")
      .Bind(1, runId)
      .Run();
  SqliteStatement(Connection(), "DELETE FROM run_findings WHERE run_id = ?1").Bind(1, runId).Run();
}

StoreResult<bool> ResultsStore::ForgetRun(std::int64_t runId) {
  MutexLock lock(fileMutex_);
  if (run_ && run_->id == runId) return StoreResult<bool>::Failure(kRunGoes);
  std::optional<RunLock> held;
  if (claimed_ && claimed_->id == runId) {
    // Moved out before DropClaim, so the lock outlives the claim and covers the deletion.
    held = std::move(claimed_->lock);
    DropClaim();
  }
  return AnswerNotingDamage<bool>(
      [&]() REQUIRES(fileMutex_) -> StoreResult<bool> {
        const RunRow row = ReadRunRow(Connection(), runId);
        if (!held) held = LockRun(row.lockKey);
        if (!held) return StoreResult<bool>::Failure(kHeldElsewhere);
        SqliteTransaction transaction(Connection());
        if (row.how) WithdrawSightings(Connection(), runId);
        SqliteStatement(Connection(), "DELETE FROM runs WHERE id = ?1").Bind(1, runId).Run();
        DeleteUnreferencedVersions(Connection());
        transaction.Commit();
        // Only after the commit: until then the lock keeps other instances off a run that is still
        // in the database.
        held->ReleaseAndRemove();
        return true;
      });
}
