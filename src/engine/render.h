#pragma once
// `quesk render`: a clip's spec document drawn into a video file.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "engine/run.h"

namespace quesk::engine {

// The engine's answer: the file it wrote.
struct Rendered {
  std::string path;

  static const auto& record() {
    static const auto r = json::record<Rendered>("Rendered", json::field("path", &Rendered::path));
    return r;
  }
};

std::vector<std::string> render_args(const std::filesystem::path& spec, bool preview);

// The path the engine answered, with each "render progress" fraction given to
// `on_fraction` as the engine wrote it. Errors: the engine's failure text, or
// "the engine answered oddly: ..." when it succeeded with an unreadable answer.
// A stop reaches the engine through `stop` when given.
Result<std::string> render_with_engine(const EngineSetup& setup, const std::filesystem::path& spec, bool preview,
                                       const std::function<void(double)>& on_fraction,
                                       StopRegistration* stop = nullptr);

}  // namespace quesk::engine
