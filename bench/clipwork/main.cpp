// bench_clipwork: the clip editor's edit round trip through the engine, on a
// one-minute clip of 180 caption words, with an engine started per change and
// with the engine kept running, beside the floor of an engine start measured
// in the same run: starting the engine for a change it refuses.
// Following a face through a proxy, beside a plain decode of that proxy. The
// render of a clip is timed by bench_render.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "core/files.h"
#include "core/json.h"
#include "core/process.h"
#include "engine/edit.h"
#include "engine/edit_session.h"
#include "engine/track.h"
#include "support.h"

using namespace quesk;
using bench::run_ffmpeg;
namespace fs = std::filesystem;

namespace {

// A clip of 60 s from 10 s into the recording, a word every third of a second.
json::Value minute_spec() {
  // Word i plays at i * 333 ms for 250 ms, which leaves 83 ms of silence before the next. The
  // last, i = 179, runs from 59607 to 59857 ms, still inside the 60000 ms clip. The source times
  // are the same ones moved by the clip's 10000 ms start.
  json::Value words = json::Value::array();
  for (int i = 0; i < 180; ++i) {
    const int at = i * 333;
    words.push_back({{"range", {{"start", at}, {"end", at + 250}}},
                     {"source", {{"start", 10000 + at}, {"end", 10000 + at + 250}}},
                     {"text", "word" + std::to_string(i)},
                     {"color", nullptr},
                     {"hidden", false}});
  }
  // The span, the single segment and the word times must agree: source 10000 to 70000 maps onto
  // output 0 to 60000 without a removal, so source time is output time plus 10000. The title and
  // the start are also the values the undos in `edits` put back.
  return {{"version", 7},
          {"revision", 0},
          {"metadata", {{"title", "Bench"}, {"description", ""}, {"hashtags", json::Value::array()}}},
          {"source",
           {{"span", {{"start", 10000}, {"end", 70000}}},
            {"media", json::Value::array()},
            {"edit",
             {{"segments", json::Value::array({{{"source", {{"start", 10000}, {"end", 70000}}},
                                                {"output", {{"start", 0}, {"end", 60000}}},
                                                {"media", nullptr}}})},
              {"removals", json::Value::array()}}}}},
          {"frame", {{"width", 1080}, {"height", 1920}, {"reframe", {{"layout", "active_speaker"}}}}},
          {"captions",
           {{"enabled", true},
            {"track", {{"style", {{"name", "bold_social"}}}, {"phrases", json::Value::array({{{"words", words}}})}}},
            {"look", json::Value::object()}}}};
}

// A face walking across 20 s of 1280x720 at 25 frames a second, followed in
// its 480-line proxy from one anchor at 1 s.
void tracking_speed(const fs::path& folder, const engine::EngineSetup& setup) {
  // 20 s at 25 frames a second make 500 frames, the figure both rates are worked out from. It has
  // to follow the `r=25` and `-t 20` given to ffmpeg below.
  constexpr double seconds = 20, frames = seconds * 25;
  const fs::path job = folder / "follow-job";
  const fs::path models = folder / "models";
  fs::create_directories(job / "clips");
  fs::create_directories(models);
  fs::copy_file(QUESK_SHIPPED_TRACKER, models / "subject-tracker.onnx", fs::copy_options::overwrite_existing);
  const auto proxy = job / "proxy.mp4";
  // The still image loops without end, so `-t` is what ends the file. The 200x218 face moves from
  // x = 80 to 980 and between y = 190 and 310, so it stays whole inside the 1280x720 picture.
  // Scaling to 480 lines with an even width gives 854x480.
  run_ffmpeg({"-f",
              "lavfi",
              "-i",
              "color=c=0x406080:s=1280x720:r=25",
              "-loop",
              "1",
              "-i",
              "file:/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
              "-filter_complex",
              "[1:v]crop=110:120:190:35,scale=200:218[f];[0:v][f]overlay=x='80+45*t':y='250+60*sin(t)',"
              "scale=-2:480,format=yuv420p[v]",
              "-map",
              "[v]",
              "-t",
              "20",
              "-c:v",
              "libx264",
              "-preset",
              "veryfast",
              "-crf",
              "26",
              "file:" + proxy.string()});
  const auto spec = job / "clips" / "clip-01-9x16.spec.json";
  const auto request = job / "request.json";
  // The anchor is the overlay's place at 1 s as fractions of the picture: x = (80 + 45) / 1280 =
  // 0.097656, y = (250 + 60 * sin 1) / 720 = 0.417346, width 200 / 1280 and height 218 / 720. A
  // change to the overlay's path or size needs a new rectangle here.
  if (!core::write_file_atomically(spec, R"({"version":7})") ||
      !core::write_file_atomically(
          request, R"({"range":{"end_ms":20000,"start_ms":0},"schema":1,"targets":[{"anchors":[{"corrected":false,)"
                   R"("rect":{"height":0.302778,"width":0.15625,"x":0.097656,"y":0.417346},"source_ms":1000}],)"
                   R"("key":")" +
                       std::string(64, 'b') + R"(","kind":"person"}]})"))
    std::exit(1);
  // The frames are converted to bgr24 and thrown away, so no encoder or disk write counts in the
  // baseline.
  const double decode_ms = bench::best_ms(3, [&] {
    run_ffmpeg({"-i", "file:" + proxy.string(), "-an", "-f", "rawvideo", "-pix_fmt", "bgr24", "/dev/null"});
  });
  engine::EngineSetup tracking = setup;
  tracking.tools.models_dir = models;
  // Half the hardware threads, but at least one: 8 give 4, while 1, or the 0 the library may
  // return when it cannot tell, gives 1.
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency() / 2);
  const double track_ms = bench::best_ms(3, [&] {
    // There are two ways to fail: no result at all, with the reason in `error()`, or an engine
    // that ran and ended badly, with the reason in `failure()`.
    auto end = engine::track_with_engine(tracking, {spec, job, request, threads}, {}, nullptr);
    if (!end || !end->succeeded()) {
      std::fprintf(stderr, "the tracking failed: %s\n", end ? end->failure().c_str() : end.error().c_str());
      std::exit(1);
    }
  });
  std::printf("following one face through a 20 s 854x480 proxy (best of 3, %u threads):\n", threads);
  std::printf("  plain decode of the proxy (baseline)       %8.1f frames/s\n", frames * 1000 / decode_ms);
  // The last figure compares times, not rates: a decode of 500 ms and a tracking of 1000 ms print
  // 1000 and 500 frames/s and 2.00x.
  std::printf("  tracking, decode included                  %8.1f frames/s  (%.2fx the baseline's time)\n",
              frames * 1000 / track_ms, track_ms / decode_ms);
}

// A change and its undo, each timed from the call to the changed document read back.
struct EditAndUndo {
  const char* name;
  const char* change;
  const char* undo;
};

// Each undo must restore exactly what `minute_spec` wrote, or later rounds would time a different
// change. The trim to 12000 ms falls inside word 6, which spans 11998 to 12248 ms in the source.
constexpr EditAndUndo edits[] = {
    {"rename", R"({"title":"Renamed"})", R"({"title":"Bench"})"},
    {"trim, phrases worked out again", R"({"start_ms":12000})", R"({"start_ms":10000})"},
};

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / ("quesk-bench-clipwork-" + std::to_string(::getpid()));
  const fs::path spec = folder / "job" / "clips" / "clip-01-9x16.spec.json";
  fs::create_directories(spec.parent_path());
  const engine::EngineSetup setup{QUESK_ENGINE_PATH, {}};
  const auto reset = [&] {
    if (!core::write_file_atomically(spec, json::write_value(minute_spec(), json::Style::pretty))) std::exit(1);
  };
  // Runs one change through either way of editing and ends the bench when its outcome is not the
  // expected one, so a refusal can be timed as well as a success. Reading and parsing the document
  // again happens in here, and so inside the caller's timing.
  const auto changed = [&](const auto& edit, const char* change, bool succeeds) {
    if (edit(json::parse_value(change).value()).ok() != succeeds) {
      std::fprintf(stderr, "the edit %s did not end as expected\n", change);
      std::exit(1);
    }
    if (!core::read_file(spec) || !json::parse_value(*core::read_file(spec))) std::exit(1);
  };
  const auto one_off = [&](const json::Value& change) { return engine::edit_with_engine(setup, spec, change); };
  // One session serves every `kept` call. It is captured by reference and must outlive them all.
  engine::EditSession session;
  const auto kept = [&](const json::Value& change) { return session.edit(setup, spec, change); };

  constexpr int rounds = 20;
  reset();
  std::vector<double> refused;
  // Each round is a sample of its own, not a best of several, so slow rounds still reach the p95.
  for (int round = 0; round < rounds; ++round)
    refused.push_back(bench::best_ms(1, [&] { changed(one_off, R"({"no_such_member":1})", false); }));
  const double floor_ms = bench::p95(refused);
  // The kept engine's one start, reported apart: the editor starts it as a clip opens.
  const double first_ms = bench::best_ms(1, [&] { changed(kept, R"({"title":"Bench"})", true); });
  std::printf("edit and undo, one-minute clip of 180 words, from the call to the document read back (p95 of %d):\n",
              rounds);
  std::printf("  engine start and a refused change (floor) %8.1f ms\n", floor_ms);
  std::printf("  the kept engine's start and first change  %8.1f ms  (%.2fx the floor)\n", first_ms,
              first_ms / floor_ms);
  for (const auto& edit : edits) {
    // The two lambdas have different types. Wrapping both in `std::function` gives the pairs one
    // common type, which the braced list needs.
    for (const auto& [how, run] : {std::pair{"an engine per change", std::function(one_off)},
                                   std::pair{"the engine kept running", std::function(kept)}}) {
      // Both ways of editing start from the same fresh document, whatever the previous set left.
      reset();
      std::vector<double> changes, undos;
      for (int round = 0; round < rounds; ++round) {
        // The undo follows its change at once, so the next round again has a real change to make.
        changes.push_back(bench::best_ms(1, [&] { changed(run, edit.change, true); }));
        undos.push_back(bench::best_ms(1, [&] { changed(run, edit.undo, true); }));
      }
      std::printf("  %-31s %-24s edit %7.1f ms, undo %7.1f ms (%.2fx, %.2fx the floor)\n", edit.name, how,
                  bench::p95(changes), bench::p95(undos), bench::p95(changes) / floor_ms, bench::p95(undos) / floor_ms);
    }
  }
  tracking_speed(folder, setup);

  fs::remove_all(folder);
  return 0;
}
