// Prints what lending a library file to a project costs, per kind of media:
// import_account_media (the engine's `prepare`: proxy, thumbnail sheet, peaks)
// for a 60 s 1080p video, a 1080p picture and a 3 min sound, beside plain
// ffmpeg making the same sheet (the sound has none: beside decoding it for
// its peaks as the engine does), measured in the same run on the same files.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_support.h"
#include "jobs/project_commands.h"
#include "library/store.h"
#include "offline_settings/offline_settings.h"
#include "source/lending.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using namespace quesk;

struct Item {
  const char* label;
  fs::path file;
  std::vector<std::string> plain;  // the ffmpeg arguments of the baseline
};

std::vector<std::string> ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"ffmpeg", "-v", "error", "-nostdin", "-y"});
  return args;
}

std::vector<Item> make_items(const fs::path& scratch) {
  const fs::path video = scratch / "walk.mp4";
  engine_test::make(ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30", "-f", "lavfi", "-i", "sine=f=440", "-t",
                            "60", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", "file:" + video.string()}));
  const fs::path picture = scratch / "poster.png";
  engine_test::make(
      ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080", "-frames:v", "1", "file:" + picture.string()}));
  const fs::path sound = scratch / "music.mp3";
  engine_test::make(ffmpeg(
      {"-f", "lavfi", "-i", "sine=f=220:beep_factor=4", "-t", "180", "-c:a", "libmp3lame", "file:" + sound.string()}));
  const std::string sheet = "file:" + (scratch / "sheet.jpg").string();
  return {
      {"60 s 1080p video", video,
       ffmpeg({"-i", "file:" + video.string(), "-an", "-vf", "fps=0.1667,scale=160:-2,tile=10x1", "-frames:v", "1",
               sheet})},
      {"1080p picture", picture,
       ffmpeg({"-i", "file:" + picture.string(), "-vf", "scale=160:-2", "-frames:v", "1", sheet})},
      {"3 min sound", sound,
       ffmpeg({"-i", "file:" + sound.string(), "-ac", "1", "-ar", "8000", "-f", "s16le",
               "file:" + (scratch / "pcm").string()})},
  };
}

}  // namespace

int main() {
  auto pattern = (fs::temp_directory_path() / "quesk-bench-media-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path scratch = pattern;
  const fs::path app_data = scratch / "data";
  auto settings = offline_settings::load_settings(app_data).value();
  auto work = offline_settings::prepare_work_folders(settings).value();
  jobs::WakeChannel wake;
  jobs::JobQueue queue(wake);
  jobs::JobPaths paths{app_data, settings.projects, {QUESK_ENGINE_PATH, {}}, {}};
  paths.engine.tools = {"/usr/bin/ffmpeg",   "/usr/bin/ffprobe", work.models,        work.jobs,           work.sources,
                        scratch / "presets", app_data / "media", app_data / "brand", app_data / "library"};
  jobs::JobContext context{paths, queue, jobs::WorkGate::create(),
                           [](std::string_view, std::string_view) { return Status{}; }};
  const auto items = make_items(scratch);
  auto options = records::default_job_options();
  options.describe_clips = false;
  // The project is only a place for the media: its run is never started.
  const auto project = jobs::create_project(context, "bench", items[0].file.string(), options);
  if (!project) {
    std::fprintf(stderr, "the project could not be made: %s\n", project.error().c_str());
    return 1;
  }
  const auto store = library::open_document_store(app_data / "local");
  if (!store) return 1;
  const source::GrantFile grant = [](const fs::path&) { return Status{}; };

  std::printf("%-18s %20s %16s\n", "lent to a project", "import_account_media", "plain ffmpeg");
  for (const auto& item : items) {
    const auto entry = library::insert_library_media(*store, item.file, 0, std::nullopt);
    if (!entry) {
      std::fprintf(stderr, "%s could not be added to the library: %s\n", item.label, entry.error().c_str());
      return 1;
    }
    const std::string asset = (*entry)["id"].get<std::string>();
    const double plain = bench::best_ms(3, [&] { engine_test::make(item.plain); });
    const double lent = bench::best_ms(3, [&] {
      if (!source::import_account_media(context, grant, project->id, asset)) std::abort();
    });
    std::printf("%-18s %17.0f ms %13.0f ms\n", item.label, lent, plain);
  }
  fs::remove_all(scratch);
  return 0;
}
