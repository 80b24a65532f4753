#pragma once
// What the run learns from the sound, the picture, the speech and the faces.

#include <functional>
#include <vector>

#include "engine/environment.h"
#include "engine/media.h"
#include "engine/pcm.h"
#include "pipeline/options.h"
#include "pipeline/side_files.h"

namespace quesk::pipeline {

using Progress = std::function<void(double)>;

AudioAnalysis analyse_audio(const engine::Pcm& speech);

MediaDescription analyse_video(const engine::Environment& env, const std::filesystem::path& proxy,
                               const engine::MediaFacts& facts, const Progress& progress);

Visual track_faces(const engine::Environment& env, const std::filesystem::path& proxy, const engine::MediaFacts& facts,
                   unsigned threads, const Progress& progress);

Transcript transcribe(const engine::Pcm& speech, const AudioAnalysis& audio, unsigned threads,
                      const std::vector<Correction>& vocabulary, const Progress& progress);

// Size of the analysed picture: the long side at most `long_side`, both even.
std::pair<int, int> analysis_size(const engine::MediaFacts& facts, int long_side);

}  // namespace quesk::pipeline
