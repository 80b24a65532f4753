// bench_render: the engine's render of a 30 s 1080x1920 clip with burned
// captions beside a plain ffmpeg encode of the same span at the same size with
// the engine's own codec settings, measured in the same run. The clip is
// drawn twice: as the pipeline writes its document (one piece, a fixed crop),
// and as the editor leaves it (two pieces, a crop that follows a face, a music
// bed ducked under the speech). The plain encode crops as the clip does: a
// picture that pans costs the encoder a third more than one that stands, and
// that is the clip's own cost, not the render's. Each render and the encode
// are taken three times, alternated, and the medians compared, as one run of
// either moves by a tenth on a busy machine. The processor time their programs
// spend is compared too: on a shared machine the wall time of one and the same
// encode moves by half, its processor time by a few hundredths.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/json.h"
#include "core/process.h"
#include "engine/render.h"
#include "runtime/encoding.h"
#include "support.h"

using namespace quesk;
using bench::load_average_text;
using bench::median;
using bench::run_ffmpeg;
namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t clip_ms = 30000;
constexpr int rounds = 3;

// The wall time of `work` and the processor time of the programs it ran and waited for, in milliseconds.
struct Cost {
  double wall_ms;
  double cpu_ms;
};

double children_cpu_ms() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

template <class Work>
Cost cost_of(Work&& work) {
  const double cpu_before = children_cpu_ms();
  const double wall_ms = bench::best_ms(1, work);
  return {wall_ms, children_cpu_ms() - cpu_before};
}

json::Value span(std::uint64_t start, std::uint64_t end) { return {{"start", start}, {"end", end}}; }

// A caption word every third of a second through the clip, three to a phrase.
json::Value caption_phrases() {
  json::Value phrases = json::Value::array();
  for (std::uint64_t at = 0; at + 1000 <= clip_ms; at += 1000) {
    json::Value words = json::Value::array();
    for (std::uint64_t w = at; w < at + 999; w += 333)
      words.push_back({{"range", span(w, w + 300)},
                       {"source", span(w, w + 300)},
                       {"text", "word"},
                       {"color", nullptr},
                       {"hidden", false}});
    phrases.push_back({{"range", span(at, at + 999)}, {"words", words}});
  }
  return phrases;
}

json::Value segment(std::uint64_t source_start, std::uint64_t output_start, std::uint64_t length, json::Value framing) {
  return {{"source", span(source_start, source_start + length)},
          {"output", span(output_start, output_start + length)},
          {"media", nullptr},
          {"audio", {{"kind", "linked"}}},
          {"framing", std::move(framing)}};
}

// The pipeline's document: the first 30 s, cropped to 9:16 about the middle.
json::Value pipeline_document(const fs::path& recording) {
  return {{"version", 7},
          {"source",
           {{"span", span(0, clip_ms)},
            {"recording", recording.string()},
            {"edit", {{"segments", json::Value::array({segment(0, 0, clip_ms, {{"kind", "auto"}})})}}}}},
          {"frame", {{"width", 1080}, {"height", 1920}, {"reframe", {{"layout", "active_speaker"}}}}},
          {"captions",
           {{"enabled", true}, {"track", {{"style", {{"name", "bold_social"}}}, {"phrases", caption_phrases()}}}}},
          {"cover", {{"at_ms", 1000}}}};
}

// The editor's document of the same length: a cut 12 s in, the crop following
// a face box every 42 ms, music at -18 dB ducked under the speech.
json::Value editor_document(const fs::path& recording, const fs::path& music) {
  json::Value document = pipeline_document(recording);
  const auto follow = [](std::uint64_t from, std::uint64_t to) {
    json::Value boxes = json::Value::array();
    for (std::uint64_t at = from; at < to; at += 42)
      boxes.push_back({{"source_ms", at},
                       {"x", 0.3 + 0.2 * static_cast<double>(at % 5000) / 5000},
                       {"y", 0.2},
                       {"width", 0.25},
                       {"height", 0.45}});
    return json::Value{{"kind", "follow"}, {"boxes", boxes}};
  };
  document["source"]["span"] = span(0, clip_ms + 2000);
  document["source"]["edit"]["segments"] =
      json::Value::array({segment(0, 0, 12000, follow(0, 12000)), segment(14000, 12000, 18000, follow(14000, 32000))});
  document["source"]["edit"]["removals"] = json::Value::array({{{"range", span(12000, 14000)}, {"reason", "by_hand"}}});
  document["audio"] = {{"music",
                        {{"path", music.string()},
                         {"gain_db", -18.0},
                         {"ducking", {{"enabled", true}}},
                         {"fade_in_ms", 500},
                         {"fade_out_ms", 800}}},
                       {"layers", json::Value::array()}};
  return document;
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / ("quesk-bench-render-" + std::to_string(::getpid()));
  const fs::path clips = folder / "job" / "clips";
  fs::create_directories(clips);
  const engine::EngineSetup setup{QUESK_ENGINE_PATH, {}};
  const fs::path recording = folder / "job" / "recording.mp4";
  const fs::path music = folder / "music.mp3";
  run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-f", "lavfi", "-i", "sine=frequency=220", "-t",
              "32", "-c:v", "libx264", "-preset", "veryfast", "-c:a", "aac", recording.string()});
  run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=330", "-t", "40", "-c:a", "libmp3lame", music.string()});

  // The floor: the same span, cropped as the clip is and scaled to its size, with the clip's encoder settings.
  const auto plain_encode = [&](const std::string& crop) {
    std::vector<std::string> args{
        "-t", "30", "-i", recording.string(), "-vf", crop + ",scale=1080:1920,setsar=1", "-pix_fmt", "yuv420p"};
    const auto encoding = runtime::clip_encoding(false);
    args.insert(args.end(), encoding.begin(), encoding.end());
    args.push_back((folder / "plain.mp4").string());
    run_ffmpeg(args);
  };
  // The editor's face box crosses a fifth of the width in 5 s, then starts again.
  const struct {
    const char* name;
    json::Value document;
    std::string crop;
  } clips_drawn[] = {{"as the pipeline writes it", pipeline_document(recording), "crop=608:1080"},
                     {"as the editor leaves it", editor_document(recording, music),
                      "crop=w=608:h=1080:x='512+384*mod(t\\,5)/5':y=0"}};

  std::printf(
      "render of a 30 s clip at 1080x1920 with burned captions, beside a plain ffmpeg encode of the same "
      "span, size and encoder settings (medians of %d, alternated; load average now %s):\n",
      rounds, load_average_text().c_str());
  for (const auto& clip : clips_drawn) {
    const fs::path spec = clips / "clip-01-9x16.spec.json";
    if (!core::write_file_atomically(spec, json::write_value(clip.document))) return 1;
    std::vector<double> plain_wall, plain_cpu, render_wall, render_cpu;
    for (int round = 0; round < rounds; ++round) {
      const Cost plain = cost_of([&] { plain_encode(clip.crop); });
      const Cost rendered = cost_of([&] {
        if (const auto done = engine::render_with_engine(setup, spec, false, {}); !done) {
          std::fprintf(stderr, "the render failed: %s\n", done.error().c_str());
          std::exit(1);
        }
      });
      plain_wall.push_back(plain.wall_ms);
      plain_cpu.push_back(plain.cpu_ms);
      render_wall.push_back(rendered.wall_ms);
      render_cpu.push_back(rendered.cpu_ms);
    }
    const double floor_ms = median(plain_wall), render_ms = median(render_wall);
    const double floor_cpu_ms = median(plain_cpu), render_cpu_ms = median(render_cpu);
    std::printf("  %-26s plain encode %8.1f ms, quesk render %8.1f ms: %.2fx the plain encode (target 1.10x)\n",
                clip.name, floor_ms, render_ms, render_ms / floor_ms);
    std::printf("  %-26s processor time %8.1f ms and %8.1f ms:    %.2fx\n", "", floor_cpu_ms, render_cpu_ms,
                render_cpu_ms / floor_cpu_ms);
  }
  std::printf("load average after: %s\n", load_average_text().c_str());
  fs::remove_all(folder);
  return 0;
}
