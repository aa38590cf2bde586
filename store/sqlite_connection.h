// A thin owner of one SQLite connection and its prepared statements, for the results
// store only. Every SQL text is a constant of the store; values go in through Bind, never
// into the text. Failures throw SqliteError, which the store catches before anything
// leaves it. One connection is used by one thread at a time (the store serialises).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }          // extended result code
  bool Corrupt() const;                        // the file's content is damaged or not a database

 private:
  int code_;
};

class SqliteConnection {
 public:
  // Opens (creating when missing) the database file for reading and writing.
  explicit SqliteConnection(const std::filesystem::path& file);
  ~SqliteConnection();
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  void Execute(const char* sql);  // one or more constant statements without results
  std::int64_t LastInsertId() const;
  std::int64_t Changes() const;  // rows changed by the last statement
  sqlite3* handle() const { return db_; }
  [[noreturn]] void Fail(int code) const;  // throws the connection's error for `code`

 private:
  sqlite3* db_ = nullptr;
};

class SqliteStatement {
 public:
  SqliteStatement(SqliteConnection& connection, const char* sql);
  ~SqliteStatement();
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  // Parameters count from 1, columns from 0.
  SqliteStatement& Bind(int index, std::int64_t value);
  SqliteStatement& Bind(int index, const std::string& value);
  SqliteStatement& BindBlob(int index, const std::string& bytes);
  SqliteStatement& BindNull(int index);
  bool Step();   // true: a row is ready; false: done
  void Run();    // steps a statement that returns no row
  void Reset();  // ready for new bindings
  bool IsNull(int column) const;
  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  std::string Blob(int column) const;

 private:
  SqliteConnection& connection_;
  sqlite3_stmt* statement_ = nullptr;
};

// Column 0 of every row the statement gives, in order, read to its end.
std::vector<std::int64_t> IntColumn(SqliteStatement& statement);
std::vector<std::string> TextColumn(SqliteStatement& statement);

// The statement in `slot`, prepared on `connection` at the first call, reset for new
// bindings at every call.
SqliteStatement& Prepared(std::unique_ptr<SqliteStatement>& slot, SqliteConnection& connection,
                          const char* sql);

// BEGIN IMMEDIATE ... COMMIT; rolled back when destroyed without Commit.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(SqliteConnection& connection);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;
  void Commit();

 private:
  SqliteConnection& connection_;
  bool open_ = true;
};
