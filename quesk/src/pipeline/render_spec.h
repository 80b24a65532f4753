#pragma once
// The one renderer: a clip's spec document made into a video file. The
// pipeline, `render` and `export` all draw through it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "pipeline/captions.h"
#include "pipeline/framing.h"
#include "runtime/environment.h"
#include "runtime/media.h"

namespace quesk::pipeline {

struct RenderSettings {
  bool preview = false;   // half size and the quickest encoder settings
  bool captions = true;   // burn the captions in when the document enables them
  bool watermark = true;  // draw the first corner image that covers the whole clip
  unsigned threads = 0;   // 0: ffmpeg's choice
  int short_side = 0;     // 0: the document's own size
  double frame_rate = 0;  // 0: the recording's, at most 60
  std::uint64_t range_start_ms = 0;
  std::uint64_t range_end_ms = 0;     // 0: the clip's end
  std::vector<std::string> encoding;  // ffmpeg's output options; empty: the clip's own H.264/AAC
  std::string container = "mp4";      // as ffmpeg names the format; the file's name may not say it
  std::filesystem::path subtitles;    // a subtitle file carried as a track of its own; none: no track
  std::string subtitle_codec;         // the track's codec: "mov_text" or "webvtt"
  std::filesystem::path audio_from;   // a file whose first sound stream is taken instead of the mix; none: the mix
  std::filesystem::path cover;        // a JPEG of the picture at `cover_at_ms`, made in the same pass; none: no cover
  std::uint64_t cover_at_ms = 0;      // in the clip's own time
  bool beside = false;                // runs beside the render the caller waits for, which goes first on the CPU
};

// The recording a document names, or the job's proxy when that is gone.
std::filesystem::path recording_of(const json::Value& spec, const std::filesystem::path& job);

// The picture's size in pixels that `settings` make of `spec`.
FrameSize output_size(const json::Value& spec, const RenderSettings& settings);

// Renders `spec` into `out`, reporting the share done. Throws Failure with a
// sentence when it cannot. Files it needs on the way sit beside `out` under
// its name and are gone afterwards.
void render_spec(const runtime::Environment& env, const json::Value& spec, const std::filesystem::path& recording,
                 const RenderSettings& settings, const std::filesystem::path& out,
                 const std::function<void(double)>& on_fraction);

// One document to draw, and where.
struct RenderJob {
  const json::Value& spec;
  RenderSettings settings;
  std::filesystem::path out;
};

// Renders documents of one recording that play the same pieces of it, in the
// same order, in one ffmpeg run: each stretch is read and decoded once for all
// of them. Each file is what render_spec makes of its document.
// `recording_facts` are what the caller already knows of the recording.
void render_specs(const runtime::Environment& env, const std::filesystem::path& recording,
                  const runtime::MediaFacts& recording_facts, const std::vector<RenderJob>& jobs,
                  const std::function<void(double)>& on_fraction);

// The caption phrases as shown: hidden words left out, empty phrases dropped.
std::vector<Phrase> shown_phrases(const json::Value& spec);

// The phrases that show inside `start_ms` to `end_ms`, on that part's own timeline.
std::vector<Phrase> phrases_inside(std::vector<Phrase> phrases, std::uint64_t start_ms, std::uint64_t end_ms);

}  // namespace quesk::pipeline
