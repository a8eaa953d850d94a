#pragma once
// SQLite 3 behind two small RAII handles: a connection and a prepared statement.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zuno {

// One prepared statement; finalised when it goes out of scope.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  Statement(Statement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1.
  Status Bind(int index, std::int64_t value);
  Status Bind(int index, std::string_view text);
  Status BindNull(int index);

  // True while a row is available, false when done.
  Result<bool> Step();

  std::int64_t ColumnInt64(int column) const;
  // NULL reads as nothing.
  std::optional<std::string> ColumnText(int column) const;

 private:
  Status Check(int rc);
  sqlite3_stmt* stmt_;
};

// One connection, closed when it goes out of scope. Every connection waits up
// to five seconds for another writer's lock instead of failing at once.
class Database {
 public:
  enum class Mode { kReadWriteCreate, kReadWrite };

  static Result<Database> Open(const std::filesystem::path& path, Mode mode);
  Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  Status Exec(const char* sql);
  Result<Statement> Prepare(std::string_view sql);
  std::int64_t LastInsertRowId() const;

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

}  // namespace zuno
