#pragma once
// The one decode of the source: the speech at 16 kHz and the frames the
// analysis stages look at, with a proxy only for a source the page cannot play.

#include <filesystem>

#include "core/json.h"
#include "pipeline/analysis.h"

namespace quesk::pipeline {

// The page plays H.264, VP9 or AV1 in MP4 and VP8, VP9 or AV1 in WebM, in 8-bit 4:2:0.
bool plays_in_page(const json::Value& ffprobe_answer);

struct NormalizedFiles {
  std::filesystem::path speech;  // 16 kHz mono
  std::filesystem::path motion;  // frames as `motion_sampling` says
  std::filesystem::path faces;   // frames as `faces_sampling` says
  std::filesystem::path proxy;   // empty when the page plays the source
  std::vector<std::filesystem::path> all() const;
};

void normalize(const runtime::Environment& env, const std::filesystem::path& source, const runtime::MediaFacts& facts,
               unsigned threads, const NormalizedFiles& out, const Progress& progress);

}  // namespace quesk::pipeline
