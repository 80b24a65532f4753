/*
 * Runs the engine's `render` command on a spec file, passes its progress on while it works, and
 * returns the path it answers with. The arguments come from render_args, and the answer is read
 * only after the run has succeeded.
 */
#include "engine/render.h"

#include "core/paths.h"

namespace quesk::engine {

std::vector<std::string> render_args(const std::filesystem::path& spec, bool preview) {
  std::vector<std::string> args{"render", core::display_path(spec), "--format", "json"};
  if (preview) args.emplace_back("--preview");
  args.emplace_back("--log-json");
  return args;
}

Result<std::string> render_with_engine(const EngineSetup& setup, const std::filesystem::path& spec, bool preview,
                                       const std::function<void(double)>& on_fraction, StopRegistration* stop) {
  const auto on_event = [&](const EngineEvent& event) {
    // An empty on_fraction is allowed and must be tested, since calling an empty std::function
    // throws.
    if (event.kind == EngineEvent::Kind::RenderProgress && on_fraction) on_fraction(event.fraction);
  };
  auto end = EngineRun(setup, render_args(spec, preview)).run(on_event, stop);
  if (!end) return Error{end.error()};
  // Checked before the output is read, so a failed run is reported with its own failure text and
  // not as an odd answer.
  if (!end->succeeded()) return Error{end->failure()};
  auto rendered = json::read_from_bytes<Rendered>(end->output);
  if (!rendered) return Error{"the engine answered oddly: " + rendered.error()};
  return std::move(rendered->path);
}

}  // namespace quesk::engine
