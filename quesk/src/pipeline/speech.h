#pragma once
// The speech stage's recogniser: Whisper when the model the run names is there
// and whole, the packaged English one otherwise, with one WARN line saying why.

#include <filesystem>
#include <optional>
#include <string>

#include "pipeline/analysis.h"

namespace quesk::pipeline {

struct SpeechPlan {
  std::string recogniser;                // "whisper large-v3" or the packaged one
  std::filesystem::path whisper_model;   // empty: the packaged recogniser
  std::filesystem::path unusable_model;  // the Whisper model that is not whole, told when the stage runs
  std::string unusable_reason;
  std::optional<std::string> language;
  unsigned threads = 1;
  std::vector<Correction> vocabulary;
};

// Decided from the model file's headers, before any work; fails with a sentence
// when the language asked for needs a model that is not there. A fallback is
// told when the stage runs, so that a reused transcript says nothing.
SpeechPlan plan_speech(const runtime::Environment& env, const Options& options);

// Everything that decides the transcript, for reusing one made before.
std::string speech_key(const SpeechPlan& plan);

Transcript transcribe_speech(const SpeechPlan& plan, const runtime::Pcm& speech, const AudioAnalysis& audio,
                             const Progress& progress);

}  // namespace quesk::pipeline
