// quesk: the processing engine, one program with subcommands.

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "runtime/args.h"
#include "runtime/environment.h"
#include "runtime/failure.h"
#include "runtime/report.h"

using namespace quesk;

namespace {

// run gets the arguments after the command's own name, and what it returns becomes the exit status
// of the whole program.
struct Command {
  const char* name;
  const char* summary;
  int (*run)(std::span<const std::string>);
};

// The help text and the lookup both walk this table, so a new row is enough for either. The two
// failure sentences in main spell the names out by hand and have to be kept in step with it.
constexpr Command commands_table[] = {
    {"pipeline", "cut clips from a recording: transcribe, find faces, choose moments, render", commands::pipeline},
    {"probe", "tell what a media file holds and why a run could not use it", commands::probe},
    {"prepare", "make a proxy, thumbnails, peaks and beats for one media file", commands::prepare},
    {"edit", "change a clip's spec document", commands::edit},
    {"render", "render a clip from its spec document", commands::render},
    {"export", "export clips with a preset", commands::export_clips},
    {"track", "follow a subject through a clip", commands::track},
    {"doctor", "check the tools and models the engine uses", commands::doctor},
    {"models", "list the models and what stands in for a missing one", commands::models},
};

std::string usage() {
  std::string text =
      "quesk: the processing engine of QueskCut Offline.\n"
      "\n"
      "Usage: quesk <command> [arguments] [options]\n"
      "       quesk <command> --help\n"
      "\n"
      "Commands:\n";
  for (const auto& command : commands_table) {
    // The padding is unsigned arithmetic, so a name may have at most 10 letters. "pipeline" has 8
    // and gets two spaces after it.
    const std::string name = command.name;
    text += "  " + name + std::string(10 - name.size(), ' ') + command.summary + "\n";
  }
  return text + "\nTools and folders come from QUESK_TOOLS__FFMPEG, QUESK_TOOLS__FFPROBE and QUESK_WORKSPACE__*.\n";
}

// Matches the whole name, case included. The pointer leads into the constant table, so it stays
// good for the program's life; an unknown name gives nullptr.
const Command* command_named(std::string_view name) {
  for (const auto& command : commands_table)
    if (name == command.name) return &command;
  return nullptr;
}

// libass in ffmpeg falls back through fontconfig for the letters a face lacks;
// the config the build puts beside the program's fonts makes it fall back to the
// faces the editor's stage falls back to, and to no others. Set before any
// thread starts, for every child to inherit.
void fall_back_to_program_fonts() {
  const auto config = runtime::Environment::from_process().fonts_dir / "fonts.conf";
  // With an error code the check answers false for a path it cannot read instead of throwing,
  // which matters because this runs before main's try block. The last argument of setenv replaces
  // a value inherited from the caller.
  std::error_code error;
  if (std::filesystem::is_regular_file(config, error)) ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  fall_back_to_program_fonts();
  const std::vector<std::string> all(argv + 1, argv + argc);
  // Looked for anywhere among the arguments and settled before the try block, so that even the
  // failure for an empty command line is reported in the form asked for.
  runtime::Report::use_json_lines(std::find(all.begin(), all.end(), "--log-json") != all.end());
  try {
    if (all.empty())
      runtime::fail("Tell quesk what to do: pipeline, probe, prepare, edit, render, export, track, doctor or models.");
    const std::string& name = all[0];
    if (name == "--help" || name == "-h" || name == "help") {
      std::fputs(usage().c_str(), stdout);
      return 0;
    }
    const auto* command = command_named(name);
    if (!command)
      runtime::fail(
          runtime::in_quotes(name) +
          " is not something quesk does: use pipeline, probe, prepare, edit, render, export, track, doctor or models.");
    // The inner try exists because a help request needs the command's summary, which is in scope
    // only here. Help ends with status 0; other exceptions pass on to the outer handlers.
    try {
      // The list is known to hold at least the name by now, so size minus one cannot wrap. The
      // span borrows from it, and it outlives the call.
      return command->run(std::span<const std::string>(all.data() + 1, all.size() - 1));
    } catch (const runtime::HelpRequest& help) {
      std::fputs(("quesk " + help.command + ": " + command->summary + ".\n\n" + help.text).c_str(), stdout);
      return 0;
    }
  } catch (const runtime::Failure& failure) {
    runtime::Report::error(failure.sentence);
  } catch (const std::exception& error) {
    runtime::Report::error(std::string("The engine stopped on an unexpected fault: ") + error.what() + ".");
  }
  // Reached only after one of the handlers above has reported an error.
  return 1;
}
