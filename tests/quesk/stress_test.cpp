// Runs that must always end well: several in a row with all cores and two at
// once, and the same words and clips whatever the number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <thread>
#include <tuple>

#include "engine_support.h"
#include "pipeline_runs.h"

namespace quesk::engine_test {
namespace {

unsigned all_cores() { return std::max(1u, std::thread::hardware_concurrency()); }

// Ended with exit 0 and a pipeline.json that the application reads.
void expect_completed(const Run& run, const std::filesystem::path& work) {
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto outcome = outcome_in(work);
  EXPECT_EQ(outcome.state, records::JobState::completed);
  EXPECT_FALSE(outcome.clips.empty());
}

TEST(Stress, RunsInARowAndTwoAtOnceWithAllCoresAllEndWell) {
  const auto folder = temp_folder("stress");
  std::vector<std::filesystem::path> works;
  for (int i = 1; i <= 3; ++i) {
    works.push_back(folder / ("in a row " + std::to_string(i)));
    SCOPED_TRACE(works.back());
    expect_completed(run_engine(pipeline_args(longer_talk(), works.back(), {}, all_cores())), works.back());
  }

  const std::array<std::filesystem::path, 2> together{folder / "at once 1", folder / "at once 2"};
  std::array<engine_test::Run, 2> runs;
  {
    std::jthread other([&] { runs[1] = run_engine(pipeline_args(longer_talk(), together[1], {}, all_cores())); });
    runs[0] = run_engine(pipeline_args(longer_talk(), together[0], {}, all_cores()));
  }
  for (std::size_t i = 0; i < together.size(); ++i) {
    SCOPED_TRACE(together[i]);
    expect_completed(runs[i], together[i]);
    works.push_back(together[i]);
  }

  // Every run heard the same words.
  const auto words = read_text(works.front() / "transcript.json");
  for (const auto& work : works) EXPECT_EQ(read_text(work / "transcript.json"), words) << work;
}

TEST(Threads, OneThreadAndFourGiveTheSameWordsAndClips) {
  const auto folder = temp_folder("threads");
  std::vector<std::string> transcripts;
  std::vector<std::vector<std::tuple<std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t, std::string>>> cuts;
  for (const unsigned threads : {1u, 4u}) {
    const auto work = folder / ("threads " + std::to_string(threads));
    expect_completed(run_engine(pipeline_args(longer_talk(), work, {}, threads)), work);
    transcripts.push_back(read_text(work / "transcript.json"));
    auto& clips = cuts.emplace_back();
    for (const auto& clip : outcome_in(work).clips)
      clips.emplace_back(clip.rank, clip.start_ms, clip.end_ms, clip.removed_ms, clip.excerpt);
  }
  // The speech was cut into several chunks: words past the longest chunk were heard.
  const auto transcript = read_json(folder / "threads 1" / "transcript.json");
  ASSERT_FALSE(transcript["segments"].empty());
  EXPECT_GT(transcript["segments"].back()["range"]["end"].get<std::uint64_t>(), 12000u);
  EXPECT_EQ(transcripts[0], transcripts[1]);
  EXPECT_EQ(cuts[0], cuts[1]);
}

}  // namespace
}  // namespace quesk::engine_test
