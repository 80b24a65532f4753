/*
 * Opens the SQLite file behind the library and gives the store its shared reads, its write
 * transaction and its default documents. Callers open a connection first and pass it by reference
 * to the reads or to Transaction::begin, so it must outlive any transaction on it. Failures travel
 * back as Result errors; a failed rollback is only logged, since it can happen in a destructor.
 */
#include "library/database.h"

#include <system_error>
#include <utility>

#include "core/log.h"
#include "core/paths.h"
#include "library/store.h"
#include "library/stored_record.h"

namespace quesk::library {
namespace {

constexpr std::string_view log_target = "quesk_desktop::library";

}  // namespace

Result<sqlite::Connection> open_database(const std::filesystem::path& folder) {
  // A missing file is created. NOMUTEX leaves out SQLite's own lock on the connection, so two
  // threads must not use one connection at the same time.
  auto db = sqlite::Connection::open(
      folder / database_file_name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!db) return db;
  // Set before the first statement, so that the journal change also waits for another connection's
  // lock.
  if (auto timeout = db->set_busy_timeout(5000); !timeout) return Error{timeout.error()};
  // The answer row is not read: a file system that cannot take WAL keeps its mode.
  // The first statement is where a damaged file shows; the user needs to know which file it is.
  auto journal = db->run("PRAGMA journal_mode=WAL");
  // A full disk is no damage: moving the file away would lose the library for nothing.
  if (!journal && db->disk_full()) return Error{journal.error()};
  if (!journal)
    return Error{"The library file " + core::display_path(folder / database_file_name) + " could not be read (" +
                 journal.error() +
                 "). If it is damaged, move it out of its folder and QueskCut starts a new, empty library."};
  return db;
}

Result<std::optional<json::Value>> get_document(sqlite::Connection& db, Collection collection, std::string_view slug) {
  auto statement =
      db.prepare("SELECT body FROM documents WHERE collection=?1 AND slug=?2", {collection_name(collection), slug});
  if (!statement) return Error{statement.error()};
  auto body = statement->first_text(0);
  if (!body) return Error{body.error()};
  // No row is a normal answer here, an empty optional; errors are kept for a failed query or a
  // body that does not parse.
  if (!*body) return std::optional<json::Value>();
  auto document = parse_stored_body(collection, **body);
  if (!document) return Error{document.error()};
  return std::optional<json::Value>(std::move(*document));
}

Result<std::vector<json::Value>> read_media_folders(sqlite::Connection& db) {
  // SQLite compares these names byte by byte by default, so "Zoo" comes before "apple"; the row id
  // settles equal names.
  auto statement =
      db.prepare("SELECT body FROM documents WHERE collection='media-folders' ORDER BY json_extract(body,'$.name'),id");
  if (!statement) return Error{statement.error()};
  auto bodies = statement->all_texts(0);
  if (!bodies) return Error{bodies.error()};
  std::vector<json::Value> folders;
  folders.reserve(bodies->size());
  for (const std::string& body : *bodies) {
    auto folder = json::parse_value(body);
    // One unreadable body fails the whole list; it is not skipped.
    if (!folder) return Error{folder.error()};
    folders.push_back(std::move(*folder));
  }
  return folders;
}

Result<std::optional<std::int64_t>> read_document_id(sqlite::Connection& db, Collection collection,
                                                     std::string_view slug) {
  auto statement =
      db.prepare("SELECT id FROM documents WHERE collection=?1 AND slug=?2", {collection_name(collection), slug});
  if (!statement) return Error{statement.error()};
  auto row = statement->step();
  if (!row) return Error{row.error()};
  // A step without a row means the slug is not stored, which is no error.
  if (!*row) return std::optional<std::int64_t>();
  auto id = statement->column_int64(0);
  if (!id) return Error{id.error()};
  return std::optional<std::int64_t>(*id);
}

Result<std::string> read_file_path(sqlite::Connection& db, std::string_view file_id) {
  auto statement = db.prepare("SELECT path FROM files WHERE id=?1", {file_id});
  if (!statement) return Error{statement.error()};
  auto path = statement->first_text(0);
  if (!path) return Error{path.error()};
  // Unlike the reads above, a missing row is an error here, so callers get a path or a reason.
  if (!*path) return Error{"Query returned no rows"};
  return std::move(**path);
}

// ---- transactions -------------------------------------------------------------------

Result<Transaction> Transaction::begin(sqlite::Connection& db) {
  // The object is made only after BEGIN has worked, so a failed begin leaves nothing to roll back.
  if (auto begun = db.run("BEGIN IMMEDIATE"); !begun) return Error{begun.error()};
  return Transaction(db);
}

// The source loses its pointer; otherwise its destructor would roll back the transaction that has
// just moved on.
Transaction::Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Transaction::~Transaction() { roll_back(); }

Status Transaction::commit() {
  // Already ended or moved from: there is nothing to commit, and that counts as success.
  if (!db_) return {};
  auto committed = db_->run("COMMIT");
  if (!committed) {
    // A COMMIT that fails, for example on a busy database, can leave the transaction open. The
    // caller still gets the commit's error, not the rollback's.
    roll_back();
    return committed;
  }
  db_ = nullptr;
  return {};
}

void Transaction::roll_back() {
  if (!db_) return;
  if (auto rolled = db_->run("ROLLBACK"); !rolled) {
    core::log_warn(log_target, "rolling back a store transaction failed", {{"cause", rolled.error()}});
  }
  // Cleared even when ROLLBACK failed, so it is tried once. SQLite may have rolled back by itself
  // after some errors, and then this statement fails too.
  db_ = nullptr;
}

// ---- default documents --------------------------------------------------------------

json::Value default_preferences() {
  return json::Value::object({
      {"theme", "system"},
      {"accent", "violet"},
      {"locale", "en"},
      {"notifications_enabled", true},
      {"notifications_seen_at", nullptr},
      {"auto_delete_source", false},
      {"defaults", json::Value::object()},
  });
}

json::Value default_write_document() {
  // Builds on the preferences, so a key added there also appears in each document made here.
  json::Value document = default_preferences();
  document["built_in"] = false;
  document["projects_count"] = std::uint64_t{0};
  document["platforms"] = json::Value::array();
  document["options"] = json::Value::object();
  document["included"] = json::Value::array();
  return document;
}

}  // namespace quesk::library
