#pragma once
// The one shared state of the native side: fixed paths, and each changing
// member behind its own lock. No operation holds two of these locks at once.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "core/tasks.h"
#include "core/uuid.h"
#include "records/payloads.h"

namespace quesk::app {

struct AppPaths {
  std::filesystem::path app_data;
  std::filesystem::path library_root;
  std::filesystem::path ffmpeg, ffprobe, deno, yt_dlp;
  std::filesystem::path models_dir, jobs_dir, sources_dir, presets_dir, media_dir, brand_dir, library_dir;
  std::filesystem::path session_file, downloads_file, cookies_file;
};

// A wake-up for the job worker: it carries nothing.
struct Wake {};

class AppState {
 public:
  AppState(AppPaths paths, core::Channel<Wake>& job_wake) : paths_(std::move(paths)), job_wake_(job_wake) {}

  const AppPaths& paths() const { return paths_; }

  // Appends the id unless it already waits; wakes the worker either way.
  void enqueue_project(const core::Uuid& id);
  std::optional<core::Uuid> pop_next_queued();
  std::vector<core::Uuid> queue_snapshot() const;
  // Removes every occurrence of the id; false when it was not waiting.
  bool remove_queued(const core::Uuid& id);
  records::QueueStatus queue_status() const;

  std::optional<core::Uuid> running() const;
  void set_running(std::optional<core::Uuid> id);

  void request_cancel(const core::Uuid& id);
  // True (and forgotten) when the user asked to stop that job.
  bool take_cancel_request(const core::Uuid& id);

  bool safe_mode_on() const;
  void set_safe_mode(bool on);
  // Makes the job worker look at the queue again.
  void wake_worker() { job_wake_.send(Wake{}); }

 private:
  AppPaths paths_;
  core::Channel<Wake>& job_wake_;

  mutable std::mutex queue_mutex_;
  std::deque<core::Uuid> queue_;
  mutable std::mutex running_mutex_;
  std::optional<core::Uuid> running_;
  mutable std::mutex cancel_mutex_;
  std::set<core::Uuid> cancel_requests_;
  mutable std::mutex safe_mode_mutex_;
  bool safe_mode_ = false;
};

}  // namespace quesk::app
