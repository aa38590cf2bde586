// Opening the results store: the file checks, the connection's settings, the schema, a
// damaged file moved aside, and the journal that stands in when there is no store.
#include "store/results_store.h"

#include <chrono>
#include <stdexcept>

#include "store/store_file.h"
#include "store/store_schema.h"

namespace {

std::unique_ptr<SqliteConnection> Connect(const std::filesystem::path& file) {
  auto connection = std::make_unique<SqliteConnection>(file);
  SqliteStatement journal(*connection, "PRAGMA journal_mode = WAL");
  if (!journal.Step() || journal.Text(0) != "wal") {
    throw std::runtime_error("журнал WAL недоступен");
  }
  connection->Execute("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
  PrepareSchema(*connection);
  return connection;
}

// A journal without a store: every run goes on as without one, and is told so once.
class UnsavedJournal final : public RunJournal {
 public:
  explicit UnsavedJournal(std::string note) : note_(std::move(note)) {}

  JournalNotes RunStarted(const RunStart&) override { return {note_}; }
  JournalNotes RunContinued(std::int64_t) override { return {note_}; }
  void LogLine(const std::string&) override {}
  JournalNotes CommitLines() override { return {}; }
  JournalNotes CardListReady(const std::vector<std::string>&) override { return {}; }
  JournalNotes RecordFetched(int, const ProducerRecord&, JournalTime) override { return {}; }
  JournalNotes RunEnded(RunEnd, JournalTime) override { return {}; }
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
      connection = Connect(file);
    } catch (const SqliteError& error) {
      if (!error.Corrupt() || KindOfStoreFile(file) != StoreFileKind::Sqlite) throw;
      const std::filesystem::path aside =
          MoveAsideCorrupt(file, std::chrono::system_clock::now());
      notices.push_back("Файл результатов " + file.string() + " повреждён (" + error.what() +
                        "): он переименован в " + aside.string() + ", начат новый");
      connection = Connect(file);
    }
    return std::unique_ptr<ResultsStore>(
        new ResultsStore(file, std::move(connection), std::move(notices)));
  } catch (const std::exception& error) {
    return Opened::Failure(error.what());
  }
}

std::unique_ptr<RunJournal> OpenRunJournal(const std::filesystem::path& file) {
  StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(file);
  if (store) return std::move(*store);
  return std::make_unique<UnsavedJournal>("Результаты не сохраняются в " + file.string() + ": " +
                                          store.reason());
}
