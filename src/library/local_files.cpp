// Files that store documents point at: a brand kit's kept logo or music, the
// file of a library media item, and the import of a new one.

#include <algorithm>
#include <array>
#include <string>
#include <system_error>
#include <vector>

#include "core/clock.h"
#include "core/files.h"
#include "core/paths.h"
#include "core/uuid.h"
#include "library/database.h"
#include "library/document.h"
#include "library/route.h"
#include "library/store.h"
#include "records/payloads.h"

namespace quesk::library {
namespace {

namespace fs = std::filesystem;

// Empty segments are kept: "a//b" gives "a", "" and "b", and an empty path gives one empty
// segment. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> split_at_slashes(std::string_view path) {
  std::vector<std::string_view> segments;
  while (true) {
    const auto slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return segments;
    path.remove_prefix(slash + 1);
  }
}

// Only A to Z change, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return out;
}

// Goes by the text after the last dot, in any case: "Song.MP3" is audio and "a.b.png" an image. A
// name without a dot, one whose only dot comes first, such as ".mp3", and an unlisted extension
// all count as video.
std::string_view media_kind(std::string_view file_name) {
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || file_name == "..") return "video";
  const std::string extension = ascii_lower(file_name.substr(dot + 1));
  constexpr std::array<std::string_view, 4> images = {"jpeg", "jpg", "png", "webp"};
  constexpr std::array<std::string_view, 5> sounds = {"aac", "flac", "m4a", "mp3", "wav"};
  if (std::find(images.begin(), images.end(), extension) != images.end()) return "image";
  if (std::find(sounds.begin(), sounds.end(), extension) != sounds.end()) return "audio";
  return "video";
}

}  // namespace

// Accepts just the form brand-kits/ID/file/logo or brand-kits/ID/file/music. The store is opened
// before the path is checked, so a store that fails to open is reported ahead of a bad path.
Result<std::string> resolve_local_asset(const DocumentStore& store, std::string_view path) {
  const std::vector<std::string_view> segments = split_at_slashes(path);
  auto db = open_database(store.folder());
  if (!db) return Error{db.error()};
  // The segment count must be tested first, since the other tests index up to segment 3.
  if (segments.size() != 4 || segments[0] != "brand-kits" || segments[2] != "file" ||
      (segments[3] != "logo" && segments[3] != "music")) {
    return Error{"Unknown local asset."};
  }
  auto kit = get_document(*db, Collection::brand_kits, segments[1]);
  if (!kit) return Error{kit.error()};
  if (!*kit) return Error{"The brand kit was not found."};
  // "logo" becomes "logo_uuid" and "music" becomes "music_uuid". The check above admits only these
  // two names, so a path cannot pick another member of the kit.
  const json::Value* file_id = find_member(**kit, std::string(segments[3]) + "_uuid");
  if (!file_id || !file_id->is_string()) return Error{"The file is unavailable."};
  auto kept = read_file_path(*db, file_id->get_ref<const std::string&>());
  if (!kept) return Error{kept.error()};
  return core::read_file(*kept);
}

// Gives back the path as stored, without opening the file; the check only tells that a regular
// file was there a moment ago.
Result<fs::path> resolve_media_file(const DocumentStore& store, std::string_view media_id) {
  auto db = open_database(store.folder());
  if (!db) return Error{db.error()};
  auto media = get_document(*db, Collection::media, media_id);
  if (!media) return Error{media.error()};
  if (!*media) return Error{"The media was not found."};
  const json::Value* local_path = find_member(**media, "local_path");
  if (!local_path || !local_path->is_string()) return Error{"This media has no local file."};
  const fs::path file = local_path->get<std::string>();
  std::error_code error;
  // With the error_code overload a missing or unreachable path gives false instead of an
  // exception, so these cases and a directory share one answer.
  if (!fs::is_regular_file(file, error)) {
    return Error{"This file was moved or removed. Import it again from its current location."};
  }
  return file;
}

Result<json::Value> insert_library_media(const DocumentStore& store, const fs::path& file, std::uint64_t duration_ms,
                                         std::optional<double> frame_rate, const LibraryPreviews& previews) {
  std::error_code error;
  // Needs an existing file, and yields an absolute path with links resolved, so the stored path
  // does not depend on the working directory.
  const fs::path resolved = fs::canonical(file, error);
  if (error) return Error{error.message()};
  const fs::file_status status = fs::status(resolved, error);
  if (error) return Error{error.message()};
  // A directory passes fs::canonical too, so the type is tested on its own.
  if (!fs::is_regular_file(status)) return Error{"Choose a media file."};
  const std::uintmax_t size = fs::file_size(resolved, error);
  if (error) return Error{error.message()};

  json::Value document = json::Value::object();
  // A path that is not valid text would be stored broken and never found again.
  if (!records::value_map_field_path(document, "local_path", resolved)) {
    return Error{"The file's path is not valid text. Rename the file or its folder and import it again."};
  }
  // An id that came with the previews becomes both the row's slug and the document's id; only an
  // empty one is replaced by a new UUID.
  const std::string id = previews.id.empty() ? core::Uuid::generate_v4().to_string() : previews.id;
  // The name comes from the resolved path, so a link is listed under its target's name, and
  // media_kind judges that name as well.
  const std::string name = resolved.filename().string();
  records::value_map_field_u64(document, "added_at_ms", core::now_ms());
  records::value_map_field_u64(document, "durationMs", duration_ms);
  document["favorited"] = false;
  records::value_map_field_frame_rate(document, frame_rate);
  document["height"] = nullptr;
  records::value_map_field_string(document, "id", id);
  records::value_map_field_string(document, "kind", media_kind(name));
  records::value_map_field_string(document, "name", name);
  records::value_map_field_u64(document, "sizeBytes", size);
  records::value_map_field_string(document, "state", "ready");
  // Absent previews are written as null rather than left out, so each inserted document has the
  // same members. library_media_thumbnail reads a null path as no sheet.
  document["thumbnail_columns"] = previews.thumbnail_columns ? json::Value(*previews.thumbnail_columns) : json::Value();
  document["thumbnail_rows"] = previews.thumbnail_rows ? json::Value(*previews.thumbnail_rows) : json::Value();
  document["thumbnails_path"] = previews.thumbnails_path ? json::Value(*previews.thumbnails_path) : json::Value();
  document["width"] = nullptr;

  // Opened only once the file has passed its checks, so a refused file leaves the store alone.
  auto db = open_database(store.folder());
  if (!db) return Error{db.error()};
  if (auto inserted = db->run("INSERT INTO documents(collection,slug,body) VALUES ('media',?1,?2)",
                              {id, json::write_value(document)});
      !inserted) {
    return Error{inserted.error()};
  }
  return document;
}

// An error means that the store could not be opened or read. Unknown media, no recorded sheet, a
// vanished file and a file outside prepared_root all give an empty optional.
Result<std::optional<fs::path>> library_media_thumbnail(const DocumentStore& store, const fs::path& prepared_root,
                                                        std::string_view media_id) {
  auto db = open_database(store.folder());
  if (!db) return Error{db.error()};
  auto media = get_document(*db, Collection::media, media_id);
  if (!media) return Error{media.error()};
  if (!*media) return std::optional<fs::path>{};
  const json::Value* sheet = find_member(**media, "thumbnails_path");
  if (!sheet || !sheet->is_string()) return std::optional<fs::path>{};
  // A hand-edited store must not hand out files from elsewhere.
  std::error_code error;
  // Links and ".." are resolved before the containment test; otherwise a link inside the root
  // could lead to a file elsewhere and still pass.
  const fs::path file = fs::canonical(sheet->get<std::string>(), error);
  if (error || !fs::is_regular_file(file, error)) return std::optional<fs::path>{};
  // The root is resolved as well, so that both paths are compared in the same form even when the
  // root is reached through a link.
  const fs::path root = fs::weakly_canonical(prepared_root, error);
  if (error || !core::lies_inside(file, root)) return std::optional<fs::path>{};
  return std::optional<fs::path>{file};
}

}  // namespace quesk::library
