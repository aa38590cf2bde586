/*
 * Ties SQLite's handles to the lifetime of C++ objects and turns its result codes into
 * SqliteError. A statement is prepared in its constructor, bound, then stepped; before it is bound
 * again it needs Reset. Errors go through SqliteConnection::Fail, which takes code and text from
 * the connection's last error, so it must run before any other SQLite call there.
 * SqliteTransaction puts BEGIN and COMMIT around the work of other statements on the same
 * connection.
 */
#include "store/sqlite_connection.h"

#include <sqlite3.h>

#include <system_error>

namespace {

constexpr int kBusyTimeoutMs = 5000;  // another instance's commit is far shorter

// Without a handle, as when SQLite had no memory for one, the text comes from the code alone. With
// one, the operating system's reason is added in brackets if there is any.
std::string ErrorText(sqlite3* db, int code) {
  std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  const int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
  if (systemError != 0) text += " (" + std::generic_category().message(systemError) + ")";
  return text;
}

}  // namespace

bool SqliteError::Corrupt() const {
  // The low byte of an extended code is the primary one: 267 (SQLITE_CORRUPT_VTAB) & 0xff is 11,
  // SQLITE_CORRUPT.
  const int primary = code_ & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

SqliteConnection::SqliteConnection(const std::filesystem::path& file) {
  // NOMUTEX leaves out SQLite's own locking, so two threads must not use the connection at once.
  // EXRESCODE makes calls return extended codes.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX |
                    SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_EXRESCODE;
  const int code = sqlite3_open_v2(file.string().c_str(), &db_, flags, nullptr);
  if (code != SQLITE_OK) {
    // A failed open usually still gives a handle. The message has to be read before it is closed,
    // and it is closed here because the destructor does not run when a constructor throws.
    const std::string text = ErrorText(db_, code);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw SqliteError(code, text);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

SqliteConnection::~SqliteConnection() { sqlite3_close_v2(db_); }

void SqliteConnection::Execute(const char* sql) {
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(code);
}

std::int64_t SqliteConnection::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t SqliteConnection::Changes() const { return sqlite3_changes64(db_); }

void SqliteConnection::Fail(int code) const {
  // The connection's own code is preferred; the one passed in serves when the connection has none
  // recorded.
  throw SqliteError(sqlite3_extended_errcode(db_) != 0 ? sqlite3_extended_errcode(db_) : code,
                    ErrorText(db_, code));
}

SqliteStatement::SqliteStatement(SqliteConnection& connection, const char* sql)
    : connection_(connection) {
  // When this fails SQLite sets the statement to null, so nothing is left to finalize.
  const int code = sqlite3_prepare_v2(connection.handle(), sql, -1, &statement_, nullptr);
  if (code != SQLITE_OK) connection_.Fail(code);
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
  const int code = sqlite3_bind_int64(statement_, index, value);
  if (code != SQLITE_OK) connection_.Fail(code);
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, const std::string& value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be gone before Step. The size
  // is passed, so the text does not end at a zero byte.
  const int code = sqlite3_bind_text64(statement_, index, value.data(), value.size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
  if (code != SQLITE_OK) connection_.Fail(code);
  return *this;
}

// An empty string is bound as a blob of length zero, not as NULL, because data() is never null.
SqliteStatement& SqliteStatement::BindBlob(int index, const std::string& bytes) {
  const int code =
      sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  if (code != SQLITE_OK) connection_.Fail(code);
  return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index) {
  const int code = sqlite3_bind_null(statement_, index);
  if (code != SQLITE_OK) connection_.Fail(code);
  return *this;
}

bool SqliteStatement::Step() {
  const int code = sqlite3_step(statement_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // Fail does not return, so no value is needed after it.
  connection_.Fail(code);
}

void SqliteStatement::Run() {
  while (Step()) {
  }
}

void SqliteStatement::Reset() {
  // The result is ignored because reset only repeats the error of the last step, which Step has
  // already thrown. Reset alone keeps the old bindings; clearing them makes a parameter that is
  // not bound again NULL, not the previous row's value.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
}

bool SqliteStatement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::Int(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string SqliteStatement::Text(int column) const {
  // The text is asked for before its size: the first call may convert the value, and the size must
  // be that of the converted text. NULL and empty text both come back as an empty string; IsNull
  // tells them apart.
  const auto* text = sqlite3_column_text(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  if (text == nullptr || size <= 0) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
}

std::string SqliteStatement::Blob(int column) const {
  const void* bytes = sqlite3_column_blob(statement_, column);
  const int size = sqlite3_column_bytes(statement_, column);
  if (bytes == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

std::vector<std::int64_t> IntColumn(SqliteStatement& statement) {
  std::vector<std::int64_t> values;
  while (statement.Step()) values.push_back(statement.Int(0));
  return values;
}

std::vector<std::string> TextColumn(SqliteStatement& statement) {
  std::vector<std::string> values;
  while (statement.Step()) values.push_back(statement.Text(0));
  return values;
}

SqliteStatement& Prepared(std::unique_ptr<SqliteStatement>& slot, SqliteConnection& connection,
                          const char* sql) {
  // The SQL text counts only at the first call; a filled slot keeps its statement whatever text is
  // passed later, so each slot belongs to one text.
  if (!slot) slot = std::make_unique<SqliteStatement>(connection, sql);
  slot->Reset();
  return *slot;
}

SqliteTransaction::SqliteTransaction(SqliteConnection& connection) : connection_(connection) {
  // IMMEDIATE takes the write lock at once, so a competing writer is met here, after the busy
  // timeout, and not halfway through the work.
  connection_.Execute("BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
  // Calls SQLite directly because Execute would throw, which a destructor must not do.
  if (open_) sqlite3_exec(connection_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
  connection_.Execute("COMMIT");
  // Reached only when COMMIT succeeded; if it threw, the destructor still rolls back.
  open_ = false;
}
