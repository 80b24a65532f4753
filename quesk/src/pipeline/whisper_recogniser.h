#pragma once
// Speech to words through whisper.cpp, on the stretches of the sound that are not silence.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/analysis.h"

struct whisper_context;

namespace quesk::pipeline {

// Why the file is not a whole ggml Whisper model, read from its headers alone
// (no weights are loaded); nothing when it is one.
std::optional<std::string> whisper_model_fault(const std::filesystem::path& model);

struct WhisperWords {
  std::vector<Word> words;
  std::string language;  // the one asked for, or the one heard
};

class WhisperRecogniser {
 public:
  // Throws WhisperLoadError when whisper.cpp does not take the model.
  explicit WhisperRecogniser(const std::filesystem::path& model);
  ~WhisperRecogniser();
  WhisperRecogniser(const WhisperRecogniser&) = delete;
  WhisperRecogniser& operator=(const WhisperRecogniser&) = delete;

  // `language` absent: detected on the first stretch of speech and kept.
  // `prompt` leads every window's decoding. A failure part-way fails the run.
  WhisperWords words(const runtime::Pcm& speech, const AudioAnalysis& audio, const std::optional<std::string>& language,
                     const std::string& prompt, unsigned threads, const Progress& progress);

 private:
  whisper_context* context_ = nullptr;
};

struct WhisperLoadError {
  std::string reason;
};

}  // namespace quesk::pipeline
