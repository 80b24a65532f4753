#pragma once
// What the engine's `pipeline` run leaves in the run's output folder, written
// by the engine and read by the application from these declarations.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "records/job_state.h"
#include "records/job_summary.h"

namespace quesk::records {

// How long the engine spent in one stage.
struct StageTime {
  JobState state = JobState::queued;
  std::uint64_t ms = 0;

  friend bool operator==(const StageTime&, const StageTime&) = default;
};

// `stage_ms`: an array of [state, milliseconds] pairs, in the engine's order.
void read_stage_times(json::TextReader& reader, std::vector<StageTime>& out);
void write_stage_times(json::Writer& writer, const std::vector<StageTime>& times);

struct StageTimesCodec {
  static void read(json::TextReader& reader, std::vector<StageTime>& out) { read_stage_times(reader, out); }
  static void write(json::Writer& writer, const std::vector<StageTime>& times) { write_stage_times(writer, times); }
};

// One clip the engine cut.
struct PipelineClip {
  std::uint64_t rank = 0;  // shared by the aspect ratios of one moment
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::uint64_t removed_ms = 0;  // left out inside the span
  double score = 0;
  std::string excerpt;
  std::string layout;
  std::optional<json::Value> layout_fallback;  // passed on unread
  std::string aspect_ratio = "9:16";
  std::filesystem::path path;
  std::optional<std::filesystem::path> subtitle_path;
  std::optional<std::filesystem::path> cover_path;
  std::optional<json::Value> explanation;  // passed on unread
  std::optional<std::filesystem::path> spec_path;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::vector<std::string> hashtags;
  std::optional<std::string> prompt_match;

  friend bool operator==(const PipelineClip&, const PipelineClip&) = default;

  static const auto& record() {
    using C = PipelineClip;
    static const auto r = json::record<C>(
        "PipelineClip",  //
        json::field<json::UsizeCodec>("rank", &C::rank), json::field("start_ms", &C::start_ms),
        json::field("end_ms", &C::end_ms), json::field("removed_ms", &C::removed_ms).or_value(0),
        json::field("score", &C::score), json::field("excerpt", &C::excerpt).or_default(),
        json::field("layout", &C::layout).or_default(), json::field("layout_fallback", &C::layout_fallback).trailing(),
        json::field("aspect_ratio", &C::aspect_ratio).or_value("9:16"), json::field("path", &C::path),
        json::field("subtitle_path", &C::subtitle_path).trailing(),
        json::field("cover_path", &C::cover_path).trailing(), json::field("explanation", &C::explanation).trailing(),
        json::field("spec_path", &C::spec_path).trailing(), json::field("title", &C::title).trailing(),
        json::field("description", &C::description).trailing(), json::field("hashtags", &C::hashtags).or_default(),
        json::field("prompt_match", &C::prompt_match).trailing());
    return r;
  }
};

// Reads one clip where the reader stands; a failure names the position reached.
Result<PipelineClip> read_pipeline_clip(json::TextReader& reader);

// `pipeline.json`: how the run ended and what it cut.
struct PipelineOutcome {
  JobState state = JobState::queued;
  std::uint64_t source_duration_ms = 0;
  std::vector<StageTime> stage_ms;
  std::vector<PipelineClip> clips;
  bool scored_the_picture = false;
  // An engine that does not say is taken to have transcribed.
  bool transcribed = true;
  std::optional<FewerClips> fewer_clips;

  friend bool operator==(const PipelineOutcome&, const PipelineOutcome&) = default;

  static const auto& record() {
    using O = PipelineOutcome;
    static const auto r = json::record<O>("PipelineOutcome",  //
                                          json::field("state", &O::state),
                                          json::field("source_duration_ms", &O::source_duration_ms).or_value(0),
                                          json::field<StageTimesCodec>("stage_ms", &O::stage_ms).or_default(),
                                          json::field("clips", &O::clips).or_default(),
                                          json::field("scored_the_picture", &O::scored_the_picture).or_value(false),
                                          json::field("transcribed", &O::transcribed).or_value(true),
                                          json::field("fewer_clips", &O::fewer_clips).trailing());
    return r;
  }
};

// `transcript.json` as far as the program reads it: segments of spoken text
// with their span in the source.
struct TranscriptRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  friend bool operator==(const TranscriptRange&, const TranscriptRange&) = default;

  static const auto& record() {
    static const auto r = json::record<TranscriptRange>("TranscriptRange",  //
                                                        json::field("start", &TranscriptRange::start),
                                                        json::field("end", &TranscriptRange::end));
    return r;
  }
};

struct TranscriptSegment {
  std::string text;
  TranscriptRange range;

  friend bool operator==(const TranscriptSegment&, const TranscriptSegment&) = default;

  static const auto& record() {
    static const auto r = json::record<TranscriptSegment>("TranscriptSegment",  //
                                                          json::field("text", &TranscriptSegment::text),
                                                          json::field("range", &TranscriptSegment::range));
    return r;
  }
};

}  // namespace quesk::records
