// The packaged downloader against a page and a generated video served on
// 127.0.0.1: a page naming its video and length, as video sites do.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "download/runs.h"
#include "engine_support.h"
#include "file_server.h"
#include "temp_folder.h"

namespace quesk::download {
namespace {

namespace fs = std::filesystem;

// Keeps the running downloader so that the test can stop it.
class HeldProcess final : public engine::StopRegistration {
 public:
  void keep(const std::shared_ptr<core::ChildProcess>& process) override { process_ = process; }
  void release() override { process_.reset(); }
  void stop() {
    if (auto process = process_) process->stop();
  }

 private:
  std::shared_ptr<core::ChildProcess> process_;
};

class RealDownloader : public testing::TempFolderTest {
 protected:
  static void SetUpTestSuite() {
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
    fs::copy_file(served_ / "talk.mp4", root_ / "talk.mp4");
    server_ = std::make_unique<testing::FileServer>(root_);
    testing::write_text(root_ / "watch.html", R"(<!doctype html><html><head><title>A talk</title>
<script type="application/ld+json">{"@context":"https://schema.org","@type":"VideoObject",
"name":"A talk about sound","description":"Six seconds","contentUrl":")" +
                                                  server_->address("talk.mp4") +
                                                  R"(","duration":"PT6S","uploadDate":"2024-01-01"}</script>
</head><body></body></html>)");
    setup_.tool = shipped_tool_paths("yt-dlp", root_ / "local");
    setup_.deno = "deno";
    setup_.ffmpeg = "/usr/bin/ffmpeg";
    setup_.settings_file = root_ / "downloads.json";
    setup_.cookies_copy = root_ / "cookies.txt";
  }

  void TearDown() override {
    server_.reset();
    TempFolderTest::TearDown();
  }

  static fs::path served_;
  std::unique_ptr<testing::FileServer> server_;
  DownloaderSetup setup_;
};

fs::path RealDownloader::served_;

TEST_F(RealDownloader, APageIsInspectedAndItsVideoDownloadedWithProgress) {
  const auto page = server_->address("watch.html");
  auto info = fetch_link_with_retry(setup_, page);
  ASSERT_TRUE(info.ok()) << info.error().display();
  EXPECT_EQ(info->title, "A talk about sound");
  EXPECT_EQ(info->duration_ms, 6000u);
  EXPECT_EQ(info->source, "Generic");
  EXPECT_EQ(info->url, page);

  const auto folder = root_ / "sources" / "project";
  std::vector<DownloadProgress> seen;
  auto end = run_download(setup_, info->url, folder, [&](const DownloadProgress& line) { seen.push_back(line); });
  ASSERT_TRUE(end.ok()) << end.error();
  ASSERT_TRUE(end->succeeded()) << end->error_output;
  ASSERT_FALSE(seen.empty());
  const auto size = fs::file_size(root_ / "talk.mp4");
  EXPECT_EQ(seen.back().downloaded, size);
  EXPECT_EQ(seen.back().total, size);
  const auto source = find_downloaded_source(folder);
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(fs::file_size(*source), size);
}

TEST_F(RealDownloader, AStoppedDownloadResumesWhereItStopped) {
  const auto folder = root_ / "sources" / "project";
  const auto page = server_->address("watch.html");
  server_->limit_rate(256 * 1024);
  HeldProcess held;
  std::atomic<bool> stopped{false};
  auto end = run_download(
      setup_, page, folder,
      [&](const DownloadProgress& line) {
        if (line.downloaded >= 512 * 1024 && !stopped.exchange(true)) held.stop();
      },
      &held);
  ASSERT_TRUE(end.ok()) << end.error();
  EXPECT_FALSE(end->succeeded());
  EXPECT_TRUE(stopped);
  EXPECT_EQ(find_downloaded_source(folder), std::nullopt);  // only the unfinished part is there

  server_->limit_rate(0);
  end = run_download(setup_, page, folder);
  ASSERT_TRUE(end.ok()) << end.error();
  ASSERT_TRUE(end->succeeded()) << end->error_output;
  const auto starts = server_->range_starts();
  ASSERT_FALSE(starts.empty());
  EXPECT_GE(starts.back(), 512u * 1024);  // the second run asked only for the rest
  const auto source = find_downloaded_source(folder);
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(testing::read_text(*source), testing::read_text(root_ / "talk.mp4"));
}

TEST_F(RealDownloader, AMissingPageIsTheDownloadersOwnSentence) {
  auto info = fetch_link_with_retry(setup_, server_->address("gone.html"));
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error().kind, DownloadError::Kind::Failed);
  EXPECT_NE(info.error().display().find("404"), std::string::npos) << info.error().display();
}

}  // namespace
}  // namespace quesk::download
