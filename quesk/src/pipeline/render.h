#pragma once
// Rendering the chosen moments: one clip per moment and aspect ratio, framed,
// captioned and branded, with its cover, subtitles and clip spec document.

#include <string>
#include <vector>

#include "pipeline/analysis.h"
#include "pipeline/framing.h"
#include "pipeline/options.h"
#include "pipeline/side_files.h"
#include "records/pipeline.h"
#include "runtime/environment.h"
#include "runtime/media.h"

namespace quesk::pipeline {

struct RenderInputs {
  const Options& options;
  const runtime::Environment& env;
  const runtime::MediaFacts& facts;
  const Transcript* transcript;  // null when not transcribed
  const Visual& visual;
  const MediaDescription& media;  // its scene changes are cuts the framing jumps at
  std::string key;                // what the selection and options add up to
};

std::vector<records::PipelineClip> render_clips(const RenderInputs& inputs, const Selection& selection,
                                                const Progress& progress);

// A quick, rough, half-size cut of one stretch, for a first look.
void render_rough_preview(const runtime::Environment& env, const runtime::MediaFacts& facts,
                          const std::filesystem::path& source, const Span& span, const std::filesystem::path& out);

// The words of the transcript inside `keep`, placed on the clip's timeline.
std::vector<ClipWord> clip_words(const Transcript* transcript, const std::vector<Span>& keep);

// The still at `at_ms` of a clip's file, as its cover.
void grab_cover(const runtime::Environment& env, const std::filesystem::path& video, std::uint64_t at_ms,
                const std::filesystem::path& cover);

// The digest of what a spec document draws and sounds: its wording, markers,
// cover, revision, stamp and the follow review are left out.
std::string render_digest(const json::Value& spec);

// What a clip's spec document keeps of a frame plan for a clip spanning
// `span` of the recording: its `reframe` member, and its one shot, which names
// the layout asked for and the box each pane starts on.
struct PlannedFrame {
  json::Value reframe;
  json::Value shots;
};
PlannedFrame planned_frame(const FramePlan& plan, FrameSize source, FrameSize output, const AspectRatio& aspect,
                           const Span& span, const std::string& asked);

// The framing of an automatic segment that starts at `source_ms`: the plan's
// layout and where its main crop stands there.
json::Value automatic_framing(const FramePlan& plan, FrameSize source, std::uint64_t source_ms);

// A path as a value inside an ffmpeg filter graph.
std::string filter_path(const std::filesystem::path& path);

}  // namespace quesk::pipeline
