#include "templates/brand_files.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>

#include "core/files.h"
#include "core/input_file.h"
#include "core/paths.h"
#include "core/unicode.h"
#include "core/uuid.h"
#include "engine/probe.h"
#include "library/store_commands.h"

namespace quesk::templates {

namespace fs = std::filesystem;

namespace {

// The uuid names a folder, so it must be exactly what the store makes.
bool is_stored_uuid(std::string_view text) {
  const auto uuid = core::Uuid::parse(text);
  return uuid && uuid->to_string() == text;
}

bool names_regular_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// Writes through a temporary file of its own in the same folder, so that
// preparations running at once never write one file.
Status write_in_place(const fs::path& target, std::string_view bytes) {
  const fs::path part = target.parent_path() / ("." + core::Uuid::generate_v4().to_string() + ".part");
  if (const auto error = core::write_whole(part, bytes, {.fresh = true})) return Error{core::display_os_error(error)};
  if (const auto error = core::move_into_place(part, target)) {
    std::error_code ignored;
    fs::remove(part, ignored);
    return Error{core::display_os_error(error)};
  }
  return {};
}

std::string lowercase_extension(const fs::path& file) {
  return core::lowercase(core::valid_text(file.extension().string()));
}

// The first bytes of a PNG, JPEG or WebP file. The engine's reader also takes
// plain text for a picture (it draws it as a terminal would), so the kind of
// file is read from its start as well.
bool starts_like_a_picture(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::array<char, 12> head{};
  in.read(head.data(), head.size());
  const std::string_view start(head.data(), static_cast<std::size_t>(in.gcount()));
  return start.starts_with("\x89PNG\r\n\x1a\n") || start.starts_with("\xFF\xD8\xFF") ||
         (start.starts_with("RIFF") && start.size() == 12 && start.substr(8) == "WEBP");
}

struct ChosenKind {
  std::string_view slot;  // the kit's slot that keeps it
  std::array<std::string_view, 4> extensions;
  bool engine::StreamKinds::*stream;
  bool (*content)(const fs::path& file);  // none: the engine's reading is enough
  std::string_view refusal;
};

// The file must be a regular file with one of the kind's extensions, within
// its slot's size, that the engine reads as that kind.
Status check_chosen_file(const engine::EngineSetup& engine, const std::string& file, const ChosenKind& kind) {
  const std::string extension = lowercase_extension(file);
  const bool listed = std::find(kind.extensions.begin(), kind.extensions.end(), extension) != kind.extensions.end();
  // Regular before its content is read, so that a pipe named like a picture cannot hold the call.
  const auto checked = core::check_input_file(file);
  if (!checked && checked.error() != core::UnfitFile::not_a_file)
    return Error{engine::unfit_file_sentence(checked.error())};
  if (!listed || !checked || *checked == 0) return Error{std::string(kind.refusal)};
  // Before any probe, which could read a huge file for a long time.
  if (*checked > library::local_file_limit(kind.slot).value_or(0)) return Error{library::file_too_large_text};
  if (kind.content && !kind.content(file)) return Error{std::string(kind.refusal)};
  const auto kinds = engine::probe_stream_kinds(engine, file);
  if (!kinds) return Error{kinds.error()};
  if (!((*kinds).*kind.stream)) return Error{std::string(kind.refusal)};
  return {};
}

}  // namespace

std::string brand_kit_file_name(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    if (c != '/' && c != ':' && c != '\\') kept += c;
  }
  std::string_view rest = kept;
  rest.remove_prefix(std::min(rest.find_first_not_of('.'), rest.size()));
  rest = core::trim_white_space(rest);
  // " ." would otherwise come out as a name that means a folder.
  if (rest.empty() || rest == "." || rest == "..") return "file";
  return std::string(rest);
}

Result<json::Value> prepare_brand_kit(const library::DocumentStore& store, const fs::path& brand, std::uint64_t kit,
                                      std::span<const BrandFile> files) {
  json::Value prepared = json::Value::object();
  const std::string kit_digits = std::to_string(kit);
  for (const BrandFile& file : files) {
    if (file.collection != "logo" && file.collection != "music")
      return Error{"There is no brand kit file called \u201c" + file.collection + "\u201d."};
    if (!is_stored_uuid(file.uuid)) return Error{"The file is unavailable."};
    const fs::path folder = brand / kit_digits / file.uuid;
    const fs::path target = folder / brand_kit_file_name(file.name);
    if (!names_regular_file(target)) {
      auto bytes = library::resolve_local_asset(store, "brand-kits/" + kit_digits + "/file/" + file.collection);
      if (!bytes) return Error{bytes.error()};
      if (auto created = core::create_folders(folder); !created) return Error{created.error()};
      if (auto written = write_in_place(target, *bytes); !written) return Error{written.error()};
    }
    prepared[file.collection] = target.string();
  }
  return prepared;
}

Status check_watermark(const engine::EngineSetup& engine, const std::string& file) {
  static constexpr ChosenKind picture{"logo",
                                      {".png", ".jpg", ".jpeg", ".webp"},
                                      &engine::StreamKinds::picture,
                                      starts_like_a_picture,
                                      "Choose a PNG, JPEG or WebP picture for the watermark."};
  return check_chosen_file(engine, file, picture);
}

Status check_music_bed(const engine::EngineSetup& engine, const std::string& file) {
  static constexpr ChosenKind sound{"music",
                                    {".mp3", ".wav", ".m4a", ".aac"},
                                    &engine::StreamKinds::sound,
                                    nullptr,
                                    "Choose an MP3, WAV, M4A or AAC file for the music bed."};
  return check_chosen_file(engine, file, sound);
}

}  // namespace quesk::templates
