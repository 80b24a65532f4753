#pragma once
// The one shared state of the native side: the paths fixed at start-up and the
// job queue, work gate, event sink and account state that the commands and
// the worker share.

#include <filesystem>

#include "auth/account.h"
#include "core/event_sink.h"
#include "following/follow_jobs.h"
#include "jobs/jobs.h"
#include "sync/sync.h"

namespace quesk::app {

struct AppPaths {
  std::filesystem::path app_data;
  std::filesystem::path library_root;
  std::filesystem::path engine_program;
  engine::ToolPaths tools;  // what every engine run is told
  std::filesystem::path session_file;
  download::DownloaderSetup downloader;
  std::filesystem::path shipped_tracker;  // the subject tracker beside the program

  jobs::JobPaths job_paths() const { return {app_data, library_root, {engine_program, tools}, downloader}; }
};

class AppState {
 public:
  AppState(AppPaths paths, jobs::WakeChannel& job_wake, core::EventSink events)
      : paths_(std::move(paths)),
        queue_(job_wake),
        jobs_{paths_.job_paths(), queue_, jobs::WorkGate::create(), std::move(events)} {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  const AppPaths& paths() const { return paths_; }
  jobs::JobQueue& queue() { return queue_; }
  jobs::JobContext& jobs() { return jobs_; }
  const core::EventSink& events() const { return jobs_.emit; }
  following::FollowJobs& follow_jobs() { return follow_jobs_; }
  auth::AccountState& account() { return account_; }
  sync::SyncState& sync() { return sync_; }

 private:
  AppPaths paths_;
  jobs::JobQueue queue_;
  jobs::JobContext jobs_;
  following::FollowJobs follow_jobs_;
  auth::AccountState account_;
  sync::SyncState sync_;
};

}  // namespace quesk::app
