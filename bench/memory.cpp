// Peak memory of a whole engine run on a 4K talk (60 s, or the length given,
// `bench_memory 30`): the engine and its ffmpeg children together, sampled
// from /proc every 20 ms, beside a plain ffmpeg decode of the same file
// measured the same way in the same run. The target is 1.5 GB for the run.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_support.h"
#include "support.h"

namespace {

namespace fs = std::filesystem;
using quesk::engine_test::make_talk;
using quesk::engine_test::TalkLook;

constexpr double target_mb = 1536;

// The resident memory of every process in group `group`, in kB.
long group_rss_kb(pid_t group) {
  long total = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // The name in brackets may hold spaces; the fields after it are plain.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    long parent = 0, process_group = 0;
    rest >> state >> parent >> process_group;
    if (process_group != group) continue;
    std::ifstream status(entry.path() / "status");
    for (std::string field; std::getline(status, field);)
      if (field.starts_with("VmRSS:")) total += std::atol(field.c_str() + 6);
  }
  return total;
}

struct Peak {
  double mb = 0;
  double seconds = 0;
};

// Runs `argv` as the leader of its own process group and samples the group.
Peak peak_of(const std::vector<std::string>& argv, const fs::path& log) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = quesk::bench::spawn_quietly(argv, log, /*own_group=*/true);
  long peak_kb = 0;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    peak_kb = std::max(peak_kb, group_rss_kb(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed; see %s\n", argv[0].c_str(), log.c_str());
    std::exit(1);
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return {static_cast<double>(peak_kb) / 1024.0, took.count()};
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const auto folder = fs::temp_directory_path() / ("quesk-bench-memory-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const auto talk = folder / "talk-4k.mp4";
  std::printf("making a %d s talk at 3840x2160...\n", seconds);
  std::fflush(stdout);
  TalkLook look;
  look.size = "3840x2160";
  look.face_width = 1400;
  look.face_x = "600+480*sin(t)";
  look.face_y = 240;
  make_talk(talk,
            "Short videos travel far when they get to the point. Open with the question your viewers already "
            "have. Show the answer on screen, then say it again in plain words.",
            seconds, look);

  const auto decode = peak_of({"ffmpeg", "-v", "error", "-nostdin", "-i", "file:" + talk.string(), "-f", "null", "-"},
                              folder / "decode.log");
  const auto run = peak_of({QUESK_ENGINE_PATH, "pipeline", talk.string(), "--output", (folder / "work").string(),
                            "--count", "2", "--length", "short", "--format", "json", "--log-json"},
                           folder / "engine.log");
  std::printf("plain ffmpeg decode of the 4K talk: peak %.0f MB (%.1f s)\n", decode.mb, decode.seconds);
  std::printf("engine run on the 4K talk (engine and ffmpeg): peak %.0f MB (%.1f s), %.1fx the decode; target <= %.0f MB: %s\n",
              run.mb, run.seconds, run.mb / std::max(1.0, decode.mb), target_mb, run.mb <= target_mb ? "met" : "missed");
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return 0;
}
