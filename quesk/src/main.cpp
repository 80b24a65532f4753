// quesk: the processing engine, one program with subcommands.

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "runtime/environment.h"
#include "runtime/failure.h"
#include "runtime/report.h"

using namespace quesk;

namespace {

constexpr char usage[] =
    "quesk: the processing engine of QueskCut Offline.\n"
    "\n"
    "Usage: quesk <command> [arguments] [options]\n"
    "\n"
    "Commands:\n"
    "  pipeline  cut clips from a recording: transcribe, find faces, choose moments, render\n"
    "  probe     tell what a media file holds and why a run could not use it\n"
    "  prepare   make a proxy, thumbnails, peaks and beats for one media file\n"
    "  edit      change a clip's spec document\n"
    "  render    render a clip from its spec document\n"
    "  export    export clips with a preset\n"
    "  track     follow a subject through a clip\n"
    "  doctor    check the tools and models the engine uses\n"
    "  models    list the models and what stands in for a missing one\n"
    "\n"
    "Tools and folders come from QUESK_TOOLS__FFMPEG, QUESK_TOOLS__FFPROBE and QUESK_WORKSPACE__*.\n";

// libass in ffmpeg falls back through fontconfig for the letters a face lacks;
// the config the build puts beside the program's fonts makes it fall back to the
// faces the editor's stage falls back to, and to no others. Set before any
// thread starts, for every child to inherit.
void fall_back_to_program_fonts() {
  const auto config = runtime::Environment::from_process().fonts_dir / "fonts.conf";
  std::error_code error;
  if (std::filesystem::is_regular_file(config, error)) ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  fall_back_to_program_fonts();
  const std::vector<std::string> all(argv + 1, argv + argc);
  runtime::Report::use_json_lines(std::find(all.begin(), all.end(), "--log-json") != all.end());
  try {
    if (all.empty())
      runtime::fail("Tell quesk what to do: pipeline, probe, prepare, edit, render, export, track, doctor or models.");
    const std::string& command = all[0];
    if (command == "--help" || command == "-h" || command == "help") {
      std::fputs(usage, stdout);
      return 0;
    }
    const std::span<const std::string> rest(all.data() + 1, all.size() - 1);
    if (command == "pipeline") return commands::pipeline(rest);
    if (command == "probe") return commands::probe(rest);
    if (command == "prepare") return commands::prepare(rest);
    if (command == "doctor") return commands::doctor(rest);
    if (command == "models") return commands::models(rest);
    if (command == "edit") return commands::edit(rest);
    if (command == "render") return commands::render(rest);
    if (command == "export") return commands::export_clips(rest);
    if (command == "track") return commands::track(rest);
    runtime::fail(
        runtime::in_quotes(command) +
        " is not something quesk does: use pipeline, probe, prepare, edit, render, export, track, doctor or models.");
  } catch (const runtime::Failure& failure) {
    runtime::Report::error(failure.sentence);
  } catch (const std::exception& error) {
    runtime::Report::error(std::string("The engine stopped on an unexpected fault: ") + error.what() + ".");
  }
  return 1;
}
