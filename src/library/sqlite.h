#pragma once
// A thin owner of SQLite connections and statements. Statement text is always
// fixed by the caller; every value goes in as a bound text parameter.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace quesk::library::sqlite {

class Statement;

// ENOSPC or EDQUOT when the connection's last failure was the disk's lack of space, else 0.
int full_disk_errno(sqlite3* db);

// One open database connection; closing it rolls back an unfinished transaction.
class Connection {
 public:
  // Opens with the given sqlite3_open_v2 flags.
  static Result<Connection> open(const std::filesystem::path& file, int flags);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  Status set_busy_timeout(int milliseconds);
  // Runs a batch of statements without parameters.
  Status execute_batch(const char* sql);
  // Prepares one statement and binds `params` as ?1, ?2, ... in order.
  Result<Statement> prepare(std::string_view sql, std::initializer_list<std::string_view> params = {});
  // Prepares, binds and steps once; a row that the statement answers is not read.
  Status run(std::string_view sql, std::initializer_list<std::string_view> params = {});

  // The connection's last error message; for a full disk, the sentence that names the disk's folder.
  std::string error_text() const;
  // Whether the last failure was the disk's lack of space.
  bool disk_full() const;

 private:
  explicit Connection(sqlite3* db) : db_(db) {}

  sqlite3* db_ = nullptr;
};

// A prepared statement stepped row by row.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  Status bind_text(int index, std::string_view text);
  // True when a row is ready to be read, false when the statement is done.
  Result<bool> step();
  // The column of the current row; fails when it holds no text (or integer).
  Result<std::string> column_text(int index) const;
  Result<std::int64_t> column_int64(int index) const;

  // Steps to the first row: nothing when there is none.
  Result<std::optional<std::string>> first_text(int index);
  // Steps through every row.
  Result<std::vector<std::string>> all_texts(int index);

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}

  std::string column_type_error(int index, std::string_view wanted) const;

  sqlite3* db_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace quesk::library::sqlite
