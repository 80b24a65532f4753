#pragma once
// `quesk probe`: what the engine makes of a recording.

#include <filesystem>

#include "core/result.h"
#include "engine/probe_answer.h"
#include "engine/run.h"

namespace quesk::engine {

Result<Probed> probe_with_engine(const EngineSetup& setup, const std::filesystem::path& file);

}  // namespace quesk::engine
