#include "engine/models.h"

#include <regex>

namespace quesk::engine {

Result<std::vector<ModelStatus>> list_engine_models(const EngineSetup& setup) {
  return EngineRun(setup, {"models", "list", "--format", "json"}).read_answer<std::vector<ModelStatus>>();
}

Status pull_engine_model(const EngineSetup& setup, const std::string& name) {
  // The name becomes one argument of the engine's command line: a plain file name only.
  static const std::regex model_name("[A-Za-z0-9][A-Za-z0-9._-]*");
  if (!std::regex_match(name, model_name)) return Error{"That is not the name of a model."};
  auto end = EngineRun(setup, {"models", "pull", name, "--format", "json"}).run();
  if (!end) return Error{end.error()};
  if (end->succeeded()) return {};
  const std::string reason = end->last_line.empty() ? engine_exit_message(end->exit_code) : end->last_line;
  return Error{name + " could not be downloaded: " + reason};
}

}  // namespace quesk::engine
