/*
 * Collects the tools and folders a run uses from the process's environment variables, with
 * fallbacks, and finds the caption fonts from the engine's own location.
 */
#include "runtime/environment.h"

#include <cstdlib>

#include "records/engine_environment.h"

namespace quesk::runtime {
namespace {

// A variable set to nothing counts as unset.
std::string variable(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::string(fallback);
}

}  // namespace

Environment Environment::from_process() {
  Environment env;
  env.ffmpeg = variable(records::engine_variable::ffmpeg, "ffmpeg");
  env.ffprobe = variable(records::engine_variable::ffprobe, "ffprobe");
  env.models_dir = variable(records::engine_variable::models_dir, "");
  env.work_dir = variable(records::engine_variable::work_dir, "");
  env.presets_dir = variable(records::engine_variable::presets_dir, "");
  std::error_code error;
  // An unreadable link leaves fonts_dir empty; /opt/q/engine gives /opt/q/fonts/editor.
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) env.fonts_dir = program.parent_path() / "fonts" / "editor";
  return env;
}

}  // namespace quesk::runtime
