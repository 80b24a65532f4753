#pragma once

#include <array>
#include <string_view>

namespace quesk::records {

// Where a job stands: waiting, one of the eight stages of a run in order, or an end state.
enum class JobState {
  queued,
  validating,
  normalizing,
  analyzing_audio,
  analyzing_video,
  transcribing,
  tracking_faces,
  selecting_clips,
  rendering,
  completed,
  failed,
  cancelled,
};

constexpr std::array<std::string_view, 12> enum_names(JobState) {
  return {"queued",         "validating",      "normalizing", "analyzing_audio", "analyzing_video", "transcribing",
          "tracking_faces", "selecting_clips", "rendering",   "completed",       "failed",          "cancelled"};
}
constexpr std::string_view enum_type_name(JobState) { return "JobState"; }

constexpr bool is_end_state(JobState state) {
  return state == JobState::completed || state == JobState::failed || state == JobState::cancelled;
}

// One of the eight stages of a run: neither waiting nor ended.
constexpr bool is_running(JobState state) { return state != JobState::queued && !is_end_state(state); }

}  // namespace quesk::records
