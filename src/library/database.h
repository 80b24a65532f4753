#pragma once
// The database behind the document store: opening a connection, the small
// reads that the routes share, and the transaction of a write.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "library/route.h"
#include "library/sqlite.h"

namespace quesk::library {

inline constexpr std::string_view database_file_name = "library.sqlite3";

// Opens `library.sqlite3` in the folder with a busy timeout of 5000 ms and the WAL journal.
Result<sqlite::Connection> open_database(const std::filesystem::path& folder);

// The stored document, read back through parse_stored_body; nothing when no row matches.
Result<std::optional<json::Value>> get_document(sqlite::Connection& db, Collection collection, std::string_view slug);
// Every media folder body as stored, ordered by name and then by row.
Result<std::vector<json::Value>> read_media_folders(sqlite::Connection& db);
Result<std::optional<std::int64_t>> read_document_id(sqlite::Connection& db, Collection collection,
                                                     std::string_view slug);
// The kept copy's path; "Query returned no rows" when the id is not recorded.
Result<std::string> read_file_path(sqlite::Connection& db, std::string_view file_id);

// A write transaction that rolls back unless committed. It takes the write
// lock when it begins: a deferred one that reads first cannot wait for another
// writer when it upgrades, and fails at once with "database is locked".
class Transaction {
 public:
  static Result<Transaction> begin(sqlite::Connection& db);
  Transaction(Transaction&& other) noexcept;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  // A commit that fails is rolled back.
  Status commit();

 private:
  explicit Transaction(sqlite::Connection& db) : db_(&db) {}
  void roll_back();

  sqlite::Connection* db_;
};

// Opens a connection, runs `work` inside one write transaction and commits
// when it answers; a failure anywhere leaves the database as it was.
template <class Work>
Result<json::Value> in_transaction(const std::filesystem::path& folder, Work&& work) {
  auto db = open_database(folder);
  if (!db) return Error{db.error()};
  auto transaction = Transaction::begin(*db);
  if (!transaction) return Error{transaction.error()};
  Result<json::Value> answer = work(*db);
  if (!answer) return answer;
  if (auto committed = transaction->commit(); !committed) return Error{committed.error()};
  return answer;
}

// The built-in template list as one JSON array text.
std::string_view built_in_templates_text();

}  // namespace quesk::library
