// Prints the throughput of a 200 MB download from a server on 127.0.0.1
// through the program's downloader run (yt-dlp with its progress lines read
// line by line), beside curl fetching the same file in the same run.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "download/runs.h"
#include "engine_support.h"
#include "http_server.h"

namespace {

namespace fs = std::filesystem;
using namespace quesk;

// 200 MiB, a whole number of the 1 MiB blocks written below, so the file gets exactly this size.
constexpr std::uint64_t file_bytes = 200ull * 1024 * 1024;
constexpr int rounds = 3;

// Fills the file with 200 blocks of 131072 eight-byte words, 1 MiB each, drawing new numbers for
// every block. The fixed seed gives the same bytes on each run.
void write_random_file(const fs::path& file) {
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> block(1 << 17);
  std::ofstream out(file, std::ios::binary);
  for (std::uint64_t written = 0; written < file_bytes; written += block.size() * 8) {
    for (auto& word : block) word = random();
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
}

// Calls `work` with the round number, so that each round can use its own output path, and keeps
// the shortest time. Whatever `work` does counts, its clean-up included. The huge starting value
// is replaced by the first round.
template <class Work>
double best_seconds(Work&& work) {
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work(round);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// A megabyte here is 1024 * 1024 bytes: 2 s for the file gives 100 MB/s.
double megabytes_per_second(double seconds) { return static_cast<double>(file_bytes) / (1024 * 1024) / seconds; }

}  // namespace

int main() {
  const fs::path folder = engine_test::temp_folder("bench-download");
  write_random_file(folder / "big.mp4");
  // Both contestants are served from this one copy in memory. It is declared before the server,
  // whose handler refers to it, and so is destroyed after it.
  const auto body = std::make_shared<const std::string>(engine_test::read_text(folder / "big.mp4"));
  test::HttpServer server([&](const test::RecordedRequest& request) {
    return request.path() == "/big.mp4" ? test::serve_bytes(request, body, "video/mp4")
                                        : test::ScriptedAnswer::text(404, "");
  });
  const std::string address = server.url("/big.mp4");

  download::DownloaderSetup setup;
  setup.tool = download::shipped_tool_paths("yt-dlp", folder / "local");
  setup.deno = "deno";
  setup.ffmpeg = "/usr/bin/ffmpeg";
  setup.settings_file = folder / "downloads.json";
  setup.cookies_copy = folder / "cookies.txt";

  // Never reset between rounds, so the printed count covers all of them.
  std::uint64_t progress_lines = 0;
  const double program = best_seconds([&](int round) {
    // A new folder for each round, because yt-dlp skips a file it finds already downloaded.
    const fs::path into = folder / ("program-" + std::to_string(round));
    auto end =
        download::run_download(setup, address, into, [&](const download::DownloadProgress&) { ++progress_lines; });
    if (!end || !end->succeeded()) {
      std::fprintf(stderr, "the download failed: %s\n", end ? end->error_output.c_str() : end.error().c_str());
      std::exit(1);
    }
    fs::remove_all(into);
  });
  const double curl = best_seconds([&](int round) {
    const fs::path into = folder / ("curl-" + std::to_string(round) + ".mp4");
    // The same address and server as above, and `--` ends curl's options before it.
    const auto run = engine_test::run_program({"curl", "-sS", "-o", into.string(), "--", address});
    if (run.exit_code != 0) {
      std::fprintf(stderr, "curl failed: %s\n", run.err.c_str());
      std::exit(1);
    }
    fs::remove(into);
  });

  std::printf("download of %llu MB from 127.0.0.1, best of %d\n", static_cast<unsigned long long>(file_bytes >> 20),
              rounds);
  std::printf("  through the program (yt-dlp): %8.1f MB/s  (%.2f s, %llu progress lines in all rounds)\n",
              megabytes_per_second(program), program, static_cast<unsigned long long>(progress_lines));
  std::printf("  curl, same file:              %8.1f MB/s  (%.2f s)\n", megabytes_per_second(curl), curl);
  // Times are inverted to compare speeds: curl at 0.2 s and the program at 0.5 s give 0.40, the
  // program reaching 40% of curl's throughput.
  std::printf("  ratio program / curl:         %8.2f\n", curl / program);
  fs::remove_all(folder);
  return 0;
}
