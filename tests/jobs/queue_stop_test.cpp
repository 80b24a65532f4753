// Exports and renders keep their engine in the queue under an id of their own,
// so that the program closing stops them as it stops a job.
#include <gtest/gtest.h>

#include <chrono>

#include "jobs/job_worker.h"
#include "jobs/jobs.h"

namespace quesk::jobs {
namespace {

// True once the child has ended; the deadline only keeps a child that never ends from hanging the test.
bool ends(core::ChildProcess& child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    auto waited = child.next_event_until(deadline);
    if (waited.timed_out || !waited.message) return false;
    if (waited.message->kind == core::ProcessEvent::Kind::Exited) return true;
  }
}

std::shared_ptr<core::ChildProcess> long_child() {
  auto child = core::ChildProcess::spawn({"sleep", {"300"}, {}});
  if (!child) ADD_FAILURE() << child.error();
  return child ? *child : nullptr;
}

TEST(QueueStop, TheWayOutStopsAnEngineKeptBeforeItAndOneThatStartsDuringIt) {
  WakeChannel wake;
  JobQueue queue(wake);
  JobContext context{{}, queue, WorkGate::create(), {}};

  const auto exporting = long_child();
  ASSERT_TRUE(exporting);
  QueueStop export_stop(queue, core::Uuid::generate_v4());
  export_stop.keep(exporting);

  stop_jobs_on_exit(context);
  EXPECT_TRUE(ends(*exporting));

  // A render whose engine was being started as the way out began.
  const auto rendering = long_child();
  ASSERT_TRUE(rendering);
  QueueStop render_stop(queue, core::Uuid::generate_v4());
  render_stop.keep(rendering);
  EXPECT_TRUE(ends(*rendering));
  render_stop.release();
  EXPECT_FALSE(queue.has_processes());
}

}  // namespace
}  // namespace quesk::jobs
