/*
 * Wraps SQLite connections and prepared statements in move-only handles whose destructors close
 * and finalise them. Database::Open sets a busy timeout, and Prepare returns a Statement on that
 * connection. Each call turns a failing code into Fail carrying the connection's latest message.
 */
#include "platform/sqlite.h"

#include <sqlite3.h>

namespace zuno {

namespace {

constexpr int kBusyTimeoutMs = 5000;

std::unexpected<Error> SqliteError(sqlite3* db, int rc) {
  // The connection's message is preferred; the generic text for the code is the fallback when
  // there is no handle.
  return Fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

}  // namespace

// A moved-from statement holds nullptr, which sqlite3_finalize treats as a no-op.
Statement::~Statement() { sqlite3_finalize(stmt_); }

Status Statement::Check(int rc) {
  if (rc == SQLITE_OK) return {};
  return SqliteError(sqlite3_db_handle(stmt_), rc);
}

Status Statement::Bind(int index, std::int64_t value) {
  return Check(sqlite3_bind_int64(stmt_, index, value));
}

Status Statement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so `text` need not outlive the call.
  return Check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8));
}

Status Statement::BindNull(int index) { return Check(sqlite3_bind_null(stmt_, index)); }

Result<bool> Statement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return SqliteError(sqlite3_db_handle(stmt_), rc);
}

std::int64_t Statement::ColumnInt64(int column) const { return sqlite3_column_int64(stmt_, column); }

std::optional<std::string> Statement::ColumnText(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // The byte count keeps embedded NUL bytes. A null text pointer is read as an empty string.
  return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

Result<Database> Database::Open(const std::filesystem::path& path, Mode mode) {
  sqlite3* db = nullptr;
  // FULLMUTEX serialises use of one connection across threads. kReadWrite fails if the file does
  // not exist.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX |
              (mode == Mode::kReadWriteCreate ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    // SQLite can return a handle even when opening fails, and that handle must still be closed.
    sqlite3_close(db);
    return Fail(message);
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return Database(db);
}

Database::~Database() { sqlite3_close(db_); }

Status Database::Exec(const char* sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  // The message is allocated by SQLite, so it is copied out before sqlite3_free releases it.
  std::string text = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return Fail(text);
}

Result<Statement> Database::Prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return SqliteError(db_, rc);
  return Statement(stmt);
}

std::int64_t Database::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

}  // namespace zuno
