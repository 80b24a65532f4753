#pragma once
// What the job queue, the job runner and the project commands share: the
// folders, the engine, the queue state, the work gate and the event sink.

#include <chrono>
#include <filesystem>
#include <memory>

#include "core/event_sink.h"
#include "download/runs.h"
#include "engine/edit_session.h"
#include "engine/run.h"
#include "jobs/job_queue.h"
#include "jobs/work_gate.h"

namespace quesk::jobs {

struct JobPaths {
  std::filesystem::path app_data;
  std::filesystem::path library_root;  // one folder per project
  engine::EngineSetup engine;          // the engine program and the tool and folder paths
  download::DownloaderSetup downloader;
};

// The engine repeats its progress every 30 quiet seconds; two minutes without
// a line is more than any healthy run on a slow machine keeps silent.
inline constexpr std::chrono::milliseconds engine_silence_limit = std::chrono::minutes(2);

// The queue holds a running engine under `id`, so that a stop of the job, or
// the program closing, reaches it. Exports and renders register under an id of
// their own: they are stopped on the way out like a job.
class QueueStop final : public engine::StopRegistration {
 public:
  QueueStop(JobQueue& queue, const core::Uuid& id) : queue_(queue), id_(id) {}

  void keep(const std::shared_ptr<core::ChildProcess>& process) override;
  void release() override { queue_.take_process(id_); }

 private:
  JobQueue& queue_;
  core::Uuid id_;
};

struct JobContext {
  JobPaths paths;
  JobQueue& queue;
  std::shared_ptr<WorkGate> gate;
  core::EventSink emit;
  // How long a running engine may print nothing before the page is told.
  std::chrono::milliseconds silence_limit = engine_silence_limit;
  // The engine kept running for the clip editor's changes.
  std::shared_ptr<engine::EditSession> edits = std::make_shared<engine::EditSession>();
};

}  // namespace quesk::jobs
