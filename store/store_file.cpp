/*
 * Tells from its first bytes whether a file is a SQLite database, and moves a database out of the
 * way under a name with the time in it. The database, its WAL and its shared memory file belong
 * together by name, so MoveAsideCorrupt deals with all three, the database first.
 */
#include "store/store_file.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// The length is given so that the closing zero byte counts: 15 characters and the zero make 16.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
constexpr int kMostAsideNames = 100;

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
  std::filesystem::path named = file;
  named += suffix;
  return named;
}

// "20240131-153000" in UTC.
std::string TimeText(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  // floor gives midnight of the day, also for times before 1970, and what is left over is the time
  // of day.
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{floor<seconds>(now - day)};
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%04d%02u%02u-%02ld%02ld%02ld", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), long(time.hours().count()),
                long(time.minutes().count()), long(time.seconds().count()));
  return text.data();
}

// A second move within the same second finds the plain name taken and gets "-2" at its end.
std::filesystem::path FreeAsideName(const std::filesystem::path& file,
                                    std::chrono::system_clock::time_point now) {
  const std::string base = ".corrupt-" + TimeText(now);
  std::filesystem::path aside = WithSuffix(file, base);
  for (int n = 2; n <= kMostAsideNames && std::filesystem::exists(aside); ++n) {
    aside = WithSuffix(file, base + "-" + std::to_string(n));
  }
  return aside;
}

}  // namespace

StoreFileKind KindOfStoreFile(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return StoreFileKind::Absent;
  std::ifstream in(file, std::ios::binary);
  std::array<char, kSqliteHeader.size()> head{};
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  const auto got = static_cast<std::size_t>(in.gcount());
  // An empty file counts as absent, since SQLite opens one as a new database. A file of 1 to 15
  // bytes cannot equal the header and is Foreign.
  if (got == 0) return StoreFileKind::Absent;
  return std::string_view(head.data(), got) == kSqliteHeader ? StoreFileKind::Sqlite
                                                             : StoreFileKind::Foreign;
}

std::filesystem::path WalFileOf(const std::filesystem::path& file) {
  return WithSuffix(file, "-wal");
}

std::filesystem::path ShmFileOf(const std::filesystem::path& file) {
  return WithSuffix(file, "-shm");
}

std::filesystem::path MoveAsideCorrupt(const std::filesystem::path& file,
                                       std::chrono::system_clock::time_point now) {
  const std::filesystem::path aside = FreeAsideName(file, now);
  // This rename throws when it fails, and then nothing has been moved yet.
  std::filesystem::rename(file, aside);
  std::error_code ignored;
  // SQLite finds a WAL by the database's name, so it must take the new name too; left behind, it
  // would lie beside the next database made at the old path.
  if (std::filesystem::exists(WalFileOf(file), ignored)) {
    std::filesystem::rename(WalFileOf(file), WalFileOf(aside));
  }
  // This file is only an index into the WAL, which SQLite can build again.
  std::filesystem::remove(ShmFileOf(file), ignored);
  return aside;
}
