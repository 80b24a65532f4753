#include "engine/engine_models.h"

#include <regex>

#include "core/unicode.h"

namespace quesk::engine {

namespace {

// An answer read whole from a run that must end with code 0.
template <class T>
Result<T> read_engine_answer(const EngineSetup& setup, std::vector<std::string> arguments) {
  auto run = run_engine(setup, std::move(arguments));
  if (!run) return Error{run.error()};
  if (run->exit_code != 0) return Error{engine_error_from_output(run->error_output, run->exit_code)};
  auto answer = json::read_from_bytes<T>(run->output);
  if (!answer) return Error{"the engine's answer could not be read: " + answer.error()};
  return std::move(*answer);
}

// The last line of the error output that holds anything, without its line end.
std::optional<std::string> last_meaningful_line(const std::string& error_output) {
  const std::string text = core::valid_text(error_output);
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t start = text.rfind('\n', end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!core::trim_white_space(line).empty()) return line;
    if (start == std::string::npos) break;
    end = start;
  }
  return std::nullopt;
}

}  // namespace

Result<DoctorReport> run_engine_doctor(const EngineSetup& setup) {
  return read_engine_answer<DoctorReport>(setup, {"doctor", "--format", "json"});
}

Result<std::vector<ModelStatus>> list_engine_models(const EngineSetup& setup) {
  return read_engine_answer<std::vector<ModelStatus>>(setup, {"models", "list", "--format", "json"});
}

Status pull_engine_model(const EngineSetup& setup, const std::string& name) {
  // The name becomes one argument of the engine's command line: a plain file name only.
  static const std::regex model_name("[A-Za-z0-9][A-Za-z0-9._-]*");
  if (!std::regex_match(name, model_name)) return Error{"That is not the name of a model."};
  auto run = run_engine(setup, {"models", "pull", name, "--format", "json"});
  if (!run) return Error{run.error()};
  if (run->exit_code == 0) return {};
  const auto line = last_meaningful_line(run->error_output);
  return Error{name + " could not be downloaded: " + line.value_or(engine_exit_message(run->exit_code))};
}

}  // namespace quesk::engine
