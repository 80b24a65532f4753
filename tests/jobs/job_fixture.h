#pragma once
// A job queue over real folders, the real engine and real media, with the
// events it sends kept for the test to wait on.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/json.h"
#include "engine_support.h"
#include "jobs/jobs.h"
#include "records/project.h"

namespace quesk::jobs::test {

struct SentEvent {
  std::string name;
  json::Value payload;
};

class EventLog {
 public:
  core::EventSink sink();
  // Waits until `done` holds for the events so far; fails the test after the timeout, which
  // allows for a whole engine run with the sanitizers on a machine running other suites beside it.
  bool wait_for(const std::function<bool(const std::vector<SentEvent>&)>& done,
                std::chrono::seconds timeout = std::chrono::seconds(420));
  // Waits for the n-th `job:finished` of this project and answers its payload.
  json::Value wait_finished(const core::Uuid& id, std::size_t nth = 1);
  std::vector<SentEvent> snapshot() const;
  std::vector<SentEvent> named(std::string_view name) const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<SentEvent> events_;
};

class JobsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  void start_worker();
  records::Project create(const std::filesystem::path& source, std::uint32_t clips = 1);
  records::Project load(const core::Uuid& id) const;
  records::JobOptions quick_options(std::uint32_t clips) const;

  std::filesystem::path root;
  WakeChannel wake;
  JobQueue queue{wake};
  EventLog events;
  std::unique_ptr<JobContext> context;
  std::thread worker;
};

}  // namespace quesk::jobs::test
