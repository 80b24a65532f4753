#include "engine/probe.h"

#include "core/json.h"

namespace quesk::engine {

Result<Probed> probe_with_engine(const EngineSetup& setup, const std::filesystem::path& file) {
  // The path is the user's: absolute, so that the engine never reads it as an option.
  auto text = EngineRun(setup, {"probe", absolute_path(file).string(), "--format", "json"}).answer();
  if (!text) return Error{text.error()};
  auto answer = json::parse_value(*text);
  if (!answer) return Error{"the engine's answer could not be read: " + answer.error()};
  return read_probe_outcome(json::write_value(*answer));
}

}  // namespace quesk::engine
