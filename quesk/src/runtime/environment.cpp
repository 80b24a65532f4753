#include "runtime/environment.h"

#include <cstdlib>

namespace quesk::runtime {
namespace {

std::string variable(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::string(fallback);
}

}  // namespace

Environment Environment::from_process() {
  Environment env;
  env.ffmpeg = variable("QUESK_TOOLS__FFMPEG", "ffmpeg");
  env.ffprobe = variable("QUESK_TOOLS__FFPROBE", "ffprobe");
  env.models_dir = variable("QUESK_WORKSPACE__MODELS_DIR", "");
  env.work_dir = variable("QUESK_WORKSPACE__WORK_DIR", "");
  env.presets_dir = variable("QUESK_WORKSPACE__PRESETS_DIR", "");
  return env;
}

}  // namespace quesk::runtime
