// Times whole engine runs on generated talks of one and ten minutes (or the one
// length given, `bench_engine 600`), stage by stage, beside the floors measured
// in the same run: a plain decode of the source, the recogniser alone on its
// speech, and plain encodes of the clips. The recogniser runs on one thread and
// its time spread over all cores is its floor. Rendering is held to plain
// encodes of the same clips as a user would run them: ffmpeg with its own
// threads, one clip after another, on the wall clock, the render and these
// encodes each taken three times, alternated; the same encodes on one
// thread each, spread over the cores, are printed beside as the ideal no real
// ffmpeg command reaches. The decode is counted as it runs. With `--whisper`
// the speech stage then runs again through whisper.cpp with a tiny generated
// model, beside the packaged recogniser's, as real-time factors; it is left out
// by default because that model's random weights can keep one window decoding
// until the engine's stall limit of ten minutes.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include "core/files.h"
#include "core/json.h"
#include "engine_support.h"
#include "records/engine_environment.h"
#include "runtime/encoding.h"
#include "support.h"
#include "tiny_models.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quesk::bench::load_average_text;
using quesk::bench::median;

struct Timing {
  double wall_s = 0;
  double cpu_s = 0;  // user and system time of the program and its children
};

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

// Standard error goes to `log`, whose end is shown when the program fails.
Timing run(const std::vector<std::string>& argv, const fs::path& log = "/dev/null") {
  const auto start = Clock::now();
  const pid_t pid = quesk::bench::spawn_quietly(argv, log);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const auto text = quesk::core::read_file(log);
    const std::string tail = text ? text->substr(text->size() > 2000 ? text->size() - 2000 : 0) : "";
    std::fprintf(stderr, "%s failed:\n%s\n", argv[0].c_str(), tail.c_str());
    std::exit(1);
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(),
          seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime)};
}

double process_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One recogniser with the engine's model over the whole speech, in 12 s pieces, on this thread.
Timing recogniser_alone(const fs::path& talk, const fs::path& folder) {
  const auto raw = folder / "speech.raw";
  run({"ffmpeg", "-v", "error", "-nostdin", "-y", "-i", "file:" + talk.string(), "-vn", "-ac", "1", "-ar", "16000",
       "-f", "s16le", "file:" + raw.string()});
  const auto bytes = quesk::core::read_file(raw);
  const auto* samples = reinterpret_cast<const std::int16_t*>(bytes->data());
  const std::size_t count = bytes->size() / 2;
  err_set_logfp(nullptr);
  const std::string dir = std::string(QUESK_POCKETSPHINX_MODEL_DIR) + "/en-us";
  const auto wall = Clock::now();
  const double cpu = process_cpu_seconds();
  cmd_ln_t* config =
      cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (dir + "/en-us").c_str(), "-lm", (dir + "/en-us.lm.bin").c_str(),
                  "-dict", (dir + "/cmudict-en-us.dict").c_str(), "-bestpath", "yes", nullptr);
  ps_decoder_t* decoder = ps_init(config);
  constexpr std::size_t piece = 12 * 16000;
  for (std::size_t at = 0; at < count; at += piece) {
    ps_start_stream(decoder);
    ps_start_utt(decoder);
    ps_process_raw(decoder, samples + at, std::min(piece, count - at), FALSE, TRUE);
    ps_end_utt(decoder);
    for (ps_seg_t* seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) ps_seg_word(seg);
  }
  ps_free(decoder);
  cmd_ln_free_r(config);
  return {std::chrono::duration<double>(Clock::now() - wall).count(), process_cpu_seconds() - cpu};
}

struct Clip {
  double start_s = 0;
  double playing_s = 0;
};

// A plain encode of each clip's length, cropped to 9:16 and scaled to
// 1080x1920, with the full render's codec settings, one after another.
// `threads` 0 leaves ffmpeg its own choice, as a user's command would.
Timing plain_encodes(const fs::path& talk, const std::vector<Clip>& clips, const fs::path& folder, unsigned threads) {
  Timing sum;
  for (const auto& clip : clips) {
    std::vector<std::string> argv{"ffmpeg", "-v", "error", "-nostdin", "-y"};
    const std::vector<std::string> one_thread{"-threads", "1"};
    if (threads == 1) argv.insert(argv.end(), one_thread.begin(), one_thread.end());
    argv.insert(argv.end(), {"-ss", std::to_string(clip.start_s), "-t", std::to_string(clip.playing_s), "-i",
                             "file:" + talk.string(), "-vf", "crop=ih*9/16:ih,scale=1080:1920,setsar=1"});
    if (threads == 1) argv.insert(argv.end(), {"-filter_threads", "1", "-threads", "1"});
    argv.insert(argv.end(), {"-pix_fmt", "yuv420p"});
    const auto encoding = quesk::runtime::clip_encoding(false);
    argv.insert(argv.end(), encoding.begin(), encoding.end());
    argv.push_back("file:" + (folder / "plain.mp4").string());
    const auto t = run(argv);
    sum.wall_s += t.wall_s;
    sum.cpu_s += t.cpu_s;
  }
  return sum;
}

// The engine's pipeline over `talk` into `work`, as every run of this bench asks for it.
std::vector<std::string> pipeline_command(const fs::path& talk, const fs::path& work, unsigned cores) {
  return {QUESK_ENGINE_PATH,
          "pipeline",
          talk.string(),
          "--output",
          work.string(),
          "--count",
          "3",
          "--length",
          "auto",
          "--aspect",
          "9:16",
          "--format",
          "json",
          "--log-json",
          "--threads",
          std::to_string(cores)};
}

// One stage's seconds in the outcome the last run left in `work`.
std::optional<double> stage_seconds(const fs::path& work, std::string_view name) {
  const auto text = quesk::core::read_file(work / "pipeline.json");
  const auto outcome = quesk::json::parse_value(text ? *text : "");
  if (outcome)
    for (const auto& stage : (*outcome)["stage_ms"])
      if (stage[0].get<std::string>() == name) return stage[1].get<double>() / 1000.0;
  return std::nullopt;
}

// The speech stage's time in seconds through whisper.cpp with the tiny generated model: the
// runtime's own cost (sound windows, mel spectrum, decoding loop) with almost
// no arithmetic in the layers. Its random weights fail every quality check, so
// each window is decoded again at every fallback temperature: the loop's
// worst case, which a trained model rarely reaches.
double whisper_speech_seconds(const fs::path& talk, const fs::path& work, const fs::path& folder, unsigned cores) {
  const auto models = folder / "models";
  fs::create_directories(models);
  quesk::engine_test::write_tiny_whisper_model(models / "ggml-large-v3.bin");
  const auto whisper_work = folder / "work-whisper";
  fs::copy(work, whisper_work, fs::copy_options::recursive);
  std::vector<std::string> argv{"env",
                                std::string(quesk::records::engine_variable::models_dir) + "=" + models.string()};
  const auto pipeline = pipeline_command(talk, whisper_work, cores);
  argv.insert(argv.end(), pipeline.begin(), pipeline.end());
  run(argv, folder / "engine-whisper.log");
  return stage_seconds(whisper_work, "transcribing").value_or(0);
}

// The rendering stage's seconds when the run is made again with only that
// stage to do: its record and the clips it made are removed first.
double render_again(const fs::path& talk, const fs::path& work, const fs::path& folder, unsigned cores) {
  fs::remove(work / "stages" / "rendering.json");
  fs::remove_all(work / "clips");
  run(pipeline_command(talk, work, cores), folder / "engine-render-again.log");
  if (const auto seconds = stage_seconds(work, "rendering")) return *seconds;
  std::fprintf(stderr, "the engine's second render left no stage time\n");
  std::exit(1);
}

void bench_talk(int seconds, unsigned cores, bool with_whisper) {
  const auto folder = fs::temp_directory_path() / ("quesk-bench-engine-" + std::to_string(seconds));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const auto talk = folder / "talk.mp4";
  std::printf("\n== a %d s talk, 1280x720 at 30 fps, in %s\n", seconds, folder.c_str());
  quesk::engine_test::make_talk(
      talk,
      "Why do short videos work so well? Here is the secret that nobody tells you. First, keep it simple and keep "
      "it moving. Second, show your face so that people trust you. Third, tell one story, not five. Finally, stop "
      "talking when the point is made, and let the silence do its work.",
      seconds,
      {.size = "1280x720",
       .rate = 30,
       .face_width = 420,
       .face_x = "300+200*sin(t/3)",
       .face_y = 80,
       .preset = "veryfast"});

  std::printf("load average before the run: %s\n", load_average_text().c_str());
  const auto work = folder / "work";
  const auto pipeline = run(pipeline_command(talk, work, cores), folder / "engine.log");
  std::printf("load average after the run:  %s\n", load_average_text().c_str());
  const auto text = quesk::core::read_file(work / "pipeline.json");
  const auto outcome = quesk::json::parse_value(text ? *text : "");
  if (!outcome) {
    std::fprintf(stderr, "the engine left no readable pipeline.json\n");
    std::exit(1);
  }
  std::map<std::string, double> stages;
  std::vector<std::string> order;
  for (const auto& stage : (*outcome)["stage_ms"]) {
    order.push_back(stage[0].get<std::string>());
    stages[order.back()] = stage[1].get<double>() / 1000.0;
  }
  std::vector<Clip> clips;
  for (const auto& clip : (*outcome)["clips"]) {
    const auto ms = [&](const char* name) { return clip[name].get<double>() / 1000.0; };
    clips.push_back({ms("start_ms"), ms("end_ms") - ms("start_ms") - ms("removed_ms")});
  }

  const auto decode = run({"ffmpeg", "-v", "error", "-nostdin", "-i", "file:" + talk.string(), "-f", "null", "-"});
  const auto recogniser = recogniser_alone(talk, folder);
  const auto encodes = plain_encodes(talk, clips, folder, 1);
  const auto user_encodes = plain_encodes(talk, clips, folder, 0);
  double clip_seconds = 0;
  for (const auto& clip : clips) clip_seconds += clip.playing_s;
  // One render beside one set of encodes of a short talk moves by a tenth
  // from run to run: both are taken three times, alternated, and the medians
  // compared.
  std::vector<double> renders{stages["rendering"]};
  std::vector<double> user_encodes_s{user_encodes.wall_s};
  for (int round = 1; round < 3; ++round) {
    renders.push_back(render_again(talk, work, folder, cores));
    user_encodes_s.push_back(plain_encodes(talk, clips, folder, 0).wall_s);
  }
  stages["rendering"] = median(renders);
  std::printf("rendering three times: %.2f, %.2f, %.2f s; the plain encodes after each: %.2f, %.2f, %.2f s\n",
              renders[0], renders[1], renders[2], user_encodes_s[0], user_encodes_s[1], user_encodes_s[2]);

  // Rendering is held to the encodes a user would run: ffmpeg with its own
  // threads, which no render can beat by much while it draws the same pictures.
  const std::map<std::string, double> floors{{"normalizing", decode.wall_s},
                                             {"transcribing", recogniser.cpu_s / cores},
                                             {"rendering", median(user_encodes_s)}};
  const double spread_encodes = encodes.cpu_s / cores;
  std::printf(
      "floors: plain decode %.2f s; recogniser alone %.2f s (%.2f CPU s, /%u cores = %.2f s); "
      "%zu plain encodes of %.1f s in all, with ffmpeg's own threads one after another %.2f s (median of 3)\n"
      "  (ideal, not reached by any one command: on one thread each %.2f s, %.2f CPU s, /%u cores = %.2f s)\n",
      decode.wall_s, recogniser.wall_s, recogniser.cpu_s, cores, floors.at("transcribing"), clips.size(), clip_seconds,
      floors.at("rendering"), encodes.wall_s, encodes.cpu_s, cores, spread_encodes);
  std::printf("  %-16s %9s %9s %7s\n", "stage", "time s", "floor s", "ratio");
  double floor_total = 0;
  for (const auto& name : order) {
    const auto floor = floors.find(name);
    if (floor == floors.end()) {
      std::printf("  %-16s %9.2f %9s %7s\n", name.c_str(), stages[name], "-", "-");
      continue;
    }
    floor_total += floor->second;
    std::printf("  %-16s %9.2f %9.2f %7.2f\n", name.c_str(), stages[name], floor->second, stages[name] / floor->second);
  }
  std::printf("  %-16s %9.2f %9.2f %7.2f   (the whole run, %.2f x real time)\n", "whole pipeline", pipeline.wall_s,
              floor_total, pipeline.wall_s / floor_total, pipeline.wall_s / seconds);
  // The floor the speed goal is set against: the recogniser counted whole, as
  // one recogniser alone takes it, the encodes spread over the cores.
  const double goal_floor = decode.wall_s + recogniser.wall_s + spread_encodes;
  std::printf("  %-16s %9.2f %9.2f %7.2f   (decode + recogniser alone + encodes spread over the cores)\n",
              "against the goal", pipeline.wall_s, goal_floor, pipeline.wall_s / goal_floor);

  std::printf("speech stage, real-time factor (stage time / talk length), --threads %u:\n", cores);
  std::printf("  %-34s %7.2f s  %6.3f\n", "pocketsphinx-en-us (packaged)", stages["transcribing"],
              stages["transcribing"] / seconds);
  if (with_whisper) {
    const double whisper_s = whisper_speech_seconds(talk, work, folder, cores);
    std::printf("  %-34s %7.2f s  %6.3f\n", "whisper.cpp, tiny generated model", whisper_s, whisper_s / seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> lengths{60, 600};
  bool with_whisper = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--whisper") {
      with_whisper = true;
      continue;
    }
    const int seconds = std::atoi(argv[i]);
    if (seconds < 10) {
      std::fprintf(stderr, "usage: bench_engine [talk length in seconds, at least 10] [--whisper]\n");
      return 2;
    }
    lengths = {seconds};
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("quesk pipeline with --threads %u against the floors (load average now %s)\n", cores,
              load_average_text().c_str());
  for (const int seconds : lengths) bench_talk(seconds, cores, with_whisper);
  std::printf(
      "\nWith the real large-v3 model the speech stage costs far more than either line above: whisper.cpp's "
      "published\nbenchmarks (its issue 89) give about 25 s of encoding per 30 s window for the large model on an "
      "8-thread\nAVX2 laptop CPU, so on %u cores expect the stage to take roughly the length of the talk (0.5 to 1.5 "
      "x\n"
      "real time, decoding included), against the packaged recogniser's figure above.\n",
      cores);
  return 0;
}
