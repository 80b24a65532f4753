// The quick look: a long recording is previewed at its strongest moment before the full cut.

#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include "core/json_record.h"
#include "engine/events.h"
#include "engine_support.h"
#include "jobs/job_runner.h"
#include "pipeline_runs.h"

namespace quesk::engine_test {
namespace {

using engine::EngineEvent;
using records::JobState;

TEST(QuickLook, ALongRecordingIsPreviewedAtItsLoudestBeforeTheFullCut) {
  const auto folder = temp_folder("quick look");
  const auto source = folder / "long.mp4";
  // Over three minutes, small, dark and quiet but for a bright, loud stretch from 120 s to 145 s.
  encode({"-f", "lavfi", "-i", "color=c=0x202020:s=256x144:r=10:d=200", "-f", "lavfi", "-i",
          "sine=frequency=300:sample_rate=16000:duration=200", "-filter_complex",
          "[0:v]drawbox=c=white:t=fill:enable='between(t,120,145)'[v];"
          "[1:a]volume='if(between(t,120,145),1,0.02)':eval=frame[a]",
          "-map", "[v]", "-map", "[a]"},
         source);
  const auto work = folder / "work";
  const auto run = run_engine(pipeline_args(source, work, {"--no-transcription", "--no-captions"}));
  ASSERT_EQ(run.exit_code, 0) << run.err;

  // The lines as the application reads them: the quick look fills the bar first, then the full cut.
  jobs::ProgressScale scale;
  JobState state = JobState::queued;
  double bar = 0;
  std::optional<EngineEvent> preview;
  std::vector<std::string> full_cut;
  for (const auto& line : run.err_lines()) {
    const auto event = engine::parse_engine_event(line);
    if (!event) continue;
    const auto progress = scale.apply(*event, state);
    if (event->kind == EngineEvent::Kind::PreviewReady) {
      EXPECT_FALSE(preview) << line;
      EXPECT_TRUE(scale.provisional()) << "the preview came after the full cut began";
      preview = *event;
    }
    if (!progress) continue;
    EXPECT_GE(*progress + 1e-9, bar) << line;
    bar = *progress;
    state = *jobs::job_progress_fraction(*event).state;
    const auto stage = std::string(json::enum_name(event->state));
    if (scale.phase() == jobs::PassPhase::full_cut && event->kind == EngineEvent::Kind::StageStarted)
      full_cut.push_back(stage + " started");
    if (scale.phase() == jobs::PassPhase::full_cut && event->kind == EngineEvent::Kind::StageFinished)
      full_cut.push_back(stage + " finished");
  }
  EXPECT_DOUBLE_EQ(bar, 1.0);
  std::vector<std::string> expected;
  for (int k = 1; k <= 8; ++k) {
    const auto stage = std::string(json::enum_name(static_cast<JobState>(k)));
    expected.insert(expected.end(), {stage + " started", stage + " finished"});
  }
  EXPECT_EQ(full_cut, expected);
  EXPECT_FALSE(outcome_in(work).clips.empty());

  // A rough, half-size cut of the bright, loud stretch, inside the work folder.
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->rank, 1u);
  const std::filesystem::path look = preview->path;
  const auto inside = std::filesystem::relative(look, work);
  EXPECT_FALSE(inside.empty() || inside.string().starts_with("..")) << look;
  const auto facts = video_facts(look);
  EXPECT_EQ(facts.height, 72);
  EXPECT_NEAR(facts.duration_s, 20, 0.5);
  for (const double at : {1.0, 10.0, 19.0}) {
    const auto pixels = frame_pixels(look, at, 32, 18);
    ASSERT_FALSE(pixels.empty());
    EXPECT_GT(std::accumulate(pixels.begin(), pixels.end(), 0.0) / static_cast<double>(pixels.size()), 200) << at;
  }
}

}  // namespace
}  // namespace quesk::engine_test
