// POST and PATCH routes: the generic document write (templates, brand kits
// with their files, preferences, media), media folders, and the media moves
// and favourites. Each write is one transaction.

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "core/unicode.h"
#include "core/uuid.h"
#include "library/database.h"
#include "library/document.h"
#include "library/route.h"
#include "library/store.h"
#include "library/stored_record.h"
#include "records/payloads.h"
#include "records/value_helpers.h"

namespace quesk::library {
namespace {

namespace fs = std::filesystem;

// Measured on the body written out again as JSON, not on the text that arrived.
constexpr std::size_t body_limit_bytes = 128'000;
constexpr std::size_t name_limit_characters = 120;

std::string new_id() { return core::Uuid::generate_v4().to_string(); }

// Members a request may not set: identities, and the paths and file ids that
// only the store's own copies may fill in.
bool taken_from_body(Collection collection, std::string_view name, bool settings_write) {
  if (name == "id" || name == "built_in" || name == "logo_path" || name == "music_path") return false;
  switch (collection) {
    case Collection::brand_kits:
      // The suffix test covers logo_uuid and music_uuid alike. A has_music from the request does
      // get through, but normalize_brand_kit works it out again before the kit is stored.
      return name != "file_path" && name != "logo_url" && !name.ends_with("_uuid");
    case Collection::media:
      return name != "local_path" && name != "kind" && name != "sizeBytes";
    case Collection::preferences:
      return settings_write || name != "processing";
    default:
      return true;
  }
}

// ---- brand kit files ------------------------------------------------------------------

struct Slot {
  std::string_view name;
  std::uintmax_t limit_bytes;
};

// The limits are 4 MiB for a logo (4 × 1024 × 1024 = 4,194,304) and 40 MiB for the other two. A
// file of exactly the limit is still accepted.
constexpr std::array<Slot, 3> slots = {{{"logo", 4'194'304}, {"music", 41'943'040}, {"file", 41'943'040}}};

// Gives slots.end() for an unknown name, so a caller must compare before it reads the slot.
auto find_slot(std::string_view name) {
  return std::find_if(slots.begin(), slots.end(), [&](const Slot& s) { return s.name == name; });
}

// Copies the file into `assets/<file id>/` and records it; the copy stays on
// disk even when the write fails later.
Status keep_file(sqlite::Connection& db, const fs::path& store_folder, const LocalFile& file, json::Value& document) {
  const auto slot = find_slot(file.name);
  if (slot == slots.end()) return Error{"Unsupported local asset."};
  struct stat info {};
  // stat follows symbolic links, so the size checked is that of the file the link leads to.
  if (::stat(file.path.c_str(), &info) != 0) return Error{std::error_code(errno, std::generic_category()).message()};
  if (static_cast<std::uintmax_t>(info.st_size) > slot->limit_bytes) return Error{file_too_large_text};

  // Each copy gets a folder of its own, so two files with the same name never overwrite one
  // another.
  const std::string file_id = new_id();
  const fs::path source_name = file.path.filename();
  // A path that ends in a slash has an empty file name, and the dot names would point at a folder,
  // so none of them can name the copy.
  if (source_name.empty() || source_name == "." || source_name == "..") return Error{"Choose a file."};
  // The copy takes the name as valid text, so the stored path names the copy exactly.
  const std::string name = core::valid_text(source_name.native());
  const fs::path folder = store_folder / "assets" / file_id;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return Error{error.message()};
  const fs::path copy = folder / name;
  fs::copy_file(file.path, copy, error);
  if (error) return Error{error.message()};

  auto copy_text = records::path_to_json_value(copy);
  if (!copy_text) return Error{copy_text.error()};
  // Runs on the caller's connection, so the row belongs to the same transaction as the document
  // that names it.
  if (auto recorded =
          db.run("INSERT INTO files(id,path) VALUES (?1,?2)", {file_id, copy_text->get_ref<const std::string&>()});
      !recorded) {
    return recorded;
  }
  // The slot's name starts each member: music fills music_uuid, music_name and music_path.
  const std::string prefix(slot->name);
  document[prefix + "_uuid"] = file_id;
  document[prefix + "_name"] = name;
  document[prefix + "_path"] = *copy_text;
  if (slot->name == "logo") document["logo_url"] = *copy_text;
  if (slot->name == "music") document["has_music"] = true;
  return {};
}

// Clears the members of a slot when the body has remove_logo or remove_music set to true. It runs
// after the files are kept, so a removal wins over a file sent for the same slot in one request.
// Only the document changes: the row in files and the copy on disk stay.
void apply_removals(const json::Value& body, json::Value& document) {
  for (const std::string_view slot : {"logo", "music"}) {
    if (!is_true(body, "remove_" + std::string(slot))) continue;
    for (const std::string_view member : {"_uuid", "_name", "_path", "_url"}) {
      document[std::string(slot) + std::string(member)] = nullptr;
    }
    if (slot == "music") document["has_music"] = false;
  }
}

// ---- the generic write ------------------------------------------------------------------

struct GenericWrite {
  const fs::path& store_folder;
  Collection collection;
  const std::optional<std::string>& item;
  const json::Value& body;
  std::span<const LocalFile> files;
  bool settings_write;  // the one write that may set `processing`
};

// Merges the request into the stored document, or into the default one, and writes it back. The
// order matters: the row is reserved before the document gets its id, files come after the merge
// so that the store's own values win, and normalising comes last.
Result<json::Value> write_document(sqlite::Connection& db, const GenericWrite& write) {
  const Collection collection = write.collection;
  // Preferences are a single row under settings, whatever item the path names. Elsewhere a path
  // without an item gets a new id, and so makes a new document.
  const std::string slug = collection == Collection::preferences ? std::string("settings")
                           : write.item                          ? *write.item
                                                                 : new_id();
  auto stored = get_document(db, collection, slug);
  if (!stored) return Error{stored.error()};
  // An item that is named but not stored is no error here: it starts from the default document and
  // is inserted below.
  json::Value document = *stored ? std::move(**stored) : default_write_document();
  // Checked before the merge, on what is stored. The body cannot clear the mark either, since
  // taken_from_body refuses built_in.
  if (is_true(document, "built_in")) return Error{"Built-in templates cannot be changed. Duplicate it first."};

  // The merge goes one level deep: a member in the body replaces the stored one whole, a null is
  // stored as null, and members the body leaves out stay.
  for (const auto& [name, value] : write.body.items()) {
    if (taken_from_body(collection, name, write.settings_write)) document[name] = value;
  }

  // Checked after the merge, so a change that sends no name passes on the stored one. The length
  // counts the spaces at both ends, because the name is stored untrimmed.
  if (collection != Collection::preferences) {
    const json::Value* name = find_member(document, "name");
    if (!name || !name->is_string() ||
        core::count_characters(name->get_ref<const std::string&>()) > name_limit_characters ||
        core::trim_white_space(name->get_ref<const std::string&>()).empty()) {
      return Error{"Enter a name of at most 120 characters."};
    }
  }

  const std::string_view collection_text = collection_name(collection);
  // The document needs its row id inside its own body, so a row with an empty object is put in
  // first and filled by the UPDATE below. For a row that exists already, the insert is ignored.
  if (auto reserved =
          db.run("INSERT OR IGNORE INTO documents (collection,slug,body) VALUES (?1,?2,'{}')", {collection_text, slug});
      !reserved) {
    return Error{reserved.error()};
  }
  auto row_id = read_document_id(db, collection, slug);
  if (!row_id) return Error{row_id.error()};
  if (!*row_id) return Error{"Query returned no rows"};

  // A template is known by its slug and keeps the request's body whole under options. Documents of
  // the other collections carry the numeric row id.
  if (collection == Collection::templates) {
    document["id"] = slug;
    document["options"] = write.body;
    document["included"] = json::Value::array();
  } else {
    document["id"] = **row_id;
  }

  for (const LocalFile& file : write.files) {
    if (auto kept = keep_file(db, write.store_folder, file, document); !kept) return Error{kept.error()};
  }
  apply_removals(write.body, document);

  std::string new_slug = slug;
  // Normalised only after files and removals, so that has_music follows the final music_uuid. The
  // kit's slug then becomes its row id as text: a new kit in row 7 is first inserted under a
  // generated id and ends as "7". Writing to it later under that slug leaves the slug as it is.
  if (collection == Collection::brand_kits) {
    normalize_brand_kit(document);
    new_slug = std::to_string(**row_id);
  }
  // The row is found by the slug it was reserved under, since new_slug may differ from it.
  if (auto written = db.run("UPDATE documents SET slug=?1,body=?2 WHERE collection=?3 AND slug=?4",
                            {new_slug, json::write_value(document), collection_text, slug});
      !written) {
    return Error{written.error()};
  }
  // Only a template is answered inside a wrapping member; other documents are answered bare.
  if (collection == Collection::templates) return one_member("template", std::move(document));
  return document;
}

// ---- media folders ------------------------------------------------------------------------

Result<json::Value> write_media_folder(sqlite::Connection& db, const std::optional<std::string>& item,
                                       const json::Value& body) {
  const std::string name(core::trim_white_space(text_member(body, "name")));
  if (name.empty() || core::count_characters(name) > name_limit_characters) {
    return Error{"Enter a folder name of at most 120 characters."};
  }
  std::string id;
  if (item) {
    auto folder = get_document(db, Collection::media_folders, *item);
    if (!folder) return Error{folder.error()};
    // Unlike the generic write, an unknown id is refused and not created.
    if (!*folder) return Error{"The folder was not found."};
    id = *item;
  } else {
    id = new_id();
  }
  // Read on the connection that writes below, so the check for a taken name and the write share
  // one transaction.
  auto folders = read_media_folders(db);
  if (!folders) return Error{folders.error()};
  if (records::media_folder_name_taken(*folders, id, name)) return Error{"A folder with that name already exists."};

  // Built from nothing, so a rename stores the id and the name and no other member.
  json::Value folder = json::Value::object();
  folder["id"] = id;
  folder["name"] = name;
  // One statement serves both cases: a new id inserts a row, a known one has its body replaced.
  if (auto written = db.run("INSERT INTO documents(collection,slug,body) VALUES ('media-folders',?1,?2) ON "
                            "CONFLICT(collection,slug) DO UPDATE SET body=excluded.body",
                            {id, json::write_value(folder)});
      !written) {
    return Error{written.error()};
  }
  return one_member("folder", std::move(folder));
}

// ---- media moves and favourites -------------------------------------------------------------

enum class MediaChange { move, favorite };

// Reads the media document, changes folder_id or favorited, and writes the whole body back; its
// other members stay as they were stored.
Result<json::Value> change_media(sqlite::Connection& db, MediaChange change, const json::Value& body) {
  if (text_member(body, "source") != "upload") return Error{"Choose a library file."};
  const json::Value* id = find_member(body, "id");
  if (!id || !id->is_string()) return Error{"Choose a file."};
  const std::string& media_id = id->get_ref<const std::string&>();
  auto stored = get_document(db, Collection::media, media_id);
  if (!stored) return Error{stored.error()};
  if (!*stored) return Error{"The media was not found."};
  json::Value media = std::move(**stored);

  if (change == MediaChange::move) {
    const json::Value* folder = find_member(body, "folder");
    // A text must name a stored folder, while null takes the file out of its folder. A missing
    // member is refused, so leaving it out by mistake does not move the file.
    if (folder && folder->is_string()) {
      auto found = get_document(db, Collection::media_folders, folder->get_ref<const std::string&>());
      if (!found) return Error{found.error()};
      if (!*found) return Error{"The folder was not found."};
      media["folder_id"] = *folder;
    } else if (folder && folder->is_null()) {
      media["folder_id"] = nullptr;
    } else {
      return Error{"Choose a folder."};
    }
  } else {
    const json::Value* favorited = find_member(body, "favorited");
    if (!favorited || !favorited->is_boolean()) return Error{"Choose a favorite state."};
    media["favorited"] = *favorited;
  }

  if (auto written = db.run("UPDATE documents SET body=?1 WHERE collection='media' AND slug=?2",
                            {json::write_value(media), media_id});
      !written) {
    return Error{written.error()};
  }
  return one_member("saved", true);
}

// Checks the route and the body before a transaction is opened, so a malformed request fails
// without touching the database.
Result<json::Value> generic_write(const DocumentStore& store, std::string_view path, const json::Value& body,
                                  std::span<const LocalFile> files, bool settings_write) {
  auto route = parse_route(path);
  if (!route) return Error{route.error()};
  if (!body.is_object() || json::write_value(body).size() > body_limit_bytes) {
    return Error{"The local record is invalid or too large."};
  }
  const GenericWrite write{store.folder(), route->collection, route->item, body, files, settings_write};
  return in_transaction(store.folder(), [&](sqlite::Connection& db) { return write_document(db, write); });
}

}  // namespace

// Reads the same table that keep_file checks against, so a limit asked for beforehand is the one
// enforced at the copy.
std::optional<std::uint64_t> local_file_limit(std::string_view slot) {
  const auto found = find_slot(slot);
  if (found == slots.end()) return std::nullopt;
  return found->limit_bytes;
}

Result<json::Value> repository_write(const DocumentStore& store, std::string_view path, const json::Value& body,
                                     std::span<const LocalFile> files) {
  constexpr std::string_view folders_path = "media-folders";
  // These two are compared whole and go first. Left to the end, they would be parsed as ordinary
  // document routes.
  if (path == "media-folder" || path == "media/favorite") {
    const MediaChange change = path == "media-folder" ? MediaChange::move : MediaChange::favorite;
    return in_transaction(store.folder(), [&](sqlite::Connection& db) { return change_media(db, change, body); });
  }
  // The prefix must be followed by the end or a slash, so a path such as "media-foldersx" falls
  // through to the generic write.
  if (path.starts_with(folders_path) && (path.size() == folders_path.size() || path[folders_path.size()] == '/')) {
    std::optional<std::string> item;
    // Skips the slash too: "media-folders/abc" gives "abc". A path that ends at the slash gives an
    // empty item, which is looked up like any other id and does not make a new folder.
    if (path.size() > folders_path.size()) item = std::string(path.substr(folders_path.size() + 1));
    return in_transaction(store.folder(), [&](sqlite::Connection& db) { return write_media_folder(db, item, body); });
  }
  return generic_write(store, path, body, files, false);
}

Result<json::Value> write_processing_settings(const DocumentStore& store, const json::Value& settings) {
  // The body holds processing alone, so the merge leaves the other preferences as they are. The
  // final true is what lets that member past taken_from_body.
  return generic_write(store, "preferences", one_member("processing", settings), {}, true);
}

Result<json::Value> answer_route(const DocumentStore& store, const RouteRequest& request, const json::Value& body,
                                 std::span<const LocalFile> files) {
  switch (request.method) {
    case Method::get:
      return repository_read(store, request.path, request.query);
    case Method::delete_:
      return repository_delete(store, request.path);
    // POST and PATCH are treated alike: whether a document is made or changed depends on the path
    // and on what is stored. Body and files are used only here, not for GET or DELETE.
    case Method::post:
    case Method::patch:
      break;
  }
  return repository_write(store, request.path, body, files);
}

}  // namespace quesk::library
