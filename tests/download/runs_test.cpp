// Probes and downloads through a stand-in downloader that answers as sites do.

#include "download/runs.h"

#include <gtest/gtest.h>

#include "core/files.h"
#include "engine_support.h"
#include "fake_downloader.h"
#include "temp_folder.h"

namespace quesk::download {
namespace {

namespace fs = std::filesystem;
using Kind = DownloadError::Kind;

class DownloaderRuns : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    testing::write_text(root_ / "video.mp4", "not really a video");
    fake_ = testing::FakeDownloader::install(root_ / "bin", root_ / "video.mp4");
    setup_.tool = shipped_tool_paths(fake_.program, root_ / "local");
    setup_.deno = "deno";
    setup_.ffmpeg = "/usr/bin/ffmpeg";
    setup_.settings_file = root_ / "downloads.json";
    setup_.cookies_copy = root_ / "cookies.txt";
  }

  // May be called between fetches: the next fetch goes by the new content, which the sign-in cases
  // depend on.
  void choose_cookies(const std::string& settings) { testing::write_text(setup_.settings_file, settings); }

  testing::FakeDownloader fake_;
  DownloaderSetup setup_;
};

TEST_F(DownloaderRuns, ASingleVideoIsDescribed) {
  auto info = fetch_link_with_retry(setup_, "https://videos.example/watch?v=1");
  ASSERT_TRUE(info.ok()) << info.error().display();
  EXPECT_EQ(info->title, "A talk: part 1/2");
  // The length is in milliseconds, so 61800 is 61.8 seconds. It need not agree with the end of the
  // last chapter, which is 61000 here.
  EXPECT_EQ(info->duration_ms, 61800u);
  EXPECT_EQ(info->source, "Youtube");
  EXPECT_EQ(info->url, "https://videos.example/watch?v=1");
  EXPECT_EQ(info->tags, std::vector<std::string>{"lecture"});
  EXPECT_EQ(info->filesize_approx, 4096u);
  EXPECT_EQ(info->chapters, (std::vector<records::Chapter>{{"Start", 0, 30000}, {"End", 30000, 61000}}));
  // A link that is read at the first attempt costs one call, with no update and no version check.
  ASSERT_EQ(fake_.calls().size(), 1u);
}

TEST_F(DownloaderRuns, LinksThatCannotBeClippedAnswerTheirSentences) {
  const std::pair<const char*, std::string> cases[] = {
      {"https://videos.example/playlist?list=1",
       "that link is a playlist, a channel or a page of several videos. Link to a single video."},
      {"https://videos.example/live/1",
       "that link has no fixed length. A live stream cannot be clipped until it ends."},
      {"https://videos.example/broken", "that link could not be read"},
  };
  for (const auto& [link, sentence] : cases) {
    auto info = fetch_link_with_retry(setup_, link);
    ASSERT_FALSE(info.ok()) << link;
    EXPECT_EQ(info.error().display(), sentence);
  }
  EXPECT_EQ(fake_.calls().size(), 3u);  // none of these asks for an update
}

TEST_F(DownloaderRuns, ASignInWallAnswersForTheCookiesChosenNow) {
  // The copy is put in place by the test itself. The settings of the last case name another path,
  // yet the argument expected is this copy, so the chosen file's own path is not what the
  // downloader is given.
  testing::write_text(setup_.cookies_copy, "# Netscape HTTP Cookie File\n");
  const struct {
    std::string settings;
    std::vector<std::string> arguments;
    std::string starts;
  } cases[] = {
      {"", {}, "The site will not serve a video to a downloader nobody is signed in as."},
      {R"({"cookies_from_browser":"chrome","cookies_file":null})",
       {"--cookies-from-browser", "chrome"},
       "The site would not accept the cookies taken from chrome."},
      {R"({"cookies_from_browser":null,"cookies_file":"/etc/shadow"})",
       {"--cookies", setup_.cookies_copy.string()},
       "The site would not accept the cookies file you chose"},
  };
  // The cases share one fixture, and each replaces the settings of the one before, so a choice
  // remembered from an earlier fetch would fail here.
  for (const auto& c : cases) {
    choose_cookies(c.settings);
    auto info = fetch_link_with_retry(setup_, "https://videos.example/signin");
    ASSERT_FALSE(info.ok());
    EXPECT_EQ(info.error().kind, Kind::SignIn);
    EXPECT_TRUE(info.error().display().starts_with(c.starts)) << info.error().display();
    const auto call = fake_.calls().back();
    // A call ends with "--" and the link, and the cookie arguments stand just before these two.
    // For a pair such as "--cookies" and its path, the slice runs from the fourth to the third
    // element from the end.
    std::vector<std::string> cookie_part(call.end() - 2 - c.arguments.size(), call.end() - 2);
    EXPECT_EQ(cookie_part, c.arguments);
  }
}

TEST_F(DownloaderRuns, AnOptionShapedLinkOrPageNeverReachesTheDownloaderAsAnOption) {
  const std::string link = "--exec=touch /tmp/owned https://videos.example/v";
  ASSERT_TRUE(fetch_link_with_retry(setup_, link).ok());
  const auto call = fake_.calls().back();
  ASSERT_GE(call.size(), 2u);
  // By the usual command line convention "--" ends the options, so whatever follows is taken as a
  // plain argument even when it starts with dashes.
  EXPECT_EQ(call[call.size() - 2], "--");
  EXPECT_EQ(call.back(), link);
  // The bound leaves out the last two elements, "--" and the link. In a call of ten arguments,
  // indexes 0 to 7 are checked.
  for (std::size_t i = 0; i + 2 < call.size(); ++i) EXPECT_FALSE(call[i].starts_with("--exec")) << call[i];
}

TEST_F(DownloaderRuns, AnUnsupportedLinkUpdatesTheCopyOnceAndAsksAgain) {
  auto info = fetch_link_with_retry(setup_, "https://videos.example/unsupported");
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error().display(), "Unsupported URL: https://videos.example/unsupported");
  const auto calls = fake_.calls();
  // The four calls are the first probe, the update, the version check and the second probe. A
  // fifth would mean that the second refusal had started another update.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1], update_arguments());
  // The updated copy has to show that it starts. The last part of this test makes this very step
  // fail and sees the record disappear.
  EXPECT_EQ(calls[2], std::vector<std::string>{"--version"});
  // The copy now answers for the installed downloader it was made from.
  EXPECT_TRUE(read_shipped_record(setup_.tool));
  EXPECT_EQ(downloader_program(setup_.tool), setup_.tool.copy);
  // The record holds the size and modification time of the installed program, not of the copy. A
  // replaced installation therefore no longer matches, and the copy stops counting as current.
  const auto recorded = json::read_from_bytes<Shipped>(*core::read_file(setup_.tool.record));
  EXPECT_EQ(*recorded, *file_stamp(fake_.program));

  // A copy that no longer starts loses its record, and the installed one runs again.
  fake_.break_version();
  // The record from the first fetch is still there at this point, so its absence afterwards is the
  // work of this fetch.
  ASSERT_FALSE(fetch_link_with_retry(setup_, "https://videos.example/unsupported").ok());
  EXPECT_FALSE(fs::exists(setup_.tool.record));
  EXPECT_EQ(downloader_program(setup_.tool), fake_.program);
}

TEST_F(DownloaderRuns, TheCopyIsCurrentOnlyWhileItsRecordMatches) {
  // Making the copy does not write its record, so a fresh copy alone does not count as current.
  ASSERT_TRUE(refresh_shipped_copy(setup_.tool).ok());
  EXPECT_FALSE(read_shipped_record(setup_.tool));  // no record yet
  const auto stamp = *file_stamp(fake_.program);
  const std::string bytes = std::to_string(stamp.bytes), modified = std::to_string(stamp.modified_ms);
  // Key order, extra keys, surrounding blanks and the plain array form, bytes first, are all
  // accepted. A size given as text, a different time or missing fields make the record worthless,
  // and it then reads as no match instead of an error.
  const std::pair<std::string, bool> records[] = {
      {R"({"bytes":)" + bytes + R"(,"modified_ms":)" + modified + "}", true},
      {R"( {"modified_ms":)" + modified + R"(,"extra":1,"bytes":)" + bytes + "} \n", true},
      {"[" + bytes + "," + modified + "]", true},
      {R"({"bytes":")" + bytes + R"(","modified_ms":)" + modified + "}", false},
      {R"({"bytes":)" + bytes + R"(,"modified_ms":1})", false},
      {"{}", false},
  };
  for (const auto& [text, current] : records) {
    testing::write_text(setup_.tool.record, text);
    EXPECT_EQ(read_shipped_record(setup_.tool), current) << text;
  }
  // The matching record is put back first, so that the missing copy is the only reason left for
  // the answer to be false.
  testing::write_text(setup_.tool.record, records[0].first);
  fs::remove(setup_.tool.copy);
  EXPECT_FALSE(read_shipped_record(setup_.tool));
  EXPECT_EQ(downloader_program(setup_.tool), fake_.program);

  // A folder where the copy belongs: the copy never comes, and no temporary file stays.
  fs::create_directories(setup_.tool.copy);
  // A file cannot take the place of a directory, so the refresh has to fail at this path and clean
  // up after itself.
  EXPECT_FALSE(refresh_shipped_copy(setup_.tool).ok());
  for (const auto& entry : fs::directory_iterator(setup_.tool.copy.parent_path()))
    EXPECT_FALSE(entry.path().string().ends_with(".partial")) << entry.path();
}

TEST_F(DownloaderRuns, ADownloaderThatCannotStartSaysSo) {
  // No copy has been made in this test, so the installed path is the one that gets started, and
  // nothing exists there.
  setup_.tool.installed = root_ / "missing" / "yt-dlp";
  auto info = fetch_link_with_retry(setup_, "https://videos.example/v");
  ASSERT_FALSE(info.ok());
  EXPECT_EQ(info.error().kind, Kind::Launch);
  EXPECT_TRUE(info.error().display().starts_with("the downloader could not be started: ")) << info.error().display();
}

TEST_F(DownloaderRuns, ADownloadHandsOverItsProgressAndLeavesItsFiles) {
  // The percent sign matters because yt-dlp reads it as the start of a field in output templates.
  // The folder name has to come through literally. The folder does not exist before the run.
  const auto folder = root_ / "sources" / "50% off";
  std::vector<DownloadProgress> seen;
  auto end = run_download(setup_, "https://videos.example/twofiles", folder,
                          [&](const DownloadProgress& progress) { seen.push_back(progress); });
  ASSERT_TRUE(end.ok()) << end.error();
  EXPECT_TRUE(end->succeeded());
  // Two files of 1000 and 3000 bytes come one after the other. The count falls back to 0 when the
  // second begins, so a receiver must not expect it only to grow.
  const std::vector<DownloadProgress> expected = {{500, 1000}, {1000, 1000}, {0, 3000}, {1500, 3000}, {3000, 3000}};
  EXPECT_EQ(seen, expected);
  ASSERT_FALSE(end->lines.empty());
  EXPECT_EQ(end->lines.lines().front(), "[generic] Extracting URL: https://videos.example/twofiles");
  // The video and the poster are found by looking in the folder after the run, under the base
  // names "source" and "poster".
  EXPECT_EQ(find_downloaded_source(folder), folder / "source.mp4");
  EXPECT_EQ(find_downloaded_poster(folder), folder / "poster.jpg");
}

}  // namespace
}  // namespace quesk::download
