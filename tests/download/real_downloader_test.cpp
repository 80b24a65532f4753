// The packaged downloader against a page and a generated video served on
// 127.0.0.1: a page naming its video and length, as video sites do.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "download/runs.h"
#include "engine_support.h"
#include "http_server.h"
#include "temp_folder.h"

namespace quesk::download {
namespace {

namespace fs = std::filesystem;

// Keeps the running downloader so that the test can stop it.
class HeldProcess final : public engine::StopRegistration {
 public:
  // Shares ownership of the process, so the object stays alive for stop() until release() lets it
  // go.
  void keep(const std::shared_ptr<core::ChildProcess>& process) override { process_ = process; }
  void release() override { process_.reset(); }
  void stop() {
    // The local copy keeps the process alive through the call even if process_ is reset meanwhile.
    // Before keep() or after release() the pointer is null and stop() does nothing.
    if (auto process = process_) process->stop();
  }

 private:
  std::shared_ptr<core::ChildProcess> process_;
};

// The files of `folder` by name, with "Range: bytes=N-" for resumed downloads.
test::ScriptedAnswer serve_file(const fs::path& folder, const test::RecordedRequest& request,
                                std::size_t bytes_per_second) {
  // Drops the leading slash. With it the name would be an absolute path, and joining an absolute
  // path to `folder` discards `folder`.
  const auto name = request.path().substr(1);
  const auto file = folder / name;
  // A name with two dots in a row is refused before the disk is looked at. A bare "/" leaves an
  // empty name, which joins to the folder itself and so also answers 404, as no regular file is
  // there.
  if (name.find("..") != std::string::npos || !fs::is_regular_file(file)) return test::ScriptedAnswer::text(404, "");
  auto answer = test::serve_bytes(request, std::make_shared<const std::string>(testing::read_text(file)),
                                  file.extension() == ".mp4" ? "video/mp4" : "application/octet-stream");
  // The rate is fixed for this answer when its request arrives. Changing rate_ later does not
  // speed up an answer already made.
  answer.bytes_per_second = bytes_per_second;
  return answer;
}

// Each test gets its own server and its own copy of the video under root_, while the encoded
// original is made once and shared. The served page points at the video, so a run covers both
// reading the page and fetching the file.
class RealDownloader : public testing::TempFolderTest {
 protected:
  static void SetUpTestSuite() {
    // The size follows from the options: 4 Mbit/s for 6 seconds is 24 Mbit, or 3 MB, before the
    // sound is added.
    served_ = engine_test::shared_folder("served-video", [](const fs::path& folder) {
      // About 3 MB, so that a slow sending takes a while.
      engine_test::make({"ffmpeg",    "-loglevel",
                         "error",     "-y",
                         "-f",        "lavfi",
                         "-i",        "testsrc2=size=640x360:rate=25",
                         "-f",        "lavfi",
                         "-i",        "sine=frequency=330",
                         "-t",        "6",
                         "-c:v",      "libx264",
                         "-b:v",      "4M",
                         "-c:a",      "aac",
                         "-shortest", "file:" + (folder / "talk.mp4").string()});
    });
  }

  void SetUp() override {
    TempFolderTest::SetUp();
    // The server hands out files from root_ only, so the shared video has to be copied there. The
    // tests also compare their downloads with this copy.
    fs::copy_file(served_ / "talk.mp4", root_ / "talk.mp4");
    // The server has to exist before the page is written, because the page contains the server's
    // own address. The handler reads rate_ at each request, which lets a test change the speed
    // between runs.
    server_ = std::make_unique<test::HttpServer>(
        [this](const test::RecordedRequest& request) { return serve_file(root_, request, rate_); });
    // PT6S is the ISO 8601 form of six seconds, the length the inspection test expects back as
    // 6000 ms.
    testing::write_text(root_ / "watch.html", R"(<!doctype html><html><head><title>A talk</title>
<script type="application/ld+json">{"@context":"https://schema.org","@type":"VideoObject",
"name":"A talk about sound","description":"Six seconds","contentUrl":")" +
                                                  server_->url("/talk.mp4") +
                                                  R"(","duration":"PT6S","uploadDate":"2024-01-01"}</script>
</head><body></body></html>)");
    setup_.tool = shipped_tool_paths("yt-dlp", root_ / "local");
    setup_.deno = "deno";
    setup_.ffmpeg = "/usr/bin/ffmpeg";
    setup_.settings_file = root_ / "downloads.json";
    setup_.cookies_copy = root_ / "cookies.txt";
  }

  void TearDown() override {
    // The handler reads files under root_ through this fixture, so the server goes before the base
    // class takes its turn.
    server_.reset();
    TempFolderTest::TearDown();
  }

  // The first byte asked for by each GET of a range, in arrival order.
  std::vector<std::uint64_t> range_starts() const {
    std::vector<std::uint64_t> starts;
    for (const auto& request : server_->requests()) {
      const auto range = request.header("range");
      // Requests without a range are left out, so a download that begins at the first byte without
      // that header adds nothing. For "bytes=524288-", substr(6) leaves "524288-" and stoull stops
      // at the dash, giving 524288.
      if (request.method == "GET" && range && range->starts_with("bytes="))
        starts.push_back(std::stoull(range->substr(6)));
    }
    return starts;
  }

  // Static because SetUpTestSuite runs before any fixture object exists, and every test then reads
  // the same folder.
  static fs::path served_;
  std::atomic<std::size_t> rate_{0};  // bytes a second for later answers; 0: as fast as it can
  std::unique_ptr<test::HttpServer> server_;
  DownloaderSetup setup_;
};

fs::path RealDownloader::served_;

TEST_F(RealDownloader, APageIsInspectedAndItsVideoDownloadedWithProgress) {
  const auto page = server_->url("/watch.html");
  auto info = fetch_link_with_retry(setup_, page);
  ASSERT_TRUE(info.ok()) << info.error().display();
  EXPECT_EQ(info->title, "A talk about sound");
  EXPECT_EQ(info->duration_ms, 6000u);
  // The generic extractor is the one yt-dlp uses for pages of sites it has no special support for,
  // such as this local one.
  EXPECT_EQ(info->source, "Generic");
  // The link kept is the page's, not that of the video inside it, and the download below starts
  // from it again.
  EXPECT_EQ(info->url, page);

  const auto folder = root_ / "sources" / "project";
  std::vector<DownloadProgress> seen;
  auto end = run_download(setup_, info->url, folder, [&](const DownloadProgress& line) { seen.push_back(line); });
  ASSERT_TRUE(end.ok()) << end.error();
  // Two separate checks: ok() is about the run having taken place, succeeded() about how the
  // downloader ended. A stopped download passes the first and fails the second.
  ASSERT_TRUE(end->succeeded()) << end->error_output;
  ASSERT_FALSE(seen.empty());
  const auto size = fs::file_size(root_ / "talk.mp4");
  // The last report must show the finished file, with both numbers equal to its full size, and not
  // stop at some earlier step.
  EXPECT_EQ(seen.back().downloaded, size);
  EXPECT_EQ(seen.back().total, size);
  const auto source = find_downloaded_source(folder);
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(fs::file_size(*source), size);
}

TEST_F(RealDownloader, AStoppedDownloadResumesWhereItStopped) {
  const auto folder = root_ / "sources" / "project";
  const auto page = server_->url("/watch.html");
  // At 256 KiB a second the 3 MB take about 12 seconds and the first 512 KiB about 2, so the stop
  // comes well before the end.
  rate_ = 256 * 1024;
  HeldProcess held;
  std::atomic<bool> stopped{false};
  auto end = run_download(
      setup_, page, folder,
      [&](const DownloadProgress& line) {
        // exchange() returns the old value, so only the first line at or past 512 KiB stops the
        // process. Lines that still arrive after it change nothing.
        if (line.downloaded >= 512 * 1024 && !stopped.exchange(true)) held.stop();
      },
      &held);
  ASSERT_TRUE(end.ok()) << end.error();
  EXPECT_FALSE(end->succeeded());
  // Shows that the run ended through the stop. A download failing by itself before 512 KiB would
  // satisfy the check above as well.
  EXPECT_TRUE(stopped);
  EXPECT_EQ(find_downloaded_source(folder), std::nullopt);  // only the unfinished part is there

  rate_ = 0;
  // The same folder is passed again, since the unfinished part left there is what the second run
  // continues from.
  end = run_download(setup_, page, folder);
  ASSERT_TRUE(end.ok()) << end.error();
  ASSERT_TRUE(end->succeeded()) << end->error_output;
  const auto starts = range_starts();
  ASSERT_FALSE(starts.empty());
  // The list covers both runs in arrival order, so the last entry is the latest range asked for. A
  // part of 600000 bytes would give "bytes=600000-", whereas a fresh start would ask from 0 or
  // without a range.
  EXPECT_GE(starts.back(), 512u * 1024);  // the second run asked only for the rest
  const auto source = find_downloaded_source(folder);
  ASSERT_TRUE(source.has_value());
  // Compares content and not just size, because a part joined at the wrong offset could still have
  // the right length.
  EXPECT_EQ(testing::read_text(*source), testing::read_text(root_ / "talk.mp4"));
}

TEST_F(RealDownloader, AMissingPageIsTheDownloadersOwnSentence) {
  // No gone.html is written in the served folder, so serve_file answers 404. Only that number is
  // looked for in the message, which leaves the downloader free to word the rest.
  auto info = fetch_link_with_retry(setup_, server_->url("/gone.html"));
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error().kind, DownloadError::Kind::Failed);
  EXPECT_NE(info.error().display().find("404"), std::string::npos) << info.error().display();
}

}  // namespace
}  // namespace quesk::download
