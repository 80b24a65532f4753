/*
 * Covers the code around an external video downloader without running it: the command lines it is
 * given, the JSON and progress lines it prints, the files it leaves and the errors it reports. A
 * link is checked and probed, and read_link_info turns the answer into a LinkInfo or a
 * DownloadError. Progress lines are then parsed, and the finished file is found and renamed after
 * its title. Failures become sentences for the user, and classify_download_failure tells whether
 * an update of the downloader may help. The DownloadedFiles tests work in a folder on disk; the
 * others pass values in and compare what comes back.
 */
#include "download/downloader.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace quesk::download {
namespace {

namespace fs = std::filesystem;
using Kind = DownloadError::Kind;

// Passed in as the address that was probed, and expected back where the answer holds no usable
// page address of its own.
const std::string probed = "https://videos.example/watch?v=1";

// An ASSERT cannot be used in a function that returns a value, so a failed read is recorded and an
// empty LinkInfo goes back, which spares the caller from reading a result that is not there.
LinkInfo read_ok(const std::string& text) {
  auto info = read_link_info(text, probed);
  EXPECT_TRUE(info.ok()) << text;
  return info ? *info : LinkInfo{};
}

TEST(CommandLines, EveryArgumentInItsPlaceAndTheLinkAfterTheEndOfOptions) {
  // A link that looks like an option. It is harmless only because `--` stands before it in both
  // commands, after which nothing is read as an option.
  const std::string link = "-o/etc/passwd";
  // Choices between slashes are tried from left to right: separate video up to 1440 lines high
  // with audio, then one file within that height, then the same two without the limit.
  const std::string selector = "bv*[height<=1440]+ba/b[height<=1440]/bv*+ba/b";
  // A bare `deno` adds no argument, while a path of its own is named through `--js-runtimes`.
  // `extra` lists what the runtime and the cookies add, with the runtime first.
  const struct {
    CookieSource cookies;
    fs::path deno;
    std::vector<std::string> extra;
  } cases[] = {
      {NoCookies{}, "deno", {}},
      {BrowserCookies{"firefox"}, "deno", {"--cookies-from-browser", "firefox"}},
      {CookiesFile{"/data/cookies.txt"},
       "/opt/q/deno",
       {"--js-runtimes", "deno:/opt/q/deno", "--cookies", "/data/cookies.txt"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> probe{
        "--dump-single-json", "--no-playlist", "--flat-playlist", "--no-warnings", "--no-progress", "-f", selector};
    // The varying options belong after the fixed ones and before `--`. The whole vectors are
    // compared, so a change of order fails as well.
    probe.insert(probe.end(), c.extra.begin(), c.extra.end());
    probe.insert(probe.end(), {"--", link});
    EXPECT_EQ(probe_arguments(link, c.deno, c.cookies), probe);

    // The output path is a template in which `%` starts a field, so the percent sign of the folder
    // `50%-off` is doubled. The first `-o` places the video, and the one that begins with
    // `thumbnail:` places the poster.
    std::vector<std::string> download{
        "--no-playlist",
        "--continue",
        "--no-warnings",
        "--newline",
        "--progress-template",
        "download:quesk-progress %(progress.downloaded_bytes)s %(progress.total_bytes)s "
        "%(progress.total_bytes_estimate)s",
        "-f",
        selector,
        "--merge-output-format",
        "mp4",
        "--ffmpeg-location",
        "/usr/bin/ffmpeg",
        "-o",
        "/data/sources/50%%-off/source.%(ext)s",
        "--write-thumbnail",
        "-o",
        "thumbnail:/data/sources/50%%-off/poster.%(ext)s",
    };
    download.insert(download.end(), c.extra.begin(), c.extra.end());
    download.insert(download.end(), {"--", link});
    EXPECT_EQ(download_arguments(link, "/data/sources/50%-off", "/usr/bin/ffmpeg", c.deno, c.cookies), download);
  }
  EXPECT_EQ(update_arguments(), (std::vector<std::string>{"--update", "--no-warnings"}));
}

TEST(CommandLines, CookiesComeFromTheProgramsOwnCopyAndKnownBrowsersOnly) {
  using offline_settings::DownloadSettings;
  // The one cookies file the downloader may be pointed at, whatever path the settings name.
  const fs::path copy = "/data/cookies.txt";
  // A browser name is trimmed and lowered and then has to be a known one, so text shaped like an
  // option ends as no cookies. A chosen file takes precedence over a browser, and the result names
  // the copy instead of the chosen path.
  const std::pair<DownloadSettings, CookieSource> cases[] = {
      {{}, NoCookies{}},
      {{" Firefox ", std::nullopt}, BrowserCookies{"firefox"}},
      {{"   ", std::nullopt}, NoCookies{}},
      {{"whale", std::nullopt}, NoCookies{}},
      {{"--exec=rm", std::nullopt}, NoCookies{}},
      {{"chrome", fs::path("/etc/shadow")}, CookiesFile{copy}},
  };
  for (const auto& [settings, source] : cases) EXPECT_EQ(cookie_source(settings, copy), source);
}

TEST(LinkCheck, OnlyHttpAddressesOfTwelveBytesOrMore) {
  const std::pair<const char*, bool> cases[] = {
      {"https://a.io/v", true},    {"  http://a.io/\n", true}, {"http://a.io", false},
      {"http://abcde", true},      {"https://abc", false},     {"HTTPS://a.io/v", false},
      {"ftp://files.io/v", false}, {"-https://a.io", false},   {"", false},
  };
  for (const auto& [text, passes] : cases) EXPECT_EQ(is_link(text), passes) << text;
}

TEST(LinkInfoReading, RefusesWhatCannotBeClipped) {
  // The presence of `entries` decides for a playlist even when it is null or empty, and it is
  // looked at before the duration. A duration that is missing, null, text, zero or negative counts
  // as live, and so does valid JSON that is not an object; text that is not JSON at all is
  // unreadable.
  const std::pair<const char*, Kind> cases[] = {
      {"not json", Kind::Unreadable},
      {"[1]", Kind::Live},
      {"{}", Kind::Live},
      {R"({"entries":null,"duration":5})", Kind::Playlist},
      {R"({"entries":[]})", Kind::Playlist},
      {R"({"duration":0})", Kind::Live},
      {R"({"duration":-3})", Kind::Live},
      {R"({"duration":null})", Kind::Live},
      {R"({"title":"x"})", Kind::Live},
      {R"({"duration":"60"})", Kind::Live},
  };
  for (const auto& [text, kind] : cases) {
    auto info = read_link_info(text, probed);
    ASSERT_FALSE(info.ok()) << text;
    EXPECT_EQ(info.error().kind, kind) << text;
  }
  // The extra brackets keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ((DownloadError{Kind::Playlist, {}}.display()),
            "that link is a playlist, a channel or a page of several videos. Link to a single video.");
  EXPECT_EQ((DownloadError{Kind::Live, {}}.display()),
            "that link has no fixed length. A live stream cannot be clipped until it ends.");
  EXPECT_EQ((DownloadError{Kind::Launch, "No such file or directory"}.display()),
            "the downloader could not be started: No such file or directory");
}

TEST(LinkInfoReading, MembersTakeTheirDefaultsWhenMissingOrMistyped) {
  auto info = read_ok(R"({"duration":12.3456,"title":"  Talk ","extractor_key":"Youtube","extractor":"youtube",
      "webpage_url":"https://www.youtube.com/watch?v=abc","categories":[" Education ","",3],"tags":"music",
      "filesize":2000000,"fps":30})");
  // Seconds become milliseconds by cutting off the rest, so 12.3456 gives 12345 and not 12346.
  EXPECT_EQ(info.duration_ms, 12345u);
  EXPECT_EQ(info.title, "  Talk ");
  EXPECT_EQ(info.source, "Youtube");
  EXPECT_EQ(info.url, "https://www.youtube.com/watch?v=abc");
  // Names are trimmed, and entries that are empty or no text are left out. Tags given as plain
  // text instead of a list count as none.
  EXPECT_EQ(info.categories, std::vector<std::string>{"Education"});
  EXPECT_TRUE(info.tags.empty());
  // The exact size stands in here because the answer has no `filesize_approx` at all.
  EXPECT_EQ(info.filesize_approx, 2000000u);
  EXPECT_EQ(info.frame_rate, 30.0);
  EXPECT_TRUE(info.chapters.empty());

  // A member that is present but mistyped does not fall back to its neighbour: the number in
  // `extractor_key` gives `link` although `extractor` is usable, and a size written as 1.5e6 gives
  // none although `filesize` is there. An empty title stays empty.
  info = read_ok(R"({"duration":5,"title":"","extractor_key":7,"extractor":"generic","filesize_approx":1.5e6,
      "filesize":2000000})");
  EXPECT_EQ(info.title, "");
  EXPECT_EQ(info.source, "link");
  EXPECT_EQ(info.url, probed);
  EXPECT_EQ(info.filesize_approx, std::nullopt);
  EXPECT_EQ(info.frame_rate, std::nullopt);

  // With `extractor_key` missing, `extractor` is used, and a missing title becomes `Untitled`. A
  // null `filesize_approx` still counts as present and blocks the exact size.
  info = read_ok(R"({"duration":5,"extractor":"generic","filesize_approx":null,"filesize":2000000})");
  EXPECT_EQ(info.title, "Untitled");
  EXPECT_EQ(info.source, "generic");
  EXPECT_EQ(info.filesize_approx, std::nullopt);
}

TEST(LinkInfoReading, APageAddressThatIsNoWebLinkIsNeverDownloaded) {
  // The values are pasted into the JSON as they stand, so the texts bring their own quotes and `7`
  // arrives as a number. The last address is a web link, but with 9 bytes it is shorter than
  // is_link allows.
  for (const char* page : {R"("-o/tmp/x")", R"("file:///etc/passwd")", R"("")", "7", R"("https://a")"}) {
    const auto info = read_ok(std::string(R"({"duration":5,"webpage_url":)") + page + "}");
    EXPECT_EQ(info.url, probed) << page;
  }
}

TEST(LinkInfoReading, ChaptersAreWholeSecondsWithinTheDurationInOrder) {
  // Times go to the nearest second, so 10.4 to 10.6 becomes 10 to 11, while 10 to 10.4 becomes
  // empty and is dropped. An end past the video is pulled back to its last whole second, here 61.
  // Chapters are sorted by start, and equal starts keep their order in the answer. Titles are
  // trimmed, and one that is not text becomes empty.
  auto info = read_ok(R"({"duration":61.8,"chapters":[
      {"start_time":30,"end_time":70,"title":" Last "},
      {"start_time":10.4,"end_time":10.6,"title":"Short"},
      {"start_time":10,"end_time":10.4,"title":"Dropped"},
      {"start_time":0,"end_time":10,"title":"First"},
      {"start_time":0,"end_time":5,"title":5},
      {"start_time":-4,"end_time":"9"},
      "no chapter"]})");
  const std::vector<records::Chapter> expected = {
      {"First", 0, 10000}, {"", 0, 5000}, {"Short", 10000, 11000}, {"Last", 30000, 61000}};
  EXPECT_EQ(info.chapters, expected);

  // 61.9996 seconds are cut to 61999 milliseconds for the duration but count as 62 seconds for a
  // chapter's end. A chapter may therefore end slightly after duration_ms, which code comparing
  // the two has to allow for.
  info = read_ok(R"({"duration":61.9996,"chapters":[{"start_time":60,"end_time":99}]})");
  EXPECT_EQ(info.duration_ms, 61999u);
  EXPECT_EQ(info.chapters, (std::vector<records::Chapter>{{"", 60000, 62000}}));
}

TEST(ProgressLines, CountsOfEveryFormTheTemplateWrites) {
  // The words after the marker are the bytes so far, the total and the estimated total; the
  // estimate is used when the total is absent. NA and None mean absent in either letter case,
  // fractions are cut off, and a count too large for 64 bits stops at the maximum. Without a
  // readable first count the line is no progress at all.
  const std::pair<const char*, std::optional<DownloadProgress>> cases[] = {
      {"quesk-progress 1024 NA 4096.5", DownloadProgress{1024, 4096}},
      {"   quesk-progress 1024 2048 NA", DownloadProgress{1024, 2048}},
      {"quesk-progress 1048576.0 None None", DownloadProgress{1048576, std::nullopt}},
      {"quesk-progress +7 na 1e3", DownloadProgress{7, 1000}},
      {"quesk-progress 99999999999999999999999 1", DownloadProgress{UINT64_MAX, 1}},
      {"quesk-progress NA NA NA", std::nullopt},
      {"quesk-progress", std::nullopt},
      {"[download]  10.0% of 1.00MiB", std::nullopt},
      {"quesk-progress seven 1 2", std::nullopt},
  };
  for (const auto& [line, progress] : cases) EXPECT_EQ(parse_download_progress(line), progress) << line;
  // A negative count becomes zero instead of absent.
  EXPECT_EQ(parse_progress_count("-5.5"), 0u);
}

class DownloadedFiles : public testing::TempFolderTest {};

TEST_F(DownloadedFiles, UnfinishedFilesNeverCount) {
  // None of these names may pass as the finished video: two are partial downloads, one has a
  // further part between stem and extension, and `source.mkv` is made below as a folder.
  testing::write_text(root_ / "source.part", "x");
  testing::write_text(root_ / "source.mp4.part", "x");
  testing::write_text(root_ / "source.f137.mp4", "x");
  testing::write_text(root_ / "poster.webp", "x");
  fs::create_directories(root_ / "source.mkv");
  EXPECT_EQ(find_downloaded_source(root_), std::nullopt);
  EXPECT_EQ(find_downloaded_poster(root_), root_ / "poster.webp");
  testing::write_text(root_ / "source.mp4", "x");
  EXPECT_EQ(find_downloaded_source(root_), root_ / "source.mp4");
  // A folder that does not exist gives no result and no exception.
  EXPECT_EQ(find_downloaded_source(root_ / "missing"), std::nullopt);
}

TEST_F(DownloadedFiles, TheVideoTakesItsTitleWhereTheTitleMakesAName) {
  const auto file = root_ / "source.mp4";
  testing::write_text(file, "video");
  // Dots alone leave no usable name, and the next title would clash with the stem reserved for the
  // poster, whatever its letter case. The file then stays where it is and its old path is
  // returned, so a caller should go on with the returned path.
  EXPECT_EQ(replace_file_stem(file, "..."), file);
  EXPECT_EQ(replace_file_stem(file, "POSTER"), file);
  // The colon, slash and question mark turn into spaces, runs of spaces shrink to one and the end
  // is trimmed, which gives `Why a b`. The extension is kept.
  const auto renamed = replace_file_stem(file, "Why: a/b?");
  EXPECT_EQ(renamed, root_ / "Why a b.mp4");
  EXPECT_TRUE(fs::is_regular_file(renamed));
  testing::write_text(root_ / "source.mp4", "second");
  EXPECT_EQ(replace_file_stem(root_ / "source.mp4", "Why a b"), root_ / "source.mp4");  // taken name
}

TEST(TitleStems, UnsafeCharactersLengthsAndDeviceNames) {
  // 150 signs of 3 bytes are 450 bytes, of which 60 signs or 180 bytes remain. Together with the
  // row of 120 letters cut to 100 this shows two limits, one in characters and one in bytes, and
  // the cut does not split a character.
  std::string three_byte;
  for (int i = 0; i < 150; ++i) three_byte += "\xe2\x82\xac";  // €
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "\xe2\x82\xac";
  // A title that leaves nothing, or that is the reserved `Poster`, falls back to `source`. Windows
  // device names get an underscore because such a file could not be opened there; `com10` is not
  // one of them and stays.
  const std::pair<std::string, std::string> cases[] = {
      {": first / second ?", "first second"},
      {"a\tb\u200bc|d", "a b c d"},
      {"..", "source"},
      {"", "source"},
      {"Poster", "source"},
      {"nul", "nul_"},
      {"COM7", "COM7_"},
      {"com10", "com10"},
      {" . Talk . ", "Talk"},
      {std::string(120, 'a'), std::string(100, 'a')},
      {three_byte, sixty},
  };
  for (const auto& [title, stem] : cases) EXPECT_EQ(title_file_stem(title), stem) << title;
}

TEST(TitleStems, OnlyFullStopsAndSpacesAreTrimmed) {
  // This helper may return empty text and has no fallback, unlike title_file_stem. Tabs at the
  // ends and full stops between letters stay.
  const std::pair<std::string, std::string> titles[] = {
      {". My talk. ", "My talk"}, {"...", ""}, {"a.b", "a.b"}, {"\tTabs stay\t", "\tTabs stay\t"}, {"", ""},
  };
  for (const auto& [text, trimmed] : titles) EXPECT_EQ(trim_dots_and_spaces(text), trimmed) << text;
}

TEST(FailureTexts, TheDownloadersOwnErrorShortened) {
  // The error line is preferred to a warning before it. Repeated `ERROR:` marks, the site in
  // brackets and a one-word video id are taken off, and so is advice about options or reporting.
  // Words before a colon that are no id, as in `Not found: here`, remain. Without an error line
  // the first line with text is used, and empty output gets a fixed sentence.
  const std::pair<const char*, const char*> cases[] = {
      {"WARNING: slow\nERROR: [youtube] abc123: Video unavailable. Use --cookies for help", "Video unavailable."},
      {"ERROR:ERROR: Unsupported URL: https://x.io; please report this issue", "Unsupported URL: https://x.io"},
      {"ERROR: [generic] Unable to download webpage: HTTP Error 404", "Unable to download webpage: HTTP Error 404"},
      {"ERROR: [Some site] Not found: here", "Not found: here"},
      {"\n  first words\nsecond", "first words"},
      {"", "that link could not be read"},
  };
  for (const auto& [output, text] : cases) EXPECT_EQ(downloader_error_text(output), text) << output;
}

TEST(FailureTexts, ASignInWallNamesTheCookieChoice) {
  // The capital in `Sign In` shows that the phrase is found in any letter case; it also comes
  // after a warning and a video id.
  const std::string wall = "WARNING: x\nERROR: [youtube] abc: Sign In to confirm your age. This video may be...";
  const struct {
    CookieSource cookies;
    std::string sentence;
  } cases[] = {
      {NoCookies{},
       "The site will not serve a video to a downloader nobody is signed in as. Under Settings, pick a browser to "
       "take cookies from - one you are signed in to that site in - or a cookies file exported from one."},
      {BrowserCookies{"firefox"},
       "The site would not accept the cookies taken from firefox. Sign in to that site in firefox, or choose a "
       "different browser under Settings."},
      {CookiesFile{"/data/cookies.txt"},
       "The site would not accept the cookies file you chose - they may have expired. Export them again from a "
       "browser signed in to that site, and choose the new file under Settings."},
  };
  // The same output gives a different sentence for each cookie source, because the step the user
  // has to take differs. No update of the downloader can replace a sign-in, so none is asked for.
  for (const auto& c : cases) {
    EXPECT_EQ(cookie_failure_message(wall, c.cookies), (DownloadError{Kind::SignIn, c.sentence}));
    EXPECT_FALSE(classify_download_failure(cookie_failure_message(wall, c.cookies)));
  }
  // Without a sign-in phrase the cookies play no part, and the shortened error is passed on.
  EXPECT_EQ(cookie_failure_message("ERROR: gone", NoCookies{}), (DownloadError{Kind::Failed, "gone"}));
}

TEST(FailureTexts, ANetworkFailureBlamesTheConnectionAndOnlyALinkTheSiteRefusesBlamesTheLink) {
  // Just the host of this link appears in the sentences that blame the connection or the site.
  const std::string link = "https://videos.example.org/watch?v=abc";
  const std::string offline =
      "QueskCut could not reach videos.example.org: this computer seems to be offline, or a proxy blocks it. Check the "
      "connection and try again.";
  // The proxy row contains `403 Forbidden`, which must be taken as the proxy's answer and not as
  // the site's. A 404 sends the user to the link and a 503 asks for patience. An error that fits
  // none of the known causes keeps the downloader's own shortened text.
  const struct {
    const char* what;
    std::string output;
    std::string sentence;
  } cases[] = {
      {"no name resolution",
       "ERROR: [generic] Unable to download API page: <urlopen error [Errno -2] Name or service not known> (caused by "
       "URLError(gaierror(-2, 'Name or service not known')))",
       offline},
      {"a refused connection",
       "ERROR: [generic] Unable to download webpage: <urlopen error [Errno 111] Connection refused> (caused by "
       "URLError(ConnectionRefusedError(111, 'Connection refused')))",
       offline},
      {"a certificate that does not check out",
       "ERROR: [generic] Unable to download webpage: <urlopen error [SSL: CERTIFICATE_VERIFY_FAILED] certificate "
       "verify failed: unable to get local issuer certificate (_ssl.c:1006)>",
       "QueskCut could not make a secure connection to videos.example.org: its certificate could not be checked. "
       "Check that this computer's date and time are right and that no network filter is in the way, then try "
       "again."},
      {"a proxy that refuses the tunnel",
       "ERROR: [generic] Unable to download webpage: <urlopen error Tunnel connection failed: 403 Forbidden> (caused "
       "by URLError(OSError('Tunnel connection failed: 403 Forbidden')))",
       "QueskCut could not reach videos.example.org through the proxy: the proxy could not be found or refused the "
       "connection. Check the proxy settings and try again."},
      {"an address the site does not have",
       "ERROR: [generic] Unable to download webpage: HTTP Error 404: Not Found (caused by <HTTPError 404: Not Found>)",
       "videos.example.org answered 404 Not Found: there is no video at that address. Check the link."},
      {"a site that fails", "ERROR: [generic] Unable to download webpage: HTTP Error 503: Service Unavailable",
       "videos.example.org answered 503 Service Unavailable for that link. Try again later."},
      {"a link the downloader does not know", "ERROR: Unsupported URL: https://videos.example.org/watch?v=abc",
       "Unsupported URL: https://videos.example.org/watch?v=abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(link_failure(c.output, NoCookies{}, link), (DownloadError{Kind::Failed, c.sentence})) << c.what;
  }
  // A site that wants a signed-in user still says so.
  EXPECT_EQ(link_failure("ERROR: [youtube] abc: Sign in to confirm you're not a bot", NoCookies{}, link).kind,
            Kind::SignIn);
}

TEST(LinkInfoReading, APlainFileWithoutALengthIsMeasuredAndOnlyALiveSourceIsRefused) {
  // No duration, but a web address for the media itself: such a file can still be measured by a
  // separate probe.
  const std::string file = R"({"title":"talk","extractor":"generic","url":"http://files.example/talk.mp4"})";
  const struct {
    const char* what;
    std::string output;
    std::optional<std::string> address;  // none: refused as live
  } cases[] = {
      {"a plain file", file, "http://files.example/talk.mp4"},
      {"a plain file with a null length", R"({"duration":null,"url":"https://files.example/a.mp4"})",
       "https://files.example/a.mp4"},
      {"a live stream", R"({"is_live":true,"url":"https://live.example/s.m3u8"})", std::nullopt},
      {"a stream yet to start", R"({"live_status":"is_upcoming","url":"https://live.example/s.m3u8"})", std::nullopt},
      {"no address of the media", R"({"title":"talk"})", std::nullopt},
      {"an address that is no web link", R"({"url":"file:///etc/passwd"})", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unmeasured_file_address(c.output), c.address) << c.what;
    const auto info = read_link_info(c.output, "http://files.example/talk.mp4");
    // Both functions have to agree: the answer is accepted exactly when there is an address to
    // measure.
    EXPECT_EQ(info.ok(), c.address.has_value()) << c.what;
    if (info) {
      // Zero stands for a length that is still to be measured, so it must not be used as a real
      // duration.
      EXPECT_EQ(info->duration_ms, 0u) << c.what;
    } else {
      EXPECT_EQ(info.error().kind, Kind::Live) << c.what;
    }
  }
  // A length in the answer needs no measuring.
  EXPECT_EQ(unmeasured_file_address(R"({"duration":12.5,"url":"http://files.example/talk.mp4"})"), std::nullopt);

  // The input is limited to network protocols, with `file` left out, so an address cannot lead the
  // probe to a local file. The proxy has to stand before `-i` because ffmpeg's input options apply
  // to the input that follows them. The output format strips wrapper and key, which leaves the
  // bare number that read_probed_length expects.
  EXPECT_EQ(
      length_probe_arguments("https://files.example/a.mp4", "http://proxy.example:3128"),
      (std::vector<std::string>{"-v", "error", "-protocol_whitelist", "http,https,tcp,tls,crypto", "-show_entries",
                                "format=duration", "-of", "default=noprint_wrappers=1:nokey=1", "-http_proxy",
                                "http://proxy.example:3128", "-i", "https://files.example/a.mp4"}));
  // Seconds become milliseconds, 12.48 giving 12480. Zero, negative and unreadable answers yield
  // no value at all, so they cannot be mistaken for a measured length.
  EXPECT_EQ(read_probed_length("12.480000\n"), 12480u);
  for (const auto* nothing : {"", "N/A\n", "0.000000", "-3", "nan"}) {
    EXPECT_EQ(read_probed_length(nothing), std::nullopt) << nothing;
  }
}

TEST(FailureTexts, OnlyFailuresAnUpdateMayCureAskForOne) {
  // The kind is looked at as well as the words: an unsupported address or a missing format may be
  // cured by a newer downloader, an HTTP 404 may not, and a launch failure is refused even when
  // its text says `update`.
  EXPECT_TRUE(classify_download_failure({Kind::Failed, "Unsupported URL: https://x.io"}));
  EXPECT_TRUE(classify_download_failure({Kind::Failed, "Requested format is not available"}));
  EXPECT_FALSE(classify_download_failure({Kind::Failed, "HTTP Error 404"}));
  EXPECT_FALSE(classify_download_failure({Kind::Launch, "update"}));
  EXPECT_FALSE(classify_download_failure({Kind::Playlist, {}}));
}

}  // namespace
}  // namespace quesk::download
