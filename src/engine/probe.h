#pragma once
// `quesk probe`: what the engine makes of a recording.

#include <filesystem>

#include "core/result.h"
#include "engine/probe_answer.h"
#include "engine/run.h"

namespace quesk::engine {

Result<Probed> probe_with_engine(const EngineSetup& setup, const std::filesystem::path& file);

// Which kinds of stream the engine can read in a file; neither when it cannot read it at all.
struct StreamKinds {
  bool picture = false;
  bool sound = false;
};
Result<StreamKinds> probe_stream_kinds(const EngineSetup& setup, const std::filesystem::path& file);

}  // namespace quesk::engine
