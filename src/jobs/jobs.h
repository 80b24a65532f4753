#pragma once
// What the job queue, the job runner and the project commands share: the
// folders, the engine, the queue state, the work gate and the event sink.

#include <filesystem>
#include <memory>

#include "core/event_sink.h"
#include "download/runs.h"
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

struct JobContext {
  JobPaths paths;
  JobQueue& queue;
  std::shared_ptr<WorkGate> gate;
  core::EventSink emit;
};

}  // namespace quesk::jobs
