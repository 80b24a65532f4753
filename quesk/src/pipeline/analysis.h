#pragma once
// What the run learns from the sound, the picture, the speech and the faces.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/options.h"
#include "pipeline/side_files.h"
#include "runtime/environment.h"
#include "runtime/media.h"
#include "runtime/pcm.h"

namespace quesk::pipeline {

using Progress = std::function<void(double)>;

// How a stage samples the picture: frames a second, and their size.
struct Sampling {
  double fps = 0;
  int width = 0;
  int height = 0;
  double frames = 0;  // expected over the whole source, for progress
  std::uint64_t every_ms() const;
};

// Four looks a second, fewer for long recordings, small: enough for cuts and motion.
Sampling motion_sampling(const runtime::MediaFacts& facts);
// Two looks a second, fewer for long recordings, large enough to find faces.
Sampling faces_sampling(const runtime::MediaFacts& facts);

AudioAnalysis analyse_audio(const runtime::Pcm& speech);

// Both read the frames that normalizing took as the samplings above say; the
// video's cuts are then timed to the frame in `video` itself.
MediaDescription analyse_video(const runtime::Environment& env, const std::filesystem::path& frames,
                               const std::filesystem::path& video, const runtime::MediaFacts& facts, unsigned threads,
                               const Progress& progress);
// Why an ONNX face detector does not run through OpenCV here; nothing when it does.
std::optional<std::string> face_detector_fault(const std::filesystem::path& model);
// Why OpenCV does not take an ONNX model at all; nothing when it does.
std::optional<std::string> onnx_import_fault(const std::filesystem::path& model);
// A fault's reason without the model's path, which those who read it see beside the model.
std::string fault_reason(const std::string& fault, const std::filesystem::path& model);
// Faces joined into tracks of one person each, none running over a cut of `cuts_ms`.
Visual track_faces(const runtime::Environment& env, const std::filesystem::path& frames,
                   const runtime::MediaFacts& facts, const std::vector<std::uint64_t>& cuts_ms, unsigned threads,
                   const Progress& progress);

// The rate of the sound the recognisers hear.
inline constexpr std::uint32_t speech_sample_rate = 16000;

// The packaged English recogniser, the one every build has, and its transcription.
inline constexpr char packaged_recogniser[] = "pocketsphinx-en-us";
Transcript transcribe(const runtime::Pcm& speech, const AudioAnalysis& audio, unsigned threads,
                      const std::vector<Correction>& vocabulary, const Progress& progress);
// What every recogniser's words go through: the user's corrections, then lines.
void correct(std::vector<Word>& words, const std::vector<Correction>& vocabulary);
// Segments of the words, their times fitted to the recording's `pauses`.
std::vector<Segment> segments(std::vector<Word> words, const std::vector<Stretch>& pauses);

// Process-wide state of the recogniser and picture libraries, set once before
// any stage starts worker threads.
void set_up_recogniser_library();
void set_up_picture_library();

}  // namespace quesk::pipeline
