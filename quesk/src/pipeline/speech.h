#pragma once
// The speech stage's recogniser: Whisper when the model the run names is there
// and whole, the packaged English one otherwise, with one WARN line saying why.

#include <filesystem>
#include <optional>
#include <string>

#include "pipeline/analysis.h"

namespace quesk::pipeline {

inline constexpr char packaged_recogniser[] = "pocketsphinx-en-us";

struct SpeechPlan {
  std::string recogniser;               // "whisper large-v3" or the packaged one
  std::filesystem::path whisper_model;  // empty: the packaged recogniser
  std::optional<std::string> language;
  unsigned threads = 1;
  std::vector<Correction> vocabulary;
};

std::filesystem::path whisper_model_path(const runtime::Environment& env, const std::string& model);

// Decided from the model file's headers, before any work; fails with a sentence
// when the language asked for needs a model that is not there.
SpeechPlan plan_speech(const runtime::Environment& env, const Options& options);

// Everything that decides the transcript, for reusing one made before.
std::string speech_key(const SpeechPlan& plan);

Transcript transcribe_speech(const SpeechPlan& plan, const runtime::Pcm& speech, const AudioAnalysis& audio,
                             const Progress& progress);

}  // namespace quesk::pipeline
