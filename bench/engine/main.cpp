// Times a whole engine run on a generated 10-minute talk, stage by stage, beside
// a plain ffmpeg decode of the same file, with one thread and with all cores.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/files.h"
#include "core/json.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Standard error goes to `log`, whose end is shown when the program fails.
double run(const std::vector<std::string>& argv, const std::filesystem::path& log = "/dev/null") {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "could not start %s\n", argv[0].c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const auto text = quesk::core::read_file(log);
    const std::string tail = text ? text->substr(text->size() > 2000 ? text->size() - 2000 : 0) : "";
    std::fprintf(stderr, "%s failed:\n%s\n", argv[0].c_str(), tail.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
  constexpr double length_s = 600;
  const auto folder = std::filesystem::temp_directory_path() / "quesk-bench-engine";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const auto voice = folder / "voice.wav";
  const auto talk = folder / "talk.mp4";
  std::printf("making a %.0f s talk video in %s\n", length_s, folder.c_str());
  run({"espeak-ng", "-s", "150", "-w", voice.string(), "--",
       "Why do short videos work so well? Here is the secret that nobody tells you. First, keep it simple and keep "
       "it moving. Second, show your face so that people trust you. Third, tell one story, not five. Finally, stop "
       "talking when the point is made, and let the silence do its work."});
  run({"ffmpeg",
       "-v",
       "error",
       "-nostdin",
       "-y",
       "-f",
       "lavfi",
       "-i",
       "color=c=0x336699:s=1280x720:r=30",
       "-loop",
       "1",
       "-i",
       "file:/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
       "-stream_loop",
       "-1",
       "-i",
       "file:" + voice.string(),
       "-filter_complex",
       "[1:v]crop=110:120:190:35,scale=420:-2[face];[0:v][face]overlay=x='300+200*sin(t/3)':y=80[v]",
       "-map",
       "[v]",
       "-map",
       "2:a",
       "-t",
       std::to_string(length_s),
       "-c:v",
       "libx264",
       "-preset",
       "veryfast",
       "-c:a",
       "aac",
       "file:" + talk.string()});

  const double decode = run({"ffmpeg", "-v", "error", "-nostdin", "-i", "file:" + talk.string(), "-f", "null", "-"});
  std::printf("\nplain ffmpeg decode (the floor): %.2f s, real-time factor %.4f\n", decode, decode / length_s);

  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (const unsigned threads : {1u, cores}) {
    const auto work = folder / ("work-" + std::to_string(threads));
    const double total =
        run({QUESK_ENGINE_PATH, "pipeline", talk.string(), "--output", work.string(), "--count", "3", "--length",
             "auto", "--aspect", "9:16", "--format", "json", "--log-json", "--threads", std::to_string(threads)},
            folder / ("engine-" + std::to_string(threads) + ".log"));
    std::printf("\nquesk pipeline, --threads %u: %.2f s, real-time factor %.4f (%.1f x the decode)\n", threads, total,
                total / length_s, total / decode);
    auto text = quesk::core::read_file(work / "pipeline.json");
    auto outcome = quesk::json::parse_value(text ? *text : "");
    if (!outcome) continue;
    for (const auto& stage : (*outcome)["stage_ms"]) {
      const double seconds = stage[1].get<double>() / 1000.0;
      std::printf("  %-16s %8.2f s  real-time factor %.4f\n", stage[0].get<std::string>().c_str(), seconds,
                  seconds / length_s);
    }
  }
  return 0;
}
