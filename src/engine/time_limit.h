#pragma once
// A stop registration that stops the run it keeps once its time is up.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/process.h"
#include "engine/run.h"

namespace quesk::engine {

// Passed as a run's stop registration: a run still going after `limit` is
// stopped (SIGTERM to its group, then SIGKILL), with the programs it started.
class TimeLimit final : public StopRegistration {
 public:
  explicit TimeLimit(std::chrono::milliseconds limit) : limit_(limit) {}
  ~TimeLimit() override;
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;

  void keep(const std::shared_ptr<core::ChildProcess>& process) override;
  void release() override;

  // Whether the run was stopped for it.
  bool ran_out();

 private:
  std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable released_cv_;
  bool released_ = false;
  bool ran_out_ = false;
  std::thread watcher_;
};

}  // namespace quesk::engine
