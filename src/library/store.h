#pragma once
// The document store: JSON documents (templates, brand kits, library media,
// media folders, preferences) in `library.sqlite3`, reached through routes
// shaped like a small web interface. Every operation opens its own connection
// and closes it before it answers, so any thread may call any of them.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <memory>

#include "core/json.h"
#include "core/result.h"

namespace quesk::library {

// The store folder (`local` under the application data folder); nothing else.
class DocumentStore {
 public:
  explicit DocumentStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// Creates the folder, the database and its tables when missing, and writes
// the built-in templates again (user-changed rows under their slugs stay).
Result<DocumentStore> open_document_store(const std::filesystem::path& folder);

// A connection held open for the program's life. While one is open, SQLite
// keeps the journal's shared index on disk, so that every later connection
// reads without making it anew: on a full disk, reads go on.
class HeldStore {
 public:
  static Result<HeldStore> hold(const DocumentStore& store);
  HeldStore(HeldStore&&) noexcept;
  HeldStore& operator=(HeldStore&&) noexcept;
  ~HeldStore();

 private:
  struct Connection;
  explicit HeldStore(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

enum class Method { get, post, patch, delete_ };

struct QueryPair {
  std::string key;
  std::string value;
};

struct RouteRequest {
  Method method = Method::get;
  std::string path;  // no leading slash: "templates", "brand-kits/choices"
  std::vector<QueryPair> query;
};

// A file the user chose for a brand kit slot: `logo`, `music` or `file`.
struct LocalFile {
  std::string name;
  std::filesystem::path path;
};

inline constexpr const char* file_too_large_text = "The selected asset exceeds the file size limit.";

// The most bytes a file for the slot may have; none for a slot there is not.
std::optional<std::uint64_t> local_file_limit(std::string_view slot);

// GET goes to repository_read, POST and PATCH to repository_write, DELETE to repository_delete.
Result<json::Value> answer_route(const DocumentStore& store, const RouteRequest& request,
                                 const json::Value& body = json::Value::object(),
                                 std::span<const LocalFile> files = {});

Result<json::Value> repository_read(const DocumentStore& store, std::string_view path,
                                    const std::vector<QueryPair>& query = {});
Result<json::Value> repository_delete(const DocumentStore& store, std::string_view path);
// The route write drops a `processing` member of the preferences: storage
// settings change only through write_processing_settings.
Result<json::Value> repository_write(const DocumentStore& store, std::string_view path, const json::Value& body,
                                     std::span<const LocalFile> files = {});
// Replaces the `processing` member of the preferences document with the
// settings record the caller has checked; answers the whole document.
Result<json::Value> write_processing_settings(const DocumentStore& store, const json::Value& settings);

// The bytes of a brand kit's kept logo or music: "brand-kits/<kit>/file/<logo|music>".
Result<std::string> resolve_local_asset(const DocumentStore& store, std::string_view path);
// The library media item's file, when it is still a regular file.
Result<std::filesystem::path> resolve_media_file(const DocumentStore& store, std::string_view media_id);
// Where the engine's files for library entries lie: one folder per entry id.
inline std::filesystem::path previews_folder(const std::filesystem::path& media_dir) { return media_dir / "library"; }
// What the engine made of an imported file so that the page can show and play it.
struct LibraryPreviews {
  std::string id;  // the entry's id, chosen before its files were made; empty for a fresh one
  std::optional<std::string> thumbnails_path;
  std::optional<std::uint32_t> thumbnail_columns, thumbnail_rows;
};
// Records an imported file as a new library media document and answers it.
Result<json::Value> insert_library_media(const DocumentStore& store, const std::filesystem::path& file,
                                         std::uint64_t duration_ms, std::optional<double> frame_rate,
                                         const LibraryPreviews& previews = {});
// The entry's thumbnail sheet, when its document names a file inside `prepared_root`.
Result<std::optional<std::filesystem::path>> library_media_thumbnail(const DocumentStore& store,
                                                                     const std::filesystem::path& prepared_root,
                                                                     std::string_view media_id);

// The preferences answered when none are stored.
json::Value default_preferences();
// What a write starts from when nothing is stored under its collection and slug.
json::Value default_write_document();

}  // namespace quesk::library
