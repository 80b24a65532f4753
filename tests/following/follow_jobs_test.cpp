// The follow-jobs table with real child processes: stops asked before a
// process is there, a later job replacing an earlier one, and the way out.

#include "following/follow_jobs.h"

#include "process_groups.h"
#include "waiting.h"

#include <gtest/gtest.h>

namespace quesk::following {
namespace {

// A shell that starts a sleeper of its own, as the engine starts ffmpeg.
std::shared_ptr<core::ChildProcess> start() {
  auto child = core::ChildProcess::spawn({"/bin/sh", {"-c", "sleep 30 & wait"}});
  EXPECT_TRUE(child) << child.error();
  return *child;
}

// Whether the child and every process of its group have gone (a zombie waiting for its reaper counts as gone).
bool group_gone(const std::shared_ptr<core::ChildProcess>& child) {
  while (child->next_event()) {
  }
  return testing::wait_until([&] { return !testing::group_alive(child->pid()); });
}

const FollowedClip clip{core::Uuid::generate_v4(), 2};

TEST(FollowJobs, AStopAskedBeforeTheEngineStartsKillsItOnArrival) {
  FollowJobs jobs;
  ASSERT_TRUE(jobs.cancel(clip)) << "nothing runs yet: the stop waits";
  const auto process = start();
  jobs.keep(clip, jobs.next_generation(), process);
  EXPECT_TRUE(group_gone(process));
  EXPECT_FALSE(jobs.release(clip, 1)) << "it was never registered";
  EXPECT_FALSE(jobs.take_stop(clip)) << "the stop was used up";
}

TEST(FollowJobs, AnOldStopDoesNotReachTheNextJob) {
  FollowJobs jobs;
  ASSERT_TRUE(jobs.cancel(clip));
  jobs.forget_stop(clip);
  const auto process = start();
  const auto generation = jobs.next_generation();
  jobs.keep(clip, generation, process);
  EXPECT_TRUE(jobs.release(clip, generation));
  process->stop();
}

TEST(FollowJobs, ALaterJobReplacesTheEarlierOnesProcess) {
  FollowJobs jobs;
  const auto first = start(), second = start();
  const auto one = jobs.next_generation(), two = jobs.next_generation();
  EXPECT_EQ(one, 1u);
  jobs.keep(clip, one, first);
  jobs.keep(clip, two, second);
  EXPECT_TRUE(group_gone(first));
  EXPECT_FALSE(jobs.release(clip, one)) << "the first job was stopped";
  EXPECT_TRUE(jobs.release(clip, two));
  second->stop();
}

TEST(FollowJobs, CancelAndTheWayOutKillTheWholeGroup) {
  FollowJobs jobs;
  const FollowedClip other{clip.project, 3};
  const auto cancelled = start(), left = start();
  jobs.keep(clip, jobs.next_generation(), cancelled);
  jobs.keep(other, jobs.next_generation(), left);
  ASSERT_TRUE(jobs.cancel(clip));
  EXPECT_TRUE(group_gone(cancelled));
  EXPECT_FALSE(jobs.take_stop(clip)) << "a stop that found its process leaves no request";
  jobs.kill_all();
  EXPECT_TRUE(group_gone(left));
}

}  // namespace
}  // namespace quesk::following
