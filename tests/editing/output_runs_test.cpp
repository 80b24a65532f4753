// The exports and renders of this run of the program, as a page loaded again
// reads them: what runs with how far it has come, then what ended and how.

#include "editing/output_runs.h"

#include <gtest/gtest.h>

#include "engine_context.h"

namespace quesk::editing {
namespace {

// Follows exports and renders through OutputRuns::run, which hands the work a job context, notes
// the progress sent through it and returns the work's own answer. Reading list() inside the work
// shows a run under way, and reading it afterwards shows how it ended, so the tests copy the list
// out of the callback. Each test starts with an empty runs_, as the fixture is made anew.
class OutputRunList : public EngineContextTest {
 protected:
  // A render of clip `rank` that answers what `work` answers.
  template <class Work>
  auto render(std::uint64_t rank, Work&& work) {
    return runs_.run(*context_, "render", project, rank, false, std::forward<Work>(work));
  }

  static inline const core::Uuid project = core::Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e").value();
  OutputRuns runs_;
};

TEST_F(OutputRunList, ARunIsListedWithItsProgressWhileItRunsAndWithHowItEndedAfter) {
  std::vector<OutputRun> seen_while_running;
  const auto answer = render(2, [&](jobs::JobContext& jobs) -> Result<std::string> {
    core::emit_text(jobs.emit, "render:progress", R"({"fraction":0.25,"project":"p","rank":2})");
    // A progress the engine could not tell leaves the last one standing.
    core::emit_text(jobs.emit, "render:progress", R"({"fraction":null,"project":"p","rank":2})");
    // Called from inside the work, so run() must not keep list() waiting while the work goes on.
    seen_while_running = runs_.list();
    return std::string("/clips/2.mp4");
  });
  EXPECT_EQ(answer.value(), "/clips/2.mp4");
  // The events still reach the page.
  EXPECT_EQ(sent_.size(), 2u);

  ASSERT_EQ(seen_while_running.size(), 1u);
  EXPECT_EQ(seen_while_running[0].kind, "render");
  EXPECT_EQ(seen_while_running[0].rank, 2u);
  EXPECT_EQ(seen_while_running[0].fraction, 0.25);
  // An end time of 0 marks a run that is still going.
  EXPECT_EQ(seen_while_running[0].ended_at_ms, 0u);
  EXPECT_GT(seen_while_running[0].started_at_ms, 0u);

  const auto ended = runs_.list();
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].id, seen_while_running[0].id);
  // Start and end may fall in the same millisecond, so equal times are accepted.
  EXPECT_GE(ended[0].ended_at_ms, ended[0].started_at_ms);
  EXPECT_EQ(ended[0].path, "/clips/2.mp4");
  EXPECT_FALSE(ended[0].failure);
}

TEST_F(OutputRunList, AFailedExportKeepsItsSentenceAndAFinishedOneWhatItWrote) {
  (void)runs_.run(*context_, "export", project, std::nullopt, false, [](jobs::JobContext&) -> Result<Exported> {
    return Error{"The exports folder is full. Free some space and export again."};
  });
  (void)runs_.run(*context_, "export", project, std::nullopt, false, [](jobs::JobContext&) -> Result<Exported> {
    return Exported{"/exports/p/1", {{1, "/exports/p/1/clip-1.mp4", 1000, true}}, 1000};
  });
  const auto listed = runs_.list();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].exported->directory, "/exports/p/1") << "the latest first";
  EXPECT_FALSE(listed[0].failure);
  EXPECT_EQ(listed[1].failure, "The exports folder is full. Free some space and export again.");
  // A run that failed has a sentence and no export, and one that finished has the reverse.
  EXPECT_FALSE(listed[1].exported);
}

TEST_F(OutputRunList, RunningRunsComeFirstAndOnlyTheLatestEndedAreKept) {
  std::vector<OutputRun> listed;
  (void)render(100, [&](jobs::JobContext&) -> Result<std::string> {
    // These renders start and end inside the render of rank 100. One more ends than is kept, so
    // rank 1 drops out.
    for (std::uint64_t rank = 1; rank <= OutputRuns::ended_kept + 1; ++rank) {
      (void)render(rank, [](jobs::JobContext&) -> Result<std::string> { return std::string("/f"); });
    }
    // Taken before the outer render returns, while it still counts as running.
    listed = runs_.list();
    return std::string("/f");
  });
  // The one running render comes on top of the ended ones and does not use up a place among them.
  ASSERT_EQ(listed.size(), OutputRuns::ended_kept + 1);
  EXPECT_EQ(listed.front().rank, 100u) << "the one still running, though it started first";
  EXPECT_EQ(listed[1].rank, OutputRuns::ended_kept + 1) << "then the latest that ended";
  EXPECT_EQ(listed.back().rank, 2u) << "the oldest that ended is no longer kept";
}

}  // namespace
}  // namespace quesk::editing
