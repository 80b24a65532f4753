// `doctor`: which tools and models the engine will use.

#include <array>
#include <exception>
#include <future>

#include "commands/commands.h"
#include "pipeline/analysis.h"
#include "pipeline/model_report.h"
#include "runtime/answer.h"
#include "runtime/media.h"
#include "runtime/models.h"

namespace quesk::commands {

using namespace runtime;

namespace {

// The first line of `<tool> -version`, e.g. "ffmpeg version 5.1.6-0+deb12u1 ...".
std::string tool_version(const std::string& tool) {
  const auto result = run_tool({tool, "-hide_banner", "-version"});
  if (result.exit_code != 0) fail("The tool " + in_quotes(tool) + " did not run: " + last_error_line(result));
  const auto end = result.output.find('\n');
  return result.output.substr(0, end);
}

}  // namespace

int doctor(std::span<const std::string> args) {
  parse_with_format_option("doctor", args, {});
  const auto env = Environment::from_process();
  json::Value answer = json::Value::object();
  answer["ffmpeg_path"] = env.ffmpeg;
  answer["ffprobe_path"] = env.ffprobe;
  // The two tools start at once and run while the models are looked at; a
  // tool's failure still comes first, ffmpeg's before ffprobe's.
  auto ffmpeg_version = std::async(std::launch::async, tool_version, env.ffmpeg);
  auto ffprobe_version = std::async(std::launch::async, tool_version, env.ffprobe);
  std::exception_ptr models_failure;
  std::vector<runtime::Model> models;
  try {
    pipeline::set_up_picture_library();
    models = pipeline::assess_models(env);
  } catch (...) {
    models_failure = std::current_exception();
  }
  answer["ffmpeg_version"] = ffmpeg_version.get();
  answer["ffprobe_version"] = ffprobe_version.get();
  if (models_failure) std::rethrow_exception(models_failure);
  json::Value entries = json::Value::array();
  for (const auto& model : models) {
    if (model.in_use) answer[model.role == "speech" ? "speech_recogniser" : "face_detector"] = model.name;
    entries.push_back(model_entry(model));
  }
  answer["models"] = std::move(entries);
  print_answer(answer);
  return 0;
}

}  // namespace quesk::commands
