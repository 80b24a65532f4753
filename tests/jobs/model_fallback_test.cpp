// What the job keeps of the models that stood in, as the run's events tell it.

#include <gtest/gtest.h>

#include "jobs/job_runner.h"

namespace quesk::jobs {
namespace {

using engine::EngineEvent;
using records::JobState;
using records::ModelFallback;

// Builds an event about a stage. Its fallback stays at the default, as only the kind and state
// matter to these cases.
EngineEvent stage(EngineEvent::Kind kind, JobState state) {
  EngineEvent event;
  event.kind = kind;
  event.state = state;
  return event;
}

EngineEvent fell_back(const ModelFallback& fallback) {
  EngineEvent event;
  event.kind = EngineEvent::Kind::ModelFallback;
  event.fallback = fallback;
  return event;
}

// Each case applies one event to a list of fallbacks and checks both the resulting list and the
// returned flag, which tells whether the list changed.
TEST(ModelFallbacks, FollowTheStagesThatChooseTheModels) {
  const ModelFallback speech{"speech", "pocketsphinx-en-us", "it is not a ggml model file"};
  const ModelFallback faces{"faces", "face-cascade", "it is not an ONNX model OpenCV can read"};
  const ModelFallback speech_again{"speech", "pocketsphinx-en-us", "it ends inside its header"};
  using Kind = EngineEvent::Kind;
  // The lists are compared in order. A second fallback for a role removes the old entry and
  // appends the new one, so {speech, faces} followed by speech_again gives {faces, speech_again}.
  // Only a stage that starts drops its role's entry; a skipped one reuses the earlier result, so
  // what is known about that result still holds.
  const struct {
    const char* name;
    std::vector<ModelFallback> before;
    EngineEvent event;
    bool changed;
    std::vector<ModelFallback> after;
  } cases[] = {
      {"a first fallback", {}, fell_back(speech), true, {speech}},
      {"another role beside it", {speech}, fell_back(faces), true, {speech, faces}},
      {"the same role again replaces it", {speech, faces}, fell_back(speech_again), true, {faces, speech_again}},
      {"transcribing again forgets the speech one", {speech, faces}, stage(Kind::StageStarted, JobState::transcribing),
       true, {faces}},
      {"tracking faces again forgets the faces one", {speech, faces},
       stage(Kind::StageStarted, JobState::tracking_faces), true, {speech}},
      {"a reused transcript keeps its word", {speech}, stage(Kind::StageSkipped, JobState::transcribing), false,
       {speech}},
      {"other stages leave them", {speech, faces}, stage(Kind::StageStarted, JobState::rendering), false,
       {speech, faces}},
      {"nothing to forget", {}, stage(Kind::StageStarted, JobState::transcribing), false, {}},
  };
  for (const auto& c : cases) {
    // Names the case in any failure below, since all cases share the same two checks.
    SCOPED_TRACE(c.name);
    // Works on a copy because note_model_fallback edits the list in place and the table is const.
    auto fallbacks = c.before;
    EXPECT_EQ(note_model_fallback(fallbacks, c.event), c.changed);
    EXPECT_EQ(fallbacks, c.after);
  }
}

}  // namespace
}  // namespace quesk::jobs
