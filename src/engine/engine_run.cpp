/*
 * Turns a setup and an argument list into one run of the engine program. The program is checked
 * first, then its environment is put together, and then the process is started or run to its end.
 * start_engine hands back the live child, run_engine the finished run, and probe_with_engine reads
 * the JSON that such a run printed.
 */
#include "engine/engine_run.h"

#include <unistd.h>

#include "core/json.h"
#include "core/paths.h"

namespace quesk::engine {

Result<std::filesystem::path> engine_sidecar(const EngineSetup& setup) {
  // A missing file and one without execute permission end in the same message.
  if (::access(setup.program.c_str(), X_OK) != 0) {
    return Error{"the engine could not be found: there is no program at " + core::display_path(setup.program)};
  }
  return setup.program;
}

namespace {

Result<core::SpawnOptions> engine_spawn_options(const EngineSetup& setup, std::vector<std::string> arguments,
                                                const Environment& extra) {
  auto program = engine_sidecar(setup);
  if (!program) return Error{program.error()};
  core::SpawnOptions options{*program, std::move(arguments), engine_environment(setup.tools)};
  // Appended, not merged: a name present in both stays in the list twice, the extra one later.
  options.environment.insert(options.environment.end(), extra.begin(), extra.end());
  return options;
}

}  // namespace

std::filesystem::path absolute_path(const std::filesystem::path& path) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  // With /work as the current folder, "-a.mp4" becomes "/work/-a.mp4". The file need not exist.
  return error ? path : absolute;
}

Result<std::shared_ptr<core::ChildProcess>> start_engine(const EngineSetup& setup, std::vector<std::string> arguments,
                                                         const Environment& extra) {
  auto options = engine_spawn_options(setup, std::move(arguments), extra);
  if (!options) return Error{options.error()};
  auto child = core::ChildProcess::spawn(*options);
  if (!child) return Error{"the engine could not be started: " + child.error()};
  return *child;
}

Result<core::FinishedRun> run_engine(const EngineSetup& setup, std::vector<std::string> arguments) {
  auto options = engine_spawn_options(setup, std::move(arguments), {});
  if (!options) return Error{options.error()};
  auto run = core::run_to_end(*options);
  if (!run) return Error{"the engine could not be started: " + run.error()};
  // A run that ended with a failing exit code is still a result here: callers must look at
  // exit_code themselves.
  return run;
}

Result<Probed> probe_with_engine(const EngineSetup& setup, const std::filesystem::path& file) {
  // The path is the user's: absolute, so that the engine never reads it as an option.
  auto run = run_engine(setup, {"probe", absolute_path(file).string(), "--format", "json"});
  if (!run) return Error{run.error()};
  // Tested before the output is parsed, because a failed run gives its reason in the error output.
  if (run->exit_code != 0) return Error{engine_error_from_output(run->error_output, run->exit_code)};
  auto answer = json::parse_value(run->output);
  if (!answer) return Error{"the engine's answer could not be read: " + answer.error()};
  return read_probe_outcome(json::write_value(*answer));
}

}  // namespace quesk::engine
