#pragma once
// A video, picture or sound the user attached to a project for the clip
// editor, with what the engine's preparation reported about it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/json_record.h"
#include "core/uuid.h"

namespace quesk::records {

struct ProjectMedia {
  core::Uuid id;
  std::string kind;  // "video", "image" or "audio"; any text is kept
  std::string name;
  std::string path;  // plain text, so writing the record cannot fail
  std::optional<std::string> source_url;
  std::optional<std::string> proxy_path;
  std::optional<std::string> thumbnails_path;
  std::optional<std::uint32_t> thumbnail_columns;
  std::optional<std::uint32_t> thumbnail_rows;
  std::optional<std::uint64_t> duration_ms;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<double> frame_rate;
  std::optional<std::string> video_codec;
  std::optional<std::string> audio_codec;  // absent: the item is silent
  std::optional<std::uint32_t> audio_channels;
  std::optional<std::uint32_t> audio_sample_rate;
  std::optional<std::uint64_t> size_bytes;
  std::vector<double> peaks;
  std::vector<std::uint64_t> beats_ms;

  friend bool operator==(const ProjectMedia&, const ProjectMedia&) = default;

  // Only the first four members must stand; the array form may stop after any later one.
  static const auto& record() {
    using M = ProjectMedia;
    static const auto r = json::record<M>(
        "ProjectMedia",  //
        json::field("id", &M::id), json::field("kind", &M::kind), json::field("name", &M::name),
        json::field("path", &M::path), json::field("source_url", &M::source_url).trailing(),
        json::field("proxy_path", &M::proxy_path).trailing(),
        json::field("thumbnails_path", &M::thumbnails_path).trailing(),
        json::field("thumbnail_columns", &M::thumbnail_columns).trailing(),
        json::field("thumbnail_rows", &M::thumbnail_rows).trailing(),
        json::field("duration_ms", &M::duration_ms).trailing(), json::field("width", &M::width).trailing(),
        json::field("height", &M::height).trailing(), json::field("frame_rate", &M::frame_rate).trailing(),
        json::field("video_codec", &M::video_codec).trailing(), json::field("audio_codec", &M::audio_codec).trailing(),
        json::field("audio_channels", &M::audio_channels).trailing(),
        json::field("audio_sample_rate", &M::audio_sample_rate).trailing(),
        json::field("size_bytes", &M::size_bytes).trailing(), json::field("peaks", &M::peaks).or_default(),
        json::field("beats_ms", &M::beats_ms).or_default());
    return r;
  }
};

// Compact forms for command answers; they cannot fail.
void serialize_project_media(const ProjectMedia& media, std::string& out);
void serialize_project_media_list(const std::vector<ProjectMedia>& media, std::string& out);

// The item as a JSON value, its members in name order; it cannot fail.
json::Value project_media_value(const ProjectMedia& media);

}  // namespace quesk::records
