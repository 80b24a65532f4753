/*
 * Turns local files and links into project media or media library entries. The imports register
 * with the update gate first, then check their source; a link is also downloaded into a new folder
 * of its own. The file then goes through the engine's `prepare` run, whose JSON answer is read
 * into a media record, and the result is stored in the project or the library. Preparation is best
 * effort, so the readers of that answer treat a missing or mistyped member as absent.
 */
#include "source/intake.h"

#include <algorithm>
#include <array>
#include <limits>
#include <system_error>

#include "core/files.h"
#include "core/log.h"
#include "core/paths.h"
#include "core/unicode.h"
#include "download/runs.h"
#include "engine/probe.h"
#include "library/store.h"
#include "repository/project_store.h"

namespace quesk::source {

namespace {

namespace fs = std::filesystem;

constexpr const char* target = "quesk_desktop::source";

// After the last full stop of the last component, unless that full stop comes first.
std::optional<std::string> extension_of(const fs::path& path) {
  fs::path name = path.filename();
  // A path with a trailing slash has an empty file name, so "/a/b.mp4/" is read through its parent
  // as "b.mp4". The root has no relative part and is left alone.
  if (name.empty() && path.has_relative_path()) name = path.parent_path().filename();
  const std::string component = name.string();
  // Without this, the second full stop of ".." would count as the start of an empty extension.
  // "clip." does give an empty extension, while ".mp4" gives none.
  if (component == "..") return std::nullopt;
  const auto dot = component.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return component.substr(dot + 1);
}

// `valid_text` alters bytes that are not valid text, so an unchanged result means the input was
// valid.
bool is_valid_text(std::string_view bytes) { return core::valid_text(bytes) == bytes; }

// A JSON integer written without fraction, exponent or minus, within `max`.
template <class T>
std::optional<T> whole_member(const json::Value& answer, const char* name) {
  const auto found = answer.find(name);
  if (found == answer.end() || !found->is_number_unsigned()) return std::nullopt;
  const auto value = found->get<std::uint64_t>();
  // Too large a value is treated as absent instead of wrapping: 4294967296 read as 32 bits would
  // otherwise become 0.
  if (value > std::numeric_limits<T>::max()) return std::nullopt;
  return static_cast<T>(value);
}

std::optional<std::string> text_member(const json::Value& answer, const char* name) {
  const auto found = answer.find(name);
  if (found == answer.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace

std::optional<fs::path> canonicalize_path(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::canonical(path, error);
  // A missing file or broken link already fails in `canonical`. The last test reads the code that
  // `is_regular_file` has just set, so the order of these operands matters.
  if (error || !fs::is_regular_file(canonical, error) || error) return std::nullopt;
  return canonical;
}

std::string classify_media_file(const fs::path& path) {
  const auto extension = extension_of(path);
  if (!extension) return "video";
  // Lowercased before the lookup, so "JPG" and "jpg" are the same kind.
  const std::string lower = core::lowercase(core::valid_text(*extension));
  constexpr std::array<std::string_view, 5> images{"jpg", "jpeg", "png", "gif", "webp"};
  constexpr std::array<std::string_view, 6> sounds{"mp3", "m4a", "wav", "aac", "ogg", "flac"};
  if (std::find(images.begin(), images.end(), lower) != images.end()) return "image";
  if (std::find(sounds.begin(), sounds.end(), lower) != sounds.end()) return "audio";
  return "video";
}

std::vector<std::uint64_t> read_beats_ms(const json::Value& value) {
  std::vector<std::uint64_t> beats;
  if (!value.is_object()) return beats;
  const auto found = value.find("beats_ms");
  if (found == value.end() || !found->is_array()) return beats;
  // Unfit entries are dropped one by one without failing the list: [0, -5, 1.5, 480] gives [0,
  // 480].
  for (const auto& beat : *found) {
    // A value built in code holds a non-negative number as signed.
    if (beat.is_number_unsigned() || (beat.is_number_integer() && beat.get<std::int64_t>() >= 0)) {
      beats.push_back(beat.get<std::uint64_t>());
    }
  }
  return beats;
}

records::ProjectMedia media_from_prepared(const core::Uuid& media_id, const fs::path& file,
                                          std::optional<std::string> source_url, const json::Value& answer) {
  records::ProjectMedia media;
  media.id = media_id;
  media.kind = classify_media_file(file);
  // A path that ends in a slash has no file name, so the whole path serves as the name.
  media.name = file.has_filename() ? core::valid_text(file.filename().string()) : core::display_path(file);
  media.path = core::display_path(file);
  media.source_url = std::move(source_url);
  // The empty answer of a failed preparation stops here, leaving a usable record with id, kind,
  // name, path and source address.
  if (!answer.is_object()) return media;
  media.proxy_path = text_member(answer, "proxy");
  media.thumbnails_path = text_member(answer, "thumbnails");
  media.thumbnail_columns = whole_member<std::uint32_t>(answer, "thumbnail_columns");
  media.thumbnail_rows = whole_member<std::uint32_t>(answer, "thumbnail_rows");
  media.duration_ms = whole_member<std::uint64_t>(answer, "duration_ms");
  media.width = whole_member<std::uint32_t>(answer, "width");
  media.height = whole_member<std::uint32_t>(answer, "height");
  if (const auto rate = answer.find("frame_rate"); rate != answer.end() && rate->is_number())
    media.frame_rate = rate->get<double>();
  media.video_codec = text_member(answer, "video_codec");
  media.audio_codec = text_member(answer, "audio_codec");
  media.audio_channels = whole_member<std::uint32_t>(answer, "audio_channels");
  media.audio_sample_rate = whole_member<std::uint32_t>(answer, "audio_sample_rate");
  media.size_bytes = whole_member<std::uint64_t>(answer, "size_bytes");
  if (const auto peaks = answer.find("peaks"); peaks != answer.end() && peaks->is_array()) {
    for (const auto& peak : *peaks)
      if (peak.is_number()) media.peaks.push_back(peak.get<double>());
  }
  media.beats_ms = read_beats_ms(answer);
  return media;
}

Result<json::Value> run_prepare(jobs::JobContext& context, const fs::path& file, const fs::path& into, bool quick) {
  std::error_code ignored;
  // A failure here is not reported; the engine is run regardless and its outcome decides.
  fs::create_directories(into, ignored);
  std::vector<std::string> args{"prepare", engine::absolute_path(file).string(), "--into", into.string(), "--format",
                                "json"};
  if (quick) args.push_back("--quick");
  json::Value answer;
  auto text = engine::EngineRun(context.paths.engine, std::move(args)).answer();
  if (text) {
    // Output that does not parse leaves the answer empty, just as a failed run does.
    if (auto parsed = json::parse_value(*text)) answer = std::move(*parsed);
  } else {
    core::log_info(target, "the media was not prepared", {{"path", core::display_path(file)}, {"error", text.error()}});
    // Looks at the file again to tell a file that can no longer be used, which is an error, from
    // one the engine merely could not prepare, which is only logged.
    if (auto still = engine::check_media_file(file.native()); !still) return Error{still.error()};
  }
  return answer;
}

Result<records::ProjectMedia> prepare_media(jobs::JobContext& context, const fs::path& file,
                                            std::optional<std::string> source_url, const core::Uuid& project_id) {
  // Chosen before the engine runs because it names the output folder and then becomes the item's
  // id, tying the prepared files to the record.
  const auto media_id = core::Uuid::generate_v4();
  const fs::path prepared =
      context.paths.engine.tools.media_dir / project_id.to_string() / media_id.to_string() / "prepared";
  auto answer = run_prepare(context, file, prepared);
  if (!answer) return Error{answer.error()};
  auto media = media_from_prepared(media_id, file, std::move(source_url), *answer);
  // The item is added only after preparation has finished, so the project never holds one that is
  // still being prepared. The callback stores a copy, as the record is also returned.
  auto saved = repository::update_project(context.paths.library_root, project_id, [&](records::Project& project) {
    project.media.push_back(media);
    return Status{};
  });
  if (!saved) return Error{saved.error()};
  return media;
}

Result<download::LinkInfo> inspect_link(jobs::JobContext& context, const std::string& url) {
  // Text that is not a link is refused before the downloader is asked.
  if (!download::is_link(url)) return Error{download::not_a_link_text};
  auto link = download::fetch_link_with_retry(context.paths.downloader, url);
  if (!link) return Error{link.error().display()};
  return std::move(*link);
}

Result<records::ProjectMedia> import_media_file(jobs::JobContext& context, const core::Uuid& project_id,
                                                const std::string& path) {
  // The registration stays in a local until the import returns, so it covers the probe and the
  // preparation too.
  auto registration = context.gate->refuse_while_updating();
  if (!registration) return Error{registration.error()};
  // What the library import refuses, with its sentences, never becomes a media item.
  auto probed = engine::probe_readable_media(context.paths.engine, path);
  if (!probed) return Error{probed.error()};
  // The resolved path serves only the checks here. Preparation gets the path as given, so a file
  // chosen through a link keeps the link's name and path in its record.
  const auto file = canonicalize_path(path);
  if (!file) return Error{not_on_this_machine_text};
  if (!is_valid_text(file->string())) return Error{path_not_text};
  return prepare_media(context, path, std::nullopt, project_id);
}

Result<records::ProjectMedia> import_media_url(jobs::JobContext& context, const core::Uuid& project_id,
                                               const std::string& url) {
  auto registration = context.gate->refuse_while_updating();
  if (!registration) return Error{registration.error()};
  auto link = inspect_link(context, url);
  if (!link) return Error{link.error()};
  // A new id for each download keeps its folder free of other files, so the search for the
  // downloaded source below cannot pick up one from another import. It is separate from the media
  // id that `prepare_media` makes.
  const fs::path folder =
      context.paths.engine.tools.media_dir / project_id.to_string() / core::Uuid::generate_v4().to_string();
  if (auto created = core::create_folders(folder); !created) {
    return Error{"nowhere to put the download: " + created.error()};
  }
  auto end = download::run_download(context.paths.downloader, link->url, folder);
  if (!end) return Error{end.error()};
  // A run can end and still have failed; its error output is then turned into a sentence for the
  // user. A run that gave no end at all carries its own error and was handled above.
  if (!end->succeeded()) return Error{download::link_failure(end->error_output, end->cookies, link->url).display()};
  const auto found = download::find_downloaded_source(folder);
  if (!found) return Error{no_file_left_text};
  // The link's title goes into the file name before preparation, because the media record takes
  // its name from there.
  return prepare_media(context, download::replace_file_stem(*found, link->title), link->url, project_id);
}

Result<std::vector<records::ProjectMedia>> list_project_media(jobs::JobContext& context, const core::Uuid& project_id,
                                                              const GrantFile& grant) {
  auto project = repository::load_project(context.paths.library_root, project_id);
  if (!project) return Error{project.error().display()};
  for (const auto& media : project->media) {
    const auto file = canonicalize_path(media.path);
    // A file that is gone is skipped only for granting; its item is still in the returned list. A
    // refused grant is logged and does not fail the listing either.
    if (!file) continue;
    if (auto granted = grant(*file); !granted) {
      core::log_warn(target, "a borrowed file could not be granted",
                     {{"path", core::display_path(*file)}, {"error", granted.error()}});
    }
  }
  return std::move(project->media);
}

Result<json::Value> offline_import_library(jobs::JobContext& context, const std::string& path) {
  auto registration = context.gate->refuse_while_updating();
  if (!registration) return Error{registration.error()};
  auto probed = engine::probe_readable_media(context.paths.engine, path);
  if (!probed) return Error{probed.error()};
  // Opened before the engine makes previews, so a store that cannot be opened ends the import
  // without that work.
  auto store = library::open_document_store(context.paths.app_data / "local");
  if (!store) return Error{store.error()};
  // A sheet of key frames for the cards: seconds even for a long recording.
  const auto id = core::Uuid::generate_v4();
  library::LibraryPreviews previews{.id = id.to_string()};
  const fs::path into = library::previews_folder(context.paths.engine.tools.media_dir) / previews.id;
  auto answer = run_prepare(context, path, into, true);
  if (!answer) return Error{answer.error()};
  // Used here only to read the answer: the three thumbnail fields are kept and the rest of the
  // record is discarded. Duration and frame rate come from the probe, so they are known even when
  // the preparation gave nothing.
  const auto prepared = media_from_prepared(id, path, std::nullopt, *answer);
  previews.thumbnails_path = prepared.thumbnails_path;
  previews.thumbnail_columns = prepared.thumbnail_columns;
  previews.thumbnail_rows = prepared.thumbnail_rows;
  auto inserted = library::insert_library_media(*store, path, probed->duration_ms, probed->frame_rate, previews);
  if (!inserted) {
    std::error_code ignored;
    // No library entry refers to these previews after a failed insert, so their folder is removed.
    // Its own errors are ignored to let the insert's error reach the caller.
    fs::remove_all(into, ignored);
  }
  return inserted;
}

}  // namespace quesk::source
