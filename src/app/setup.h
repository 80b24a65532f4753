#pragma once
// Start-up: lays out and creates the folders, loads the settings, settles the
// jobs the last exit cut off and builds the shared state.

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "app/app_state.h"
#include "core/result.h"
#include "core/uuid.h"

namespace quesk::app {

// The tool's file beside the running program, else the bare name for the
// search path (with a warning): it never fails.
std::filesystem::path locate_tool(const std::filesystem::path& program_folder, std::string_view name);

// Marks jobs that were running at the last exit as cancelled and answers the
// waiting projects, oldest first, to put back on the queue.
std::vector<core::Uuid> settle_interrupted_jobs(const std::filesystem::path& library_root);

struct StartUp {
  std::unique_ptr<AppState> state;
  std::vector<core::Uuid> waiting;  // already back on the queue
};

// `local_data` holds the writable copy of the downloader; nothing is made there at start-up.
Result<StartUp> setup_app(const std::filesystem::path& app_data, const std::filesystem::path& local_data,
                          const std::filesystem::path& program_folder, jobs::WakeChannel& job_wake,
                          core::EventSink events);

}  // namespace quesk::app
