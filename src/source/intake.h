#pragma once
// Bringing sources in: what a link holds, media files and links added to a
// project and prepared by the engine, and files added to the media library.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "core/uuid.h"
#include "download/downloader.h"
#include "engine/probe.h"
#include "jobs/jobs.h"
#include "records/project_media.h"

namespace quesk::source {

// Opens one file to the page; the error is the sentence for the user.
using GrantFile = std::function<Status(const std::filesystem::path&)>;

// The absolute path with every link resolved, only when it names a regular file.
std::optional<std::filesystem::path> canonicalize_path(const std::filesystem::path& path);

// "image", "audio" or "video" by the file's extension; unknown ones are video.
std::string classify_media_file(const std::filesystem::path& path);

// The non-negative whole numbers of the value's `beats_ms` array, in order.
std::vector<std::uint64_t> read_beats_ms(const json::Value& value);

// The media item the engine's `prepare` answer describes; whatever it lacks stays empty.
records::ProjectMedia media_from_prepared(const core::Uuid& media_id, const std::filesystem::path& file,
                                          std::optional<std::string> source_url, const json::Value& answer);

// The engine's `prepare` answer for the file, made into `into`; `quick` makes only a sheet of key
// frames. Best effort: an empty answer when it made nothing, an error only when the file went.
Result<json::Value> run_prepare(jobs::JobContext& context, const std::filesystem::path& file,
                                const std::filesystem::path& into, bool quick = false);

// Has the engine prepare the file (best effort), then adds the item to the project.
Result<records::ProjectMedia> prepare_media(jobs::JobContext& context, const std::filesystem::path& file,
                                            std::optional<std::string> source_url, const core::Uuid& project_id);

Result<download::LinkInfo> inspect_link(jobs::JobContext& context, const std::string& url);

Result<records::ProjectMedia> import_media_file(jobs::JobContext& context, const core::Uuid& project_id,
                                                const std::string& path);
Result<records::ProjectMedia> import_media_url(jobs::JobContext& context, const core::Uuid& project_id,
                                               const std::string& url);

// The project's media; the files that are there are opened to the page.
Result<std::vector<records::ProjectMedia>> list_project_media(jobs::JobContext& context, const core::Uuid& project_id,
                                                              const GrantFile& grant);

// Adds a file where it lies to the media library, once the engine can read it as a video.
Result<json::Value> offline_import_library(jobs::JobContext& context, const std::string& path);

inline constexpr const char* not_on_this_machine_text = engine::not_on_this_machine_text;
inline constexpr const char* no_file_left_text = "The download finished but left no file.";
inline constexpr const char* path_not_text =
    "The file's path is not valid text. Rename the file or its folder and import it again.";

}  // namespace quesk::source
