#pragma once
// The one decode of the source: the speech at 16 kHz, the frames the analysis
// stages look at, and the proxy: the analysed copy that following tracks and
// that a window unable to decode the source plays.

#include <filesystem>

#include "pipeline/analysis.h"

namespace quesk::pipeline {

struct NormalizedFiles {
  std::filesystem::path speech;  // 16 kHz mono
  std::filesystem::path motion;  // frames as `motion_sampling` says
  std::filesystem::path faces;   // frames as `faces_sampling` says
  std::filesystem::path proxy;
  std::vector<std::filesystem::path> all() const;
};

void normalize(const runtime::Environment& env, const std::filesystem::path& source, const runtime::MediaFacts& facts,
               unsigned threads, const NormalizedFiles& out, const Progress& progress);

}  // namespace quesk::pipeline
