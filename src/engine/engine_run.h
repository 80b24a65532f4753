#pragma once
// Runs of the engine program `quesk`, shipped beside the application: the
// program, the tools and folders every run is told about, and the runs that
// are waited for whole.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/process.h"
#include "core/result.h"
#include "engine/engine_events.h"
#include "engine/probe_answer.h"

namespace quesk::engine {

struct EngineSetup {
  std::filesystem::path program;  // quesk beside the application
  ToolPaths tools;
};

// The engine program, when it is there to run; else "the engine could not be found: ...".
Result<std::filesystem::path> engine_sidecar(const EngineSetup& setup);

// Starts the engine with the engine environment and `extra` on top of it.
// Errors: "the engine could not be found: ..." or "the engine could not be started: ...".
Result<std::shared_ptr<core::ChildProcess>> start_engine(const EngineSetup& setup, std::vector<std::string> arguments,
                                                         const Environment& extra = {});

// Runs the engine to its end and answers what it printed and how it ended.
Result<core::FinishedRun> run_engine(const EngineSetup& setup, std::vector<std::string> arguments);

// Paths handed to the engine are absolute, so that none can be read as an option.
std::filesystem::path absolute_path(const std::filesystem::path& path);

// `quesk probe <path> --format json`, read as the probe answer.
Result<Probed> probe_with_engine(const EngineSetup& setup, const std::filesystem::path& file);

}  // namespace quesk::engine
