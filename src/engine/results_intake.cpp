/*
 * A finished run's `pipeline.json` and `transcript.json` are read from the job folder and turned
 * into project data. take_pipeline_results leads: it reads the outcome, rebuilds the clips while
 * keeping what the user decided about earlier ones, fills in the job's figures, and turns to the
 * transcript only when a transcribed run gave no clips. spoken_segments reads the same kind of
 * transcript text for its segments, and both uses share is_spoken_text as the test for words.
 */
#include "engine/results_intake.h"

#include <algorithm>
#include <system_error>

#include "core/clock.h"
#include "core/files.h"
#include "core/json.h"
#include "core/paths.h"
#include "core/unicode.h"

namespace quesk::engine {
namespace {

// The transcript's `segments` array, or null when the text has none.
const json::Value* transcript_segments(const json::Value& transcript) {
  if (!transcript.is_object()) return nullptr;
  const auto found = transcript.find("segments");
  if (found == transcript.end() || !found->is_array()) return nullptr;
  // Points into the caller's value, which must outlive the use of the pointer.
  return &*found;
}

// A segment's `text` when the element is an object holding one as a string.
const std::string* segment_text(const json::Value& element) {
  if (!element.is_object()) return nullptr;
  const auto found = element.find("text");
  if (found == element.end() || !found->is_string()) return nullptr;
  return &found->get_ref<const std::string&>();
}

// Gives nothing unless the element has both spoken text and a readable range. The words are tested
// first, so a segment such as "[music]" is dropped without its range being looked at.
std::optional<SpokenSegment> transcript_segment_from_value(const json::Value& element) {
  const std::string* text = segment_text(element);
  if (!text) return std::nullopt;
  const std::string_view trimmed = core::trim_white_space(*text);
  if (!is_spoken_text(trimmed)) return std::nullopt;
  const auto range = element.find("range");
  if (range == element.end() || !range->is_object()) return std::nullopt;
  const auto read = json::read_from_value<records::TranscriptRange>(*range);
  if (!read) return std::nullopt;
  return SpokenSegment{read->start, read->end, std::string(trimmed)};
}

// Copies what the pipeline decided. The verdict, the edit time and the render time are not set
// here; project_clips_from_pipeline fills them in.
records::Clip clip_from_pipeline(const records::PipelineClip& from) {
  records::Clip clip;
  clip.rank = from.rank;
  clip.start_ms = from.start_ms;
  clip.end_ms = from.end_ms;
  clip.removed_ms = from.removed_ms;
  clip.score = from.score;
  clip.excerpt = from.excerpt;
  clip.layout = from.layout;
  clip.layout_fallback = from.layout_fallback;
  clip.aspect_ratio = from.aspect_ratio;
  clip.path = from.path;
  clip.subtitle_path = from.subtitle_path;
  clip.cover_path = from.cover_path;
  clip.explanation = from.explanation;
  clip.spec_path = from.spec_path;
  clip.title = from.title;
  clip.description = from.description;
  clip.hashtags = from.hashtags;
  clip.prompt_match = from.prompt_match;
  return clip;
}

}  // namespace

Outcome<records::PipelineOutcome, EngineRunError> read_pipeline_outcome(const std::filesystem::path& job_folder) {
  const auto file = job_folder / "pipeline.json";
  std::string bytes;
  if (const auto error = core::read_whole(file, bytes))
    return EngineRunError::outcome_missing(file, core::display_os_error(error));
  auto outcome = json::read_from_bytes<records::PipelineOutcome>(bytes);
  if (!outcome) return EngineRunError::outcome_unreadable(file, outcome.error());
  return std::move(outcome).value();
}

std::vector<records::Clip> project_clips_from_pipeline(const std::vector<records::PipelineClip>& clips,
                                                       const std::vector<records::Clip>& earlier,
                                                       std::uint64_t now_ms) {
  std::vector<records::Clip> out;
  out.reserve(clips.size());
  for (const auto& from : clips) {
    records::Clip& clip = out.emplace_back(clip_from_pipeline(from));
    // Clips are matched by rank alone, not by their times. With earlier ranks 1 and 2 and new
    // ranks 1, 2 and 3, the first two take over the verdicts of their ranks and the third starts
    // without one.
    const auto before =
        std::find_if(earlier.begin(), earlier.end(), [&](const records::Clip& c) { return c.rank == from.rank; });
    if (before != earlier.end()) {
      clip.edited_at_ms = before->edited_at_ms;
      clip.verdict = before->verdict;
      clip.verdict_at_ms = before->verdict_at_ms;
    }
    clip.rendered_at_ms = now_ms;
  }
  return out;
}

std::optional<std::string> read_transcript_text(const std::filesystem::path& job_folder) {
  auto text = core::read_file(job_folder / "transcript.json");
  if (!text || !json::is_valid_utf8(*text)) return std::nullopt;
  return std::move(text).value();
}

// A transcript that can't be parsed or has no segments array gives nothing_scored, since it can't
// show that nobody spoke. An empty array does count as no speech, and the picture flag then picks
// the reason.
records::EmptyResultReason reason_from_transcript(std::string_view text, bool scored_the_picture) {
  using records::EmptyResultReason;
  const auto transcript = json::parse_value(text);
  if (!transcript) return EmptyResultReason::nothing_scored;
  const json::Value* segments = transcript_segments(*transcript);
  if (!segments) return EmptyResultReason::nothing_scored;
  for (const auto& element : *segments) {
    const std::string* spoken = segment_text(element);
    // Words were said, so the run had something to choose from and chose nothing.
    if (spoken && is_spoken_text(*spoken)) return EmptyResultReason::nothing_scored;
  }
  return scored_the_picture ? EmptyResultReason::nothing_on_screen : EmptyResultReason::no_speech;
}

// Walks the code points while counting open brackets. "[music] hi" goes to depth 1 and back to 0,
// then returns true at the "h"; "[applause]" and "..." reach the end and return false. Text after
// a bracket that is never closed doesn't count as spoken.
bool is_spoken_text(std::string_view text) {
  int depth = 0;
  for (const char32_t c : core::code_points(text)) {
    switch (c) {
      case U'[':
      case U'(':
        ++depth;
        break;
      // One count serves both kinds, so a ')' also closes a '['.
      case U']':
      case U')':
        // Held at 0 so that a stray closing bracket, as in "] yes", can't push the depth below
        // zero and hide the words after it.
        depth = std::max(depth - 1, 0);
        break;
      default:
        if (depth == 0 && core::is_letter_or_digit(c)) return true;
    }
  }
  return false;
}

Outcome<void, EngineRunError> take_pipeline_results(records::Project& project,
                                                    const std::filesystem::path& job_folder) {
  // Read before the project is touched, so the early return on failure leaves it unchanged.
  auto outcome = read_pipeline_outcome(job_folder);
  if (!outcome) return outcome.error();

  // The old clips are passed in as `earlier` and replaced only once the new list is complete, so
  // their verdicts can still be read.
  project.clips = project_clips_from_pipeline(outcome->clips, project.clips, core::now_ms());
  records::JobSummary& job = project.job;
  // Starts again from 0, so taking results a second time doesn't add to the former sum. Stages of
  // 1200 and 800 ms give 2000.
  job.processing_ms = 0;
  for (const auto& stage : outcome->stage_ms) job.processing_ms += stage.ms;
  job.source_duration_ms = outcome->source_duration_ms;
  job.state = outcome->state;
  job.fewer_clips = outcome->fewer_clips;

  // The order of these cases matters. Clips clear any reason left from an earlier run, and an
  // untranscribed run is settled before the transcript file is looked for. A transcript that can't
  // be read falls to nothing_scored, the same answer as for one that can't be parsed.
  if (!project.clips.empty()) {
    job.nothing_found.reset();
  } else if (!outcome->transcribed) {
    job.nothing_found = records::EmptyResultReason::untranscribed;
  } else if (const auto transcript = read_transcript_text(job_folder)) {
    job.nothing_found = reason_from_transcript(*transcript, outcome->scored_the_picture);
  } else {
    job.nothing_found = records::EmptyResultReason::nothing_scored;
  }

  // Set after each successful take, even when the run found no clips.
  project.sync.state = records::SyncState::pending;
  return {};
}

// Only text that can't be parsed is an error. A transcript without a segments array gives an empty
// list, and an unfit segment is skipped without failing the rest.
Result<std::vector<SpokenSegment>> spoken_segments(std::string_view transcript_text) {
  const auto transcript = json::parse_value(transcript_text);
  if (!transcript) return Error{"the transcript is damaged: " + transcript.error()};
  std::vector<SpokenSegment> out;
  if (const json::Value* segments = transcript_segments(*transcript)) {
    for (const auto& element : *segments)
      if (auto segment = transcript_segment_from_value(element)) out.push_back(std::move(*segment));
  }
  return out;
}

}  // namespace quesk::engine
