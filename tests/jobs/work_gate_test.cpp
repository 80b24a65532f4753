/*
 * Exercises the gate that keeps ordinary work, renders and updates apart, and the queue of waiting
 * projects. A guard given out by the gate counts as work while it is held, and may carry a channel
 * that is woken on its release. The tests count those wakes by closing and emptying the channel,
 * and check the queue by reading its waiting order back.
 */
#include "jobs/work_gate.h"

#include <gtest/gtest.h>

#include "jobs/job_queue.h"

namespace quesk::jobs {
namespace {

// Wake-ups sent before the close are still received, and the close is what ends the loop. The
// channel is finished afterwards, so it is drained last.
int drain(WakeChannel& channel) {
  channel.close();
  int wakes = 0;
  while (channel.receive()) ++wakes;
  return wakes;
}

TEST(WorkGate, ARenderHoldsBackJobsAndUpdatesUntilItsReleaseWakesTheWorker) {
  auto gate = WorkGate::create();
  WakeChannel wake;
  {
    auto render = gate->hold_active_work();
    ASSERT_TRUE(render.ok());
    // The registration moves into `held`, so the emptied `render`, destroyed after it, must not
    // release or wake again; the single wake counted below depends on that.
    auto held = std::move(*render).wake_worker_on_release(wake);
    EXPECT_TRUE(gate->edits_in_progress());
    auto update = gate->refuse_update_while_busy();
    ASSERT_FALSE(update.ok());
    EXPECT_EQ(update.error(), "Finish active work before installing an update.");
  }
  EXPECT_FALSE(gate->edits_in_progress());
  EXPECT_TRUE(gate->refuse_update_while_busy().ok());
  EXPECT_EQ(drain(wake), 1);
}

TEST(WorkGate, AnUpdateRefusesNewWorkAndASecondUpdate) {
  auto gate = WorkGate::create();
  auto ordinary = gate->refuse_while_updating();
  {
    auto moved_away = std::move(*ordinary);  // the registration ends with the moved-to guard
  }
  {
    auto update = gate->refuse_update_while_busy();
    ASSERT_TRUE(update.ok());
    auto ordinary_work = gate->refuse_while_updating();
    auto edit_work = gate->hold_active_work();
    for (const auto* refused : {&ordinary_work, &edit_work}) {
      ASSERT_FALSE(refused->ok());
      EXPECT_EQ(refused->error(), "An update is being installed. Try again after it finishes.");
    }
    // Refused requests leave no count behind, and the update itself is not counted as work.
    EXPECT_EQ(gate->active_work(), 0u);
    auto second = gate->refuse_update_while_busy();
    ASSERT_FALSE(second.ok());
    EXPECT_EQ(second.error(), "Finish active work before installing an update.");
  }
  EXPECT_TRUE(gate->refuse_while_updating().ok());
  EXPECT_TRUE(gate->hold_active_work().ok());
}

TEST(WorkGate, CountsReturnToZeroInAnyOrderOfRelease) {
  auto gate = WorkGate::create();
  std::vector<std::optional<WorkGuard>> guards;
  guards.emplace_back(std::move(*gate->refuse_while_updating()));
  guards.emplace_back(std::move(*gate->hold_active_work()));
  guards.emplace_back(std::move(*gate->refuse_while_updating()));
  EXPECT_EQ(gate->active_work(), 3u);
  EXPECT_TRUE(gate->edits_in_progress());
  // Index 1 is the edit guard, so it goes first, while two ordinary registrations are still held.
  for (std::size_t index : {1, 0, 2}) {
    guards[index].reset();
    guards[index].reset();  // a second reset releases nothing more
  }
  EXPECT_EQ(gate->active_work(), 0u);
  EXPECT_FALSE(gate->edits_in_progress());
}

TEST(WorkGate, OnlyTheLastAttachedSenderIsWokenAndOnlyOnce) {
  auto gate = WorkGate::create();
  WakeChannel first, second, gone;
  {
    // Attaching `second` replaces `first`, and `plain` carries no channel, so two releases give
    // one wake.
    auto guard = std::move(*gate->hold_active_work()).wake_worker_on_release(first).wake_worker_on_release(second);
    auto plain = std::move(*gate->refuse_while_updating());
  }
  EXPECT_EQ(drain(first), 0);
  EXPECT_EQ(drain(second), 1);
  // A worker that is gone: the wake-up is dropped without harm.
  {
    auto guard = std::move(*gate->hold_active_work()).wake_worker_on_release(gone);
    gone.close();
  }
  EXPECT_EQ(drain(gone), 0);
  EXPECT_FALSE(gate->edits_in_progress());
}

TEST(JobQueue, ReorderPutsNamedWaitingIdsFirstOnce) {
  const core::Uuid a = core::Uuid::generate_v4(), b = core::Uuid::generate_v4(), c = core::Uuid::generate_v4(),
                   unknown = core::Uuid::generate_v4();
  struct Case {
    std::vector<core::Uuid> asked, expected;
  };
  const Case cases[] = {
      {{c, unknown, c, a}, {c, a, b}},
      {{}, {a, b, c}},
      {{b}, {b, a, c}},
  };
  for (const auto& test : cases) {
    WakeChannel wake;
    JobQueue queue(wake);
    // `a` is queued twice but waits once. Asking for {c, unknown, c, a} then gives c, a, with the
    // unnamed b behind them.
    for (const auto& id : {a, b, c, a}) queue.enqueue_project(id);
    queue.reorder(test.asked);
    EXPECT_EQ(queue.waiting(), test.expected);
  }
}

TEST(JobQueue, AnIdPutBackGoesBeforeThoseQueuedLater) {
  WakeChannel wake;
  JobQueue queue(wake);
  const core::Uuid a = core::Uuid::generate_v4(), b = core::Uuid::generate_v4();
  queue.enqueue_project(a);
  queue.enqueue_project(b);
  const auto popped = queue.pop_next_queued();
  ASSERT_EQ(popped, a);
  queue.put_back_first(*popped);
  EXPECT_EQ(queue.waiting(), (std::vector<core::Uuid>{a, b}));
}

}  // namespace
}  // namespace quesk::jobs
