#pragma once
// What the run learns from the sound, the picture, the speech and the faces.

#include <functional>
#include <vector>

#include "pipeline/options.h"
#include "pipeline/side_files.h"
#include "runtime/environment.h"
#include "runtime/media.h"
#include "runtime/pcm.h"

namespace quesk::pipeline {

using Progress = std::function<void(double)>;

AudioAnalysis analyse_audio(const runtime::Pcm& speech);

MediaDescription analyse_video(const runtime::Environment& env, const std::filesystem::path& proxy,
                               const runtime::MediaFacts& facts, const Progress& progress);

Visual track_faces(const runtime::Environment& env, const std::filesystem::path& proxy,
                   const runtime::MediaFacts& facts, unsigned threads, const Progress& progress);

Transcript transcribe(const runtime::Pcm& speech, const AudioAnalysis& audio, unsigned threads,
                      const std::vector<Correction>& vocabulary, const Progress& progress);

// Process-wide state of the recogniser and picture libraries, set once before
// any stage starts worker threads.
void set_up_recogniser_library();
void set_up_picture_library();

// Size of the analysed picture: the long side at most `long_side`, both even.
std::pair<int, int> analysis_size(const runtime::MediaFacts& facts, int long_side);

}  // namespace quesk::pipeline
