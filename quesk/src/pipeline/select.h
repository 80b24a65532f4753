#pragma once
// Choosing the moments: scored from the transcript and the signals.

#include <optional>

#include "pipeline/options.h"
#include "pipeline/side_files.h"

namespace quesk::pipeline {

struct Evidence {
  std::uint64_t duration_ms = 0;
  const Transcript* transcript = nullptr;  // null when not transcribed
  const AudioAnalysis* audio = nullptr;
  const MediaDescription* media = nullptr;
  const Visual* visual = nullptr;
};

Selection select_moments(const Options& options, const Evidence& evidence);

// Words of the transcript whose middle falls inside one of `keep`.
std::vector<Word> words_in(const Transcript* transcript, const std::vector<Span>& keep);

}  // namespace quesk::pipeline
