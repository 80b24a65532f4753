// Never a silent freeze: a stage that stops making progress ends the run with a
// sentence naming it, after the engine kept saying it was still at work.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "core/files.h"
#include "engine_support.h"
#include "pipeline_runs.h"
#include "waiting.h"

namespace quesk::engine_test {
namespace {

// Ended, whether or not anyone has reaped it yet.
bool process_gone(pid_t pid) {
  const auto stat = "/proc/" + std::to_string(pid) + "/stat";
  return testing::wait_until([&] {
    const auto text = core::read_file(stat);
    if (!text) return true;
    const auto state = text->find(") ");
    return state != std::string::npos && (text->at(state + 2) == 'Z' || text->at(state + 2) == 'X');
  });
}

TEST(Stall, AStageThatStopsMakingProgressEndsTheRunWithASentenceNamingIt) {
  struct Case {
    std::string stage;
    std::string hangs_on;
    std::vector<std::string> extra;
  };
  const std::vector<Case> cases{
      {"normalizing", "*speech.wav", {}},
      {"rendering", "*/clips/.*.mp4.*.partial", {"--no-transcription"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    const auto folder = temp_folder("stall " + c.stage);
    const auto pid_file = folder / "stand-in.pid";
    const ScopedVariable ffmpeg("QUESK_TOOLS__FFMPEG", hanging_ffmpeg(folder, c.hangs_on, pid_file).string());
    const ScopedVariable limit("QUESK_STALL_LIMIT_SECONDS", "10");
    const auto run = run_engine(pipeline_args(media().talk, folder / "work", c.extra));

    EXPECT_EQ(run.exit_code, 1) << run.err;
    const auto events = run.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["level"], "ERROR");
    EXPECT_EQ(events.back()["fields"]["message"],
              "The " + c.stage + " stage made no progress for 10 seconds, so the engine stopped it.");
    // While it hung, the engine still said where it stood.
    const auto said_progress = std::count_if(events.begin(), events.end(), [&](const json::Value& e) {
      return e["fields"]["message"] == "stage progress" && e["fields"]["stage"] == c.stage;
    });
    EXPECT_GE(said_progress, 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "work" / "pipeline.json"));
    // The hanging tool went with the engine.
    const auto pid = std::stoi(read_text(pid_file));
    const bool gone = process_gone(pid);
    EXPECT_TRUE(gone);
    if (!gone) ::kill(pid, SIGKILL);
  }
}

}  // namespace
}  // namespace quesk::engine_test
