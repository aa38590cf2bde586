// Opening the results store on files it cannot use, which it must leave as they are, and
// on damaged SQLite files, which it moves aside to start a new one.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>

#include "tests/store/store_test_support.h"

namespace {

using namespace store_test;

void ExecuteSql(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_free(error);
  sqlite3_close(db);
}

// Gives the first column of the first row, or -1 if a step fails. Null handles are accepted by
// both cleanup calls, so they run on each path.
std::int64_t QueryNumber(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  std::int64_t number = -1;
  if (sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    number = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return number;
}

// A store holding one interrupted run with a few records, closed.
void MakeStore(const std::filesystem::path& file) {
  auto store = OpenStore(file);
  ASSERT_TRUE(store);
  EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
  EXPECT_NO_NOTES(store->CardListReady(CardUrls(30)));
  for (int i = 0; i < 30; ++i) {
    store->LogLine(CardLine(i));
    EXPECT_NO_NOTES(store->RecordFetched(i, SampleRecord(i), At(i)));
  }
}

// Looks in the folder itself, not below it, and matches `part` anywhere in the file name. The
// order of the result is unspecified.
std::vector<std::filesystem::path> FilesNamedLike(const std::filesystem::path& folder,
                                                  const std::string& part) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(part) != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

struct UnusableCase {
  const char* name;
  // Prepares the folder and returns the store's path in it.
  std::function<std::filesystem::path(const std::filesystem::path& folder)> prepare;
  const char* reasonPart;
};

// The expected reasons come from three layers: the system's text for ENOTDIR, SQLite's text for
// SQLITE_CANTOPEN, and the store's own Russian messages. Each is matched as a part of the full
// reason.
const UnusableCase kUnusable[] = {
    {"PathThroughARegularFile",
     [](const std::filesystem::path& folder) {
       WriteBytes(folder / "plain", "a file, not a folder");
       return folder / "plain" / "runs.sqlite";
     },
     "Not a directory"},
    {"FolderAtThePath",
     [](const std::filesystem::path& folder) {
       std::filesystem::create_directory(folder / "runs.sqlite");
       return folder / "runs.sqlite";
     },
     "unable to open database file"},
    {"SymbolicLinkAtThePath",
     [](const std::filesystem::path& folder) {
       // SQLite takes an empty file as a new database, so the content of this target gives no
       // ground for refusal; the link itself must be what is refused.
       WriteBytes(folder / "elsewhere.sqlite", "");
       std::filesystem::create_symlink(folder / "elsewhere.sqlite", folder / "runs.sqlite");
       return folder / "runs.sqlite";
     },
     "unable to open database file"},
    {"TextFile",
     [](const std::filesystem::path& folder) {
       WriteBytes(folder / "runs.sqlite", "Раздел;Подраздел\r\nМолоко;Сыры\r\n");
       return folder / "runs.sqlite";
     },
     "это не файл базы SQLite"},
    {"FileShorterThanTheHeader",
     [](const std::filesystem::path& folder) {
       // These six bytes agree with the start of SQLite's 16-byte signature, so a check that
       // compares only the bytes present would accept them.
       WriteBytes(folder / "runs.sqlite", "SQLite");
       return folder / "runs.sqlite";
     },
     "это не файл базы SQLite"},
    {"AnotherProgramsDatabase",
     [](const std::filesystem::path& folder) {
       ExecuteSql(folder / "runs.sqlite", "CREATE TABLE notes (text); INSERT INTO notes VALUES ('x')");
       return folder / "runs.sqlite";
     },
     "файл принадлежит другой программе"},
    {"NewerSchema",
     [](const std::filesystem::path& folder) {
       { OpenStore(folder / "runs.sqlite"); }
       ExecuteSql(folder / "runs.sqlite", "PRAGMA user_version = 99");
       return folder / "runs.sqlite";
     },
     "файл записан более новой версией программы (схема 99)"},
};

class UnusableStoreTest : public ::testing::TestWithParam<UnusableCase> {
 protected:
  TempFolder folder_;
};

// Every entry of the folder, with the bytes of each regular file.
std::map<std::filesystem::path, std::string> FolderContent(const std::filesystem::path& folder) {
  // Keyed by path, so two snapshots compare equal whatever order the folder is listed in, and an
  // added or removed file shows as well as a changed one.
  std::map<std::filesystem::path, std::string> content;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // is_regular_file follows links, hence the second check: a link, like a folder, is recorded by
    // its path alone.
    content[entry.path()] = entry.is_regular_file() && !entry.is_symlink() ? FileBytes(entry.path()) : "";
  }
  return content;
}

// ResultsStore::Open refuses the file with a reason, while OpenRunJournal still hands back a
// journal, which repeats that reason in the note of each RunStarted. The calls between stay
// silent, so a run gets one note, not one per record.
TEST_P(UnusableStoreTest, IsLeftAsItIsAndEveryRunIsToldWhy) {
  const std::filesystem::path file = GetParam().prepare(folder_.path());
  const auto before = FolderContent(folder_.path());

  StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(file);
  ASSERT_FALSE(store);
  EXPECT_NE(store.reason().find(GetParam().reasonPart), std::string::npos) << store.reason();

  std::unique_ptr<RunJournal> journal = OpenRunJournal(file);
  const JournalNotes expected{"Результаты не сохраняются в " + file.string() + ": " +
                              store.reason()};
  EXPECT_EQ(journal->RunStarted(SampleStart()), expected);
  journal->LogLine("a line");
  EXPECT_NO_NOTES(journal->CardListReady(CardUrls(1)));
  EXPECT_NO_NOTES(journal->RecordFetched(0, SampleRecord(0), At(1)));
  EXPECT_NO_NOTES(journal->RunEnded(RunEnd::Done, At(2)));
  EXPECT_EQ(journal->RunStarted(SampleStart()), expected);
  EXPECT_FALSE(journal->ClaimInterruptedRun());

  EXPECT_EQ(FolderContent(folder_.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableStoreTest, ::testing::ValuesIn(kUnusable),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

struct DamageCase {
  const char* name;
  void (*damage)(std::string& bytes);
};

// Each damage leaves the 16-byte signature alone, so the file still presents itself as SQLite's.
// The first page's tree header follows the 100-byte file header. Bytes 16 and 17 hold the page
// size, high byte first: 00 03 makes it 3, not a power of two; the length 2 is passed because the
// literal begins with a zero byte. 2048 is half of SQLite's default page of 4096. The altered SQL
// keeps its 12 bytes, so nothing after it shifts.
const DamageCase kDamages[] = {
    {"FirstPageTreeHeader", [](std::string& bytes) { bytes.replace(100, 8, 8, '\xff'); }},
    {"PageSizeField", [](std::string& bytes) { bytes.replace(16, 2, "\x00\x03", 2); }},
    {"TruncatedInTheFirstPage", [](std::string& bytes) { bytes.resize(2048); }},
    {"SchemaText",
     [](std::string& bytes) { bytes.replace(bytes.find("CREATE TABLE"), 12, "CRXATE TXBLE"); }},
};

class DamagedStoreTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  std::filesystem::path File() const { return folder_.path() / "runs.sqlite"; }
  TempFolder folder_;
};

TEST_P(DamagedStoreTest, IsMovedAsideAndANewStoreIsMade) {
  MakeStore(File());
  std::string bytes = FileBytes(File());
  GetParam().damage(bytes);
  WriteBytes(File(), bytes);

  auto store = OpenStore(File());
  ASSERT_TRUE(store);
  const std::vector<std::filesystem::path> aside = FilesNamedLike(folder_.path(), ".corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(FileBytes(aside[0]), bytes);
  EXPECT_TRUE(store->ListRuns()->empty());
  EXPECT_FALSE(store->ClaimInterruptedRun());

  const JournalNotes notes = store->RunStarted(SampleStart());
  // The move made while opening is reported by the first RunStarted and, as the second one below
  // shows, only once.
  ASSERT_EQ(notes.size(), 1u);
  // rfind with position 0 is a prefix test. The text in the parentheses is the cause, which may
  // differ by case, so the two checks go around it.
  EXPECT_EQ(notes[0].rfind("Файл результатов " + File().string() + " повреждён (", 0), 0u) << notes[0];
  EXPECT_NE(notes[0].find("): он переименован в " + aside[0].string() + ", начат новый"),
            std::string::npos)
      << notes[0];
  EXPECT_NO_NOTES(store->CardListReady(CardUrls(1)));
  EXPECT_NO_NOTES(store->RecordFetched(0, SampleRecord(0), At(1)));
  EXPECT_NO_NOTES(store->RunEnded(RunEnd::Done, At(2)));
  EXPECT_NO_NOTES(store->RunStarted(SampleStart()));
  EXPECT_EQ(store->ListRuns()->size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedStoreTest, ::testing::ValuesIn(kDamages),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DamagedStoreFoundLater, IsMovedAsideAtTheNextRunStart) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "runs.sqlite";
  MakeStore(file);
  const std::int64_t pageSize = QueryNumber(file, "PRAGMA page_size");
  const std::int64_t runsPage = QueryNumber(file, "SELECT rootpage FROM sqlite_schema WHERE name = 'runs'");
  // Rules out both the -1 of a failed query and page 1, which holds the schema and must stay
  // readable for the store to open.
  ASSERT_GT(runsPage, 1);
  std::string bytes = FileBytes(file);
  // SQLite counts pages from 1, so page n starts at (n - 1) * pageSize: with 4096-byte pages, root
  // page 2 starts at byte 4096. The eight bytes overwritten begin its tree header.
  bytes.replace(static_cast<std::size_t>((runsPage - 1) * pageSize), 8, 8, '\xee');
  WriteBytes(file, bytes);

  auto store = OpenStore(file);  // the schema reads well
  ASSERT_TRUE(store);
  // MakeStore left an interrupted run, but its table is damaged; the claim is expected to give
  // none.
  EXPECT_FALSE(store->ClaimInterruptedRun());
  // Five seconds sets this run apart from MakeStore's, which starts at 0, so the last check proves
  // which one is listed.
  const JournalNotes notes = store->RunStarted(SampleStart(5));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find(" повреждён ("), std::string::npos) << notes[0];
  ASSERT_EQ(FilesNamedLike(folder.path(), ".corrupt-").size(), 1u);
  EXPECT_EQ(FileBytes(FilesNamedLike(folder.path(), ".corrupt-")[0]), bytes);
  ASSERT_EQ(store->ListRuns()->size(), 1u);
  EXPECT_EQ(store->ListRuns()->front().startedAt, At(5));
}

TEST(DamagedStoreNames, EachDamagedFileKeepsItsOwnNameAside) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "runs.sqlite";
  for (int round = 0; round < 2; ++round) {
    MakeStore(file);
    std::string bytes = FileBytes(file);
    bytes.resize(2048);
    WriteBytes(file, bytes);
    ASSERT_TRUE(OpenStore(file));
    // Without this the next round would add to the new store instead of beginning from no file.
    std::filesystem::remove(file);
  }
  EXPECT_EQ(FilesNamedLike(folder.path(), ".corrupt-").size(), 2u);
}

}  // namespace
