/*
 * Prepares the document database and keeps it readable. Opening makes the folder, runs the table
 * batch and writes the built-in templates, all before a DocumentStore is handed back; that object
 * carries only the folder path, so later calls open the database again. HeldStore keeps one
 * connection open instead, and its first read counts on the documents table being there, so the
 * store must have been opened before it is held.
 */
#include "library/store.h"

#include <system_error>

#include "library/database.h"
#include "library/stored_record.h"

namespace quesk::library {
namespace {

constexpr const char* schema_batch =
    "CREATE TABLE IF NOT EXISTS documents (id INTEGER PRIMARY KEY AUTOINCREMENT, collection TEXT NOT NULL, slug TEXT "
    "NOT NULL, body TEXT NOT NULL, UNIQUE(collection, slug)); CREATE TABLE IF NOT EXISTS files (id TEXT PRIMARY KEY, "
    "path TEXT NOT NULL);";

// json_extract gives 1 for a JSON true, so a slug already taken is overwritten only while its
// stored body still says built_in. Otherwise the row keeps its body and the statement succeeds all
// the same.
constexpr std::string_view seed_statement =
    "INSERT INTO documents (collection,slug,body) VALUES ('templates',?1,?2) ON CONFLICT(collection,slug) DO UPDATE "
    "SET body=excluded.body WHERE json_extract(documents.body,'$.built_in')=1";

constexpr std::string_view seeded_statement =
    "SELECT 1 FROM documents WHERE collection='templates' AND slug=?1 AND body=?2";

// Writes only what differs, so that opening the store on a full disk still reads.
Status seed_built_in_templates(sqlite::Connection& db) {
  auto list = json::parse_value(built_in_templates_text());
  if (!list) return Error{list.error()};
  for (json::Value& entry : *list) {
    const std::string slug = entry["slug"].is_string() ? entry["slug"].get<std::string>() : std::string();
    entry["id"] = slug;
    entry["built_in"] = true;
    // Copied before options is set, so options holds the entry with its id and built_in but never
    // itself.
    json::Value options = entry;
    entry["options"] = std::move(options);
    entry["included"] = json::Value::array();
    const std::string body = json::write_value(entry);
    // Even an insert that changes nothing writes to the journal, through the table's row counter.
    auto same = db.prepare(seeded_statement, {slug, body});
    if (!same) return Error{same.error()};
    auto found = same->step();
    if (!found) return Error{found.error()};
    // The bodies are compared as whole text, so a user-changed row also gets past this line and is
    // spared only by the WHERE of the upsert.
    if (*found) continue;
    if (auto seeded = db.run(seed_statement, {slug, body}); !seeded) return seeded;
  }
  return {};
}

}  // namespace

Result<DocumentStore> open_document_store(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Error{error.message()};
  auto db = open_database(folder);
  if (!db) return Error{db.error()};
  if (auto schema = db->execute_batch(schema_batch); !schema) return Error{schema.error()};
  if (auto seeded = seed_built_in_templates(*db); !seeded) return Error{seeded.error()};
  return DocumentStore(folder);
}

struct HeldStore::Connection {
  sqlite::Connection db;
};

Result<HeldStore> HeldStore::hold(const DocumentStore& store) {
  auto db = open_database(store.folder());
  if (!db) return Error{db.error()};
  // The index is made by the first read.
  if (auto read = db->run("SELECT count(*) FROM documents"); !read) return Error{read.error()};
  return HeldStore(std::make_unique<Connection>(Connection{std::move(*db)}));
}

HeldStore::HeldStore(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
// The moves and the destructor are defaulted here, not in the header, because unique_ptr needs the
// complete Connection to delete it.
HeldStore::HeldStore(HeldStore&&) noexcept = default;
HeldStore& HeldStore::operator=(HeldStore&&) noexcept = default;
HeldStore::~HeldStore() = default;

}  // namespace quesk::library
