// Prints the time of one sync pass over 1,000 projects with nothing to push
// against a 100-page feed on 127.0.0.1, beside the library scan alone, and the
// throughput of a 200 MB clip upload beside `curl -F` of the same file to the
// same server.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine_support.h"
#include "http_server.h"
#include "repository/library_scan.h"
#include "repository/project_store.h"
#include "support.h"
#include "sync/moment.h"
#include "sync/sync.h"

namespace {

namespace fs = std::filesystem;
using namespace quesk;

constexpr std::size_t project_count = 1000;
constexpr int feed_pages = 100;
constexpr std::uint64_t clip_bytes = 200ull * 1024 * 1024;
constexpr int rounds = 3;

void write_random_file(const fs::path& file) {
  // The fixed seed gives the same bytes on each run, so timings from different runs concern the
  // same content.
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> block(1 << 17);
  std::ofstream out(file, std::ios::binary);
  // Whole blocks of 131,072 words, or 1 MiB, are written, 200 of them here. A clip_bytes that is
  // no multiple of 1 MiB would be rounded up to the next block.
  for (std::uint64_t written = 0; written < clip_bytes; written += block.size() * 8) {
    for (auto& word : block) word = random();
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 8));
  }
}

// The decimal value of a form part, read straight from the multipart body.
std::uint64_t form_number(const std::string& body, const std::string& name) {
  // A part's value follows the blank line after its headers. The marker wants that blank line
  // right after the name, so a part with a further header or a file name does not match.
  const std::string marker = "name=\"" + name + "\"\r\n\r\n";
  const auto at = body.find(marker);
  return at == std::string::npos ? 0 : std::stoull(body.substr(at + marker.size(), 20));
}

// One feed page naming project `page` of the library with a newer verdict, and more to come.
std::string feed_page(const std::vector<records::Project>& library, int page) {
  // The modulo lets the page number run past the library's size and start over at the first
  // project.
  const auto& project = library[static_cast<std::size_t>(page) % library.size()];
  return R"({"projects":[{"uuid":")" + project.id.to_string() + R"(","clips":[{"rank":1,"verdict":"approved",)" +
         R"("verdict_at":")" + sync::format_moment(1'800'000'000'000 + static_cast<std::uint64_t>(page)) +
         R"("}]}],"deleted":[],"cursor":{"after":)" + std::to_string(page + 1) + R"(},"more":true,"now":"n"})";
}

}  // namespace

int main() {
  const fs::path folder = engine_test::temp_folder("bench-sync");
  const fs::path library = folder / "library";
  std::vector<records::Project> projects;
  for (std::size_t i = 0; i < project_count; ++i) {
    auto project = bench::synthetic_project(i);
    // Saved as already synced, which is what leaves the pass nothing to push.
    project.sync.state = records::SyncState::synced;
    if (!repository::save_project_record(library, project)) return 1;
    projects.push_back(std::move(project));
  }

  // The handler reads `projects` by reference for as long as the server runs, so the list is
  // filled before this line, declared ahead of the server and left unchanged afterwards.
  test::HttpServer server([&](const test::RecordedRequest& request) {
    if (request.path() == "/api/desktop/changes") {
      const auto at = request.target.find("after=");
      // The number after "after=" is the page to serve, and feed_page answers with a cursor one
      // higher, so a client that follows the cursor walks pages 0, 1, 2 and on.
      const int page = at == std::string::npos ? 0 : std::stoi(request.target.substr(at + 6));
      return test::ScriptedAnswer::text(200, feed_page(projects, page));
    }
    if (request.method == "GET") return test::ScriptedAnswer::text(200, "{}");
    // A piece of an upload, or curl's whole file: the site reports it all received.
    const auto end = form_number(request.body, "offset") + upload::piece_size;
    // The smaller of the two is reported, so a last piece shorter than piece_size does not claim
    // more bytes than the clip has.
    const auto total = form_number(request.body, "total_bytes");
    return test::ScriptedAnswer::text(200, R"({"received_bytes":)" + std::to_string(std::min(end, total)) + "}");
  });
  const sync::SyncClient client{{server.origin(), "bench-token"}, {}};

  std::size_t pages_read = 0;
  const double pass_ms = bench::best_ms(rounds, [&] {
    auto outcome = sync::run_sync_pass({}, client, library);
    if (!outcome) {
      std::fprintf(stderr, "the pass failed: %s\n", outcome.error().display().c_str());
      std::exit(1);
    }
    // Counts what the server recorded in this round; without the clearing below the rounds would
    // add up.
    pages_read = server.requests().size();
    server.clear_requests();
  });
  const double scan_ms = bench::best_ms(rounds, [&] {
    if (!repository::list_project_folders(library)) std::exit(1);
  });
  std::printf("sync pass over %zu projects, nothing to push, %zu feed pages from 127.0.0.1, best of %d\n",
              project_count, pages_read, rounds);
  std::printf("  the pass:                 %9.1f ms\n", pass_ms);
  std::printf("  library scan alone:       %9.1f ms\n", scan_ms);

  const fs::path clip = folder / "clip.mp4";
  write_random_file(clip);
  // A copy cut down to one clip that points at the random file, because the server's handler still
  // reads the original list.
  records::Project uploading = projects.front();
  uploading.clips.resize(1);
  uploading.clips[0].path = clip;
  const double upload_ms = bench::best_ms(rounds, [&] {
    if (auto sent = upload::upload_clip_media(client, uploading); !sent) {
      std::fprintf(stderr, "the upload failed: %s\n", sent.error().display().c_str());
      std::exit(1);
    }
    // The recorded requests hold their bodies, so leaving them would keep another 200 MB in memory
    // for each round.
    server.clear_requests();
  });
  const double curl_ms = bench::best_ms(rounds, [&] {
    // The field names are those the server's handler looks for. The time includes starting the
    // curl process, since run_program is timed as a whole.
    const auto run = engine_test::run_program({"curl", "-sS", "-o", "/dev/null", "-F", "offset=0", "-F",
                                               "total_bytes=" + std::to_string(clip_bytes), "-F",
                                               "chunk=@" + clip.string(), "--", server.url("/upload")});
    if (run.exit_code != 0) {
      std::fprintf(stderr, "curl failed: %s\n", run.err.c_str());
      std::exit(1);
    }
    server.clear_requests();
  });
  const auto megabytes_per_second = [](double ms) {
    // A megabyte here is 1024 × 1024 bytes: 200 of them in 500 ms come out as 400 MB/s.
    return static_cast<double>(clip_bytes) / (1024 * 1024) / (ms / 1000);
  };
  std::printf("upload of a %llu MB clip to 127.0.0.1, best of %d\n", static_cast<unsigned long long>(clip_bytes >> 20),
              rounds);
  std::printf("  in 4 MiB pieces:          %9.1f MB/s  (%.2f s)\n", megabytes_per_second(upload_ms), upload_ms / 1000);
  std::printf("  curl -F, one request:     %9.1f MB/s  (%.2f s)\n", megabytes_per_second(curl_ms), curl_ms / 1000);
  // Both move the same bytes, so the inverse ratio of times is the ratio of speeds: pieces in
  // 2,000 ms against curl in 1,000 ms print 0.50.
  std::printf("  ratio pieces / curl:      %9.2f\n", curl_ms / upload_ms);
  fs::remove_all(folder);
  return 0;
}
