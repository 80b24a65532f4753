#pragma once
// Clips handed over as files in the format the user asks for: the settings,
// the engine arguments they become, the engine run with its progress, and the
// folder of its own that each export gets.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/event_sink.h"
#include "core/json_record.h"
#include "core/result.h"
#include "core/uuid.h"
#include "engine/events.h"
#include "engine/run.h"
#include "jobs/jobs.h"
#include "records/probe.h"

namespace quesk::editing {

struct ExportSettings {
  std::optional<std::string> container;
  std::optional<std::string> video_codec;
  std::optional<std::uint8_t> quality;  // used only without a video bit rate
  std::optional<std::uint32_t> video_bitrate;
  std::optional<std::uint32_t> height;
  std::optional<float> frame_rate;
  std::optional<bool> copy_audio;
  std::optional<std::string> audio_bitrate;
  std::optional<bool> captions;   // absent: drawn
  std::optional<bool> watermark;  // absent: left out
  std::optional<std::uint64_t> range_start_ms;
  std::optional<std::uint64_t> range_end_ms;

  static const auto& record() {
    using S = ExportSettings;
    static const auto r = json::record<S>(
        "ExportSettings",  //
        json::field("container", &S::container), json::field("video_codec", &S::video_codec),
        json::field("quality", &S::quality), json::field("video_bitrate", &S::video_bitrate),
        json::field("height", &S::height), json::field("frame_rate", &S::frame_rate),
        json::field("copy_audio", &S::copy_audio), json::field("audio_bitrate", &S::audio_bitrate),
        json::field("captions", &S::captions), json::field("watermark", &S::watermark),
        json::field("range_start_ms", &S::range_start_ms), json::field("range_end_ms", &S::range_end_ms));
    return r;
  }
};

struct Exported {
  std::string directory;
  std::vector<records::ExportedClip> clips;
  std::uint64_t bytes = 0;

  static const auto& record() {
    static const auto r =
        json::record<Exported>("Exported", json::field("directory", &Exported::directory),
                               json::field("clips", &Exported::clips), json::field("bytes", &Exported::bytes));
    return r;
  }
};

struct ExportProgressEvent {
  double fraction = 0;
  core::Uuid project;

  static const auto& record() {
    using E = ExportProgressEvent;
    static const auto r = json::record<E>("ExportProgress",  //
                                          json::field("fraction", &E::fraction), json::field("project", &E::project));
    return r;
  }
};

inline constexpr core::PageEvent<ExportProgressEvent> export_progress{"export:progress"};

// The engine arguments of the settings, after the fixed ones.
std::vector<std::string> export_engine_args(const ExportSettings& settings);

// How far an export of `total` clips has come, from the engine's lines.
class ExportTally {
 public:
  explicit ExportTally(std::size_t total) : total_(total) {}
  // The share of the whole export after `event`; none for events that do not move it.
  std::optional<double> take(const engine::EngineEvent& event);

 private:
  std::size_t total_;
  std::uint64_t done_ = 0;
  std::uint64_t clip_open_ = 0;
};

struct ExportRequest {
  core::Uuid project;
  std::optional<std::uint64_t> rank;
  std::filesystem::path work_folder;
  std::filesystem::path destination;
  std::vector<std::filesystem::path> specs;
  ExportSettings settings;
};

// One engine run over every clip of the request, its progress sent as
// "render:progress" for one ranked clip, "export:progress" otherwise.
Result<Exported> run_export(const jobs::JobContext& jobs, const ExportRequest& request);

// Exports one clip (`rank`) or every clip with a document into a new folder
// under the exports folder of the settings in `app_data`.
Result<Exported> export_clips(jobs::JobContext& jobs, const std::filesystem::path& app_data, const core::Uuid& id,
                              const ExportSettings& settings, std::optional<std::uint64_t> rank);

}  // namespace quesk::editing
