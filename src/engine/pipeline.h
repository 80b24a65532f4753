#pragma once
// `quesk pipeline`: a project's source cut into clips in its work folder.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/result.h"
#include "engine/failure_text.h"
#include "engine/run.h"
#include "records/project.h"

namespace quesk::engine {

// What a pipeline run takes beyond the project.
struct PipelineRunSettings {
  std::optional<std::filesystem::path> vocabulary;  // the user's corrections, prepared for the engine
  std::uint64_t threads = 1;
  std::filesystem::path temp_folder;
};

// Writes the chapters the run reads, then runs it to its end. Errors: the
// chapters could not be written (Storage), the engine did not start (NotStarted).
Outcome<EngineEnd, EngineRunError> run_pipeline(const EngineSetup& setup, const records::Project& project,
                                                const PipelineRunSettings& settings, StopRegistration& stop,
                                                const EventHandler& on_event, const SilenceWatch& silence);

}  // namespace quesk::engine
