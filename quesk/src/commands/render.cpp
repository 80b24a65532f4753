// `render`: a clip's spec document drawn into its file. A full render replaces
// the clip's video, cover and subtitles and then marks them as made from this
// document; a preview writes a quick half-size file and touches nothing else.

#include <algorithm>
#include <array>
#include <thread>

#include "clip/change.h"
#include "clip/spec_files.h"
#include "commands/commands.h"
#include "core/files.h"
#include "pipeline/render.h"
#include "pipeline/render_spec.h"
#include "pipeline/spec_values.h"
#include "runtime/answer.h"
#include "runtime/partial_files.h"
#include "runtime/process_guards.h"
#include "runtime/report.h"

namespace quesk::commands {

using namespace runtime;

namespace {

// Said when the share done has moved by a hundredth, and at the end.
std::function<void(double)> progress_lines(std::string_view module) {
  return [module, said = -1.0](double fraction) mutable {
    if (fraction < 1.0 && fraction - said < 0.01) return;
    said = fraction;
    Report::info(module, "render progress", {{"fraction", fraction}});
  };
}

void write_whole(PartialFile& partial, std::string_view bytes, const std::filesystem::path& final) {
  if (auto written = core::write_file_atomically(partial.path(), bytes); !written)
    fail("The file " + final.string() + " could not be written: " + written.error());
}

}  // namespace

int render(std::span<const std::string> args) {
  constexpr std::array<std::string_view, 1> positionals{"the clip's document"};
  constexpr std::array options{format_option, OptionSpec{"preview", false}, OptionSpec{"log-json", false}};
  const auto parsed = Arguments::parse("render", args, positionals, options);
  check_format(parsed);
  install_process_guards(false);
  const auto files = clip::SpecFiles::of(parsed.positional(0));
  const json::Value spec = clip::read_spec(files.spec);
  const auto env = Environment::from_process();
  const auto recording = pipeline::recording_of(spec, files.job);

  pipeline::RenderSettings settings;
  settings.preview = parsed.has("preview");
  settings.threads = std::max(1u, std::thread::hardware_concurrency());
  const auto target = settings.preview ? files.beside(".preview.mp4") : files.video();
  PartialFile video(partial_name(target));
  // Everything beside the video is made whole before any of it replaces the old.
  PartialFile cover(partial_name(files.cover()));
  if (!settings.preview) {
    const auto playing = clip::playing_ms(spec);
    settings.cover = cover.path();
    settings.cover_at_ms =
        std::min(pipeline::ms_or(pipeline::get(spec, "cover"), "at_ms", 0), playing > 100 ? playing - 100 : 0);
  }
  pipeline::render_spec(env, spec, recording, settings, video.path(), progress_lines("render"));
  if (!settings.preview) {
    PartialFile subtitles(partial_name(files.subtitles()));
    write_whole(subtitles, pipeline::srt_document(pipeline::shown_phrases(spec)), files.subtitles());
    video.keep_as(target);
    cover.keep_as(files.cover());
    subtitles.keep_as(files.subtitles());
    const json::Value rendered = {{"spec_digest", pipeline::get(spec, "render_digest")}};
    if (auto written = core::write_file_atomically(files.rendered(), json::write_value(rendered, json::Style::pretty));
        !written)
      fail("The record of the render could not be written: " + written.error());
  } else {
    video.keep_as(target);
  }
  print_answer(json::Value{{"path", target.string()}});
  return 0;
}

}  // namespace quesk::commands
