#pragma once
// What a finished `pipeline` run left in the job's folder, taken into the
// project: its clips, the job's figures, and why a run found nothing; and the
// spoken segments of the run's transcript.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "engine/failure_text.h"
#include "records/clip.h"
#include "records/job_summary.h"
#include "records/pipeline.h"
#include "records/project.h"

namespace quesk::engine {

// The `pipeline.json` of the job folder.
Outcome<records::PipelineOutcome, EngineRunError> read_pipeline_outcome(const std::filesystem::path& job_folder);

// One project clip per pipeline clip, in order. The user's verdict and edit
// time carry over from the first earlier clip of the same rank; every clip is
// stamped as rendered at `now_ms`.
std::vector<records::Clip> project_clips_from_pipeline(const std::vector<records::PipelineClip>& clips,
                                                       const std::vector<records::Clip>& earlier, std::uint64_t now_ms);

// The whole text of the job folder's `transcript.json`; none when it cannot be
// read or is not UTF-8.
std::optional<std::string> read_transcript_text(const std::filesystem::path& job_folder);

// Why a run that transcribed found no clip: nothing scored when someone spoke
// (or the transcript cannot tell), else nothing on screen or no speech.
records::EmptyResultReason reason_from_transcript(std::string_view text, bool scored_the_picture);

// Whether a transcript text holds words: a letter or digit of any script
// outside brackets, which mark music, sounds and applause.
bool is_spoken_text(std::string_view text);

// Takes the results of a run that ended with exit code 0 into the runner's
// copy of the project. On failure the project is left as it was.
Outcome<void, EngineRunError> take_pipeline_results(records::Project& project, const std::filesystem::path& job_folder);

// One spoken stretch of a transcript, in source milliseconds.
struct SpokenSegment {
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::string text;

  friend bool operator==(const SpokenSegment&, const SpokenSegment&) = default;

  static const auto& record() {
    static const auto r = json::record<SpokenSegment>("SpokenSegment",  //
                                                      json::field("start_ms", &SpokenSegment::start_ms),
                                                      json::field("end_ms", &SpokenSegment::end_ms),
                                                      json::field("text", &SpokenSegment::text));
    return r;
  }
};

// The spoken segments of a transcript text, in file order, their texts trimmed;
// segments without words or without a whole range are passed over.
Result<std::vector<SpokenSegment>> spoken_segments(std::string_view transcript_text);

}  // namespace quesk::engine
