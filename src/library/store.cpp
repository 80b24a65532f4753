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

constexpr std::string_view seed_statement =
    "INSERT INTO documents (collection,slug,body) VALUES ('templates',?1,?2) ON CONFLICT(collection,slug) DO UPDATE "
    "SET body=excluded.body WHERE json_extract(documents.body,'$.built_in')=1";

Status seed_built_in_templates(sqlite::Connection& db) {
  auto list = json::parse_value(built_in_templates_text());
  if (!list) return Error{list.error()};
  for (json::Value& entry : *list) {
    const std::string slug = entry["slug"].is_string() ? entry["slug"].get<std::string>() : std::string();
    entry["id"] = slug;
    entry["built_in"] = true;
    json::Value options = entry;
    entry["options"] = std::move(options);
    entry["included"] = json::Value::array();
    if (auto seeded = db.run(seed_statement, {slug, json::write_value(entry)}); !seeded) return seeded;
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

}  // namespace quesk::library
