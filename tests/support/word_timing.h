#pragma once
// How closely a recogniser's word times follow the voice: any recogniser's
// transcript.json can be measured against the stretches where speech is heard.

#include <string>
#include <vector>

#include "core/json.h"
#include "engine_support.h"

namespace quesk::engine_test {

struct PlacedWord {
  std::string text;
  std::uint64_t start_ms = 0, end_ms = 0;
  const SpokenStretch* stretch = nullptr;  // the one it overlaps most, or the nearest
  double error_ms = 0;                     // how far its start or end lies outside that stretch
};

struct WordTiming {
  std::vector<PlacedWord> words;              // every recognised word, in order
  std::vector<const SpokenStretch*> unheard;  // stretches no word was placed in
  double mean_ms() const;
  double worst_ms() const;
};

// Each word of `transcript` (the segments of a transcript.json) against the
// stretches of speech. Words that run early or late show twice: as words that
// lie in pauses, and as stretches left without words.
WordTiming word_timing(const json::Value& transcript, const std::vector<SpokenStretch>& stretches);

struct TimedCue {
  double start_ms = 0, end_ms = 0;  // in the recording's time
  std::string text;
};

// What a viewer would see wrong in each cue, one sentence per fault: a cue
// shown more than `early_ms` before its voice, kept more than `late_ms` into
// the pause after it, or running across a pause of `pause_ms` or more.
std::vector<std::string> cue_faults(const std::vector<TimedCue>& cues, const std::vector<SpokenStretch>& stretches,
                                    double early_ms = 100, double late_ms = 300, double pause_ms = 300);

}  // namespace quesk::engine_test
