// Opening the results store, replacing a file found damaged later, and the journal that
// stands in when there is no store.
#include "store/results_store.h"

#include <stdexcept>
#include <utility>

#include "scraper/folder_probe.h"
#include "store/store_file.h"
#include "store/store_opening.h"
#include "store/store_schema.h"
#include "text/system_error_text.h"

namespace {

// Why the store at `file` cannot be opened, given what opening it threw: when its folder
// takes no new file, what a probe file got there (SQLite names only its own last step,
// such as "unable to open database file (No such file or directory)" in a read-only
// folder); else what was thrown.
std::string OpeningFailure(const std::filesystem::path& file, const std::exception& error) {
  if (dynamic_cast<const StoreRefusal*>(&error) == nullptr) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    if (const int probe = ProbeNewFile(folder); probe != 0) return SystemErrorText(probe);
  }
  return error.what();
}

// A journal without a store: every run goes on as without one, and is told so once.
class UnsavedJournal final : public RunJournal {
 public:
  explicit UnsavedJournal(std::string note) : note_(std::move(note)) {}

  JournalNotes RunStarted(const RunStart&) override { return {note_}; }
  JournalNotes RunContinued(std::int64_t) override { return {note_}; }
  void LogLine(const std::string&) override {}
  JournalNotes CommitLines() override { return {}; }
  using RunJournal::CardListReady;
  JournalNotes CardListReady(const std::vector<std::string>&, bool) override { return {}; }
  Known KnownCards(const std::vector<std::string>&) override { return {}; }
  JournalNotes RecordFetched(int, const ProducerRecord&, JournalTime) override { return {}; }
  RunComparison CompareWithPreviousRun() override { return {}; }
  using RunJournal::RunEnded;
  JournalNotes RunEnded(RunEnd, JournalTime, const LostPages&) override { return {}; }
  std::optional<InterruptedRun> ClaimInterruptedRun() override { return std::nullopt; }
  JournalNotes DismissInterruptedRun(std::int64_t, JournalTime) override { return {}; }

 private:
  const std::string note_;
};

}  // namespace

StoreResult<std::unique_ptr<ResultsStore>> ResultsStore::Open(const std::filesystem::path& file) {
  using Opened = StoreResult<std::unique_ptr<ResultsStore>>;
  try {
    if (KindOfStoreFile(file) == StoreFileKind::Foreign) {
      return Opened::Failure("это не файл базы SQLite");
    }
    JournalNotes notices;
    std::unique_ptr<SqliteConnection> connection;
    try {
      connection = ConnectStore(file);
    } catch (const std::exception& error) {
      if (!IsDamage(error, file)) throw;
      notices.push_back(MoveAsideDamaged(file, error.what()));
      connection = ConnectStore(file);
    }
    return std::unique_ptr<ResultsStore>(
        new ResultsStore(file, std::move(connection), std::move(notices)));
  } catch (const std::exception& error) {
    return Opened::Failure(OpeningFailure(file, error));
  }
}

void ResultsStore::ReplaceDamagedFile() {
  const std::string reason = *std::exchange(damage_, std::nullopt);
  insertLine_.reset();
  insertRecord_.reset();
  versions_.reset();
  connection_.reset();
  notices_.push_back(MoveAsideDamaged(file_, reason));
  connection_ = ConnectStore(file_);
}

void ResultsStore::NoteDamage(const std::exception& error) {
  if (IsDamage(error, file_)) damage_ = error.what();
}

SqliteConnection& ResultsStore::Connection() {
  if (!connection_) throw std::runtime_error("файл не открыт");
  return *connection_;
}

std::unique_ptr<RunJournal> OpenRunJournal(const std::filesystem::path& file) {
  StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(file);
  if (store) return std::move(*store);
  return UnsavedRunJournal(file, store.reason());
}

std::unique_ptr<RunJournal> UnsavedRunJournal(const std::filesystem::path& file,
                                              const std::string& reason) {
  return std::make_unique<UnsavedJournal>("Результаты не сохраняются в " + file.string() + ": " +
                                          reason);
}
