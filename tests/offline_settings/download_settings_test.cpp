/*
 * Runs the download settings commands on real files in a temporary folder: choosing a browser,
 * importing a cookies file, and reading the stored choice back. Each of the two commands clears
 * what the other one set. The tests also pin the order of steps: an import keeps its copy before
 * it stores the setting, while a browser choice is stored before the old copy is removed. Refusals
 * are checked by their text and then by reading the stored state again.
 */
#include <sys/stat.h>

#include <string>

#include "fixture.h"
#include "offline_settings/offline_settings.h"

namespace quesk::offline_settings {
namespace {

class CookieSettings : public TempFolderTest {
 protected:
  void SetUp() override {
    // The base call sets app_, from which the paths are derived, so it has to come first.
    TempFolderTest::SetUp();
    paths_ = download_settings_paths(app_);
  }

  // Imports a chosen file holding `bytes`.
  Result<DownloadSettings> import(std::string_view bytes) {
    write(app_ / "chosen" / "export.txt", bytes);
    // The path handed over is absolute, since a relative one is answered with "Invalid argument"
    // before any content is looked at.
    return set_cookies_file(paths_, (app_ / "chosen" / "export.txt").string());
  }

  DownloadPaths paths_;
};

const std::string header = "# Netscape HTTP Cookie File\n";
// A cookie line has exactly seven tab-separated fields; the refusal test below shows that six or
// eight do not count.
const std::string cookie = ".example.com\tTRUE\t/\tTRUE\t1999999999\tSID\tabc\n";

TEST_F(CookieSettings, PathsLieInTheAppDataFolder) {
  EXPECT_EQ(paths_.settings, app_ / "downloads.json");
  EXPECT_EQ(paths_.cookies, app_ / "cookies.txt");
}

TEST_F(CookieSettings, ABrowserChoiceIsStoredAndReadBack) {
  EXPECT_EQ(download_settings(paths_), DownloadSettings{}) << "no file yet";

  // U+3000 is a space outside ASCII, so trimming must know Unicode white space. The name is also
  // lowered before it is looked up and stored.
  auto chosen = set_cookie_browser(paths_, "  Firefox\u3000");
  ASSERT_TRUE(chosen.ok()) << chosen.error();
  EXPECT_EQ(*chosen, (DownloadSettings{"firefox", std::nullopt}));
  EXPECT_EQ(read(paths_.settings), "{\n  \"cookies_from_browser\": \"firefox\",\n  \"cookies_file\": null\n}");
  EXPECT_EQ(download_settings(paths_), *chosen);

  std::string answer;
  ASSERT_TRUE(json::write_compact(*chosen, answer).ok());
  EXPECT_EQ(answer, R"({"cookies_from_browser":"firefox","cookies_file":null})");

  // No value and a value of white space alone both clear the choice.
  for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>(" \t")}) {
    chosen = set_cookie_browser(paths_, none);
    ASSERT_TRUE(chosen.ok()) << chosen.error();
    EXPECT_EQ(*chosen, DownloadSettings{});
    EXPECT_EQ(download_settings(paths_), DownloadSettings{});
  }
}

TEST_F(CookieSettings, AnUnknownBrowserChangesNothing) {
  ASSERT_TRUE(set_cookie_browser(paths_, "edge").ok());
  const auto refused = set_cookie_browser(paths_, " NetScape ");
  ASSERT_FALSE(refused.ok());
  // The answer quotes the name as it was looked up, trimmed and in lower case, not as it was
  // typed.
  EXPECT_EQ(
      refused.error(),
      "The downloader cannot read cookies from netscape. It knows: brave, chrome, chromium, edge, firefox, opera, "
      "safari, vivaldi.");
  EXPECT_EQ(download_settings(paths_).cookies_from_browser, "edge");
  // The packaged downloader has no reader for whale's cookies.
  EXPECT_FALSE(set_cookie_browser(paths_, "whale").ok());
  EXPECT_EQ(download_settings(paths_).cookies_from_browser, "edge");
}

TEST_F(CookieSettings, AChoiceThatCannotBeWrittenOrCleanedUpAnswersTheSystemText) {
  // A folder in place of cookies.txt makes the removal fail, while the settings file next to it
  // can still be written.
  fs::create_directories(paths_.cookies / "inside");
  auto chosen = set_cookie_browser(paths_, "chrome");
  ASSERT_FALSE(chosen.ok());
  EXPECT_EQ(chosen.error(), "The old cookies file could not be removed: Is a directory (os error 21)");
  EXPECT_EQ(download_settings(paths_).cookies_from_browser, "chrome") << "the choice was stored first";

  write(app_ / "blocker", "");
  // A plain file as the parent makes the write itself fail. The answer has no "old cookies file"
  // prefix although that folder is still in the way, so the command stops before the cleanup.
  paths_.settings = app_ / "blocker" / "downloads.json";
  chosen = set_cookie_browser(paths_, "brave");
  ASSERT_FALSE(chosen.ok());
  EXPECT_EQ(chosen.error(), "Not a directory (os error 20)");
}

TEST_F(CookieSettings, ReadsEveryFormTheFileMayHoldAndNothingFromABrokenOne) {
  // A record may be an object with its members in any order, or an array read by position:
  // browser, then file. Missing values and unknown members are accepted. An error drops the whole
  // record, so the last row yields no browser even though "chrome" was complete before the stray
  // x.
  const struct {
    std::string text;
    DownloadSettings read;
  } cases[] = {
      {R"({"cookies_file":"/c.txt","other":[1],"cookies_from_browser":"chrome"})", {"chrome", "/c.txt"}},
      {R"({"cookies_from_browser":"brave"})", {"brave", std::nullopt}},
      {R"(["chrome"])", {"chrome", std::nullopt}},
      {R"([null,"/c.txt"])", {std::nullopt, "/c.txt"}},
      {"[]", {}},
      {"", {}},
      {R"(["chrome",null,null])", {}},
      {R"({"cookies_from_browser":"chrome","cookies_from_browser":"edge"})", {}},
      {R"({"cookies_from_browser":3})", {}},
      {R"({"cookies_from_browser":"chrome"} x)", {}},
  };
  for (const auto& c : cases) {
    write(paths_.settings, c.text);
    EXPECT_EQ(download_settings(paths_), c.read) << c.text;
  }
}

TEST_F(CookieSettings, AnImportedFileIsKeptAsAnOwnerOnlyCopyUntilABrowserIsChosen) {
  const std::string bytes = header + "not UTF-8: \xff\xfe\n" + cookie;
  // The leftover is readable by others. Opening an existing file keeps its mode, so an import that
  // simply reused this one would end with 0644 instead of 0600.
  write(paths_.cookies.string() + ".partial", "left over by a crash");
  ::chmod((paths_.cookies.string() + ".partial").c_str(), 0644);

  const auto imported = import(bytes);
  ASSERT_TRUE(imported.ok()) << imported.error();
  EXPECT_EQ(*imported, (DownloadSettings{std::nullopt, paths_.cookies}));
  EXPECT_EQ(download_settings(paths_), *imported);
  // The invalid UTF-8 must survive: the copy is compared byte for byte.
  EXPECT_EQ(read(paths_.cookies), bytes);
  struct stat status {};
  ASSERT_EQ(::stat(paths_.cookies.c_str(), &status), 0);
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  EXPECT_FALSE(fs::exists(paths_.cookies.string() + ".partial"));
  EXPECT_EQ(read(app_ / "chosen" / "export.txt"), bytes) << "the chosen file stays as it was";

  ASSERT_TRUE(set_cookie_browser(paths_, "chrome").ok());
  EXPECT_FALSE(fs::exists(paths_.cookies));
  EXPECT_EQ(download_settings(paths_), (DownloadSettings{"chrome", std::nullopt}));
}

TEST_F(CookieSettings, AcceptsEveryCookieFileTheFormatAllows) {
  // Header and cookie take 28 + 44 = 72 bytes, so 2,097,080 signs of padding reach the limit of
  // 2,097,152 exactly. The padding is one long comment line without an end.
  const std::string exactly_at_limit = header + cookie + std::string(2'097'152 - header.size() - cookie.size(), '#');
  // The rows cover a byte order mark, the shorter title, a title amid other text on its line,
  // carriage returns before the line end, blank lines and a last line without an end. A line that
  // starts with #HttpOnly_ is a cookie, not a comment.
  for (const auto& bytes : {
           header + cookie,
           "\xEF\xBB\xBF" + header + cookie,
           "# HTTP Cookie File\r\n" + std::string("#HttpOnly_") + cookie,
           "x # Netscape HTTP Cookie File y\r\n" + cookie.substr(0, cookie.size() - 1) + "\r\r\n",
           header + "# a comment\t\t\t\t\t\t\n\n" + cookie.substr(0, cookie.size() - 1),
           exactly_at_limit,
       }) {
    const auto imported = import(bytes);
    ASSERT_TRUE(imported.ok()) << imported.error() << " for " << bytes.substr(0, 80);
    EXPECT_EQ(read(paths_.cookies), bytes);
  }
}

TEST_F(CookieSettings, RefusesWhatIsNoCookiesFileAndKeepsBothFilesAsTheyWere) {
  const std::string not_cookies =
      "That is not a cookies.txt file. Export the cookies in the Netscape format - the one the steps under Settings "
      "produce - rather than as JSON.";
  const std::string no_cookies = "That file has no cookies in it. Export it again while signed in to the site.";
  // The first line decides between the two answers: without the title there, in its exact case,
  // the file is no cookies file. With it, the file still needs one line of seven fields that is
  // not a comment. The last row is one byte over the limit.
  const struct {
    std::string bytes;
    std::string answer;
  } cases[] = {
      {"", not_cookies},
      {R"([{"name":"SID"}])", not_cookies},
      {"# netscape http cookie file\n" + cookie, not_cookies},
      {"\n" + header + cookie, not_cookies},
      {header, no_cookies},
      {header + "a\tb\tc\td\te\tf\n", no_cookies},
      {header + "a\tb\tc\td\te\tf\tg\th\n", no_cookies},
      {header + "#" + cookie, no_cookies},
      {header + cookie + std::string(2'097'153 - header.size() - cookie.size(), '#'),
       "That file is too large to be a cookies file. Choose the cookies.txt the browser extension exported."},
  };
  // A stored choice gives the refusals below something they could wrongly overwrite.
  ASSERT_TRUE(set_cookie_browser(paths_, "opera").ok());
  for (const auto& c : cases) {
    const auto imported = import(c.bytes);
    ASSERT_FALSE(imported.ok()) << c.bytes.substr(0, 80);
    EXPECT_EQ(imported.error(), c.answer) << c.bytes.substr(0, 80);
  }
  EXPECT_FALSE(fs::exists(paths_.cookies));
  EXPECT_EQ(download_settings(paths_).cookies_from_browser, "opera");
}

TEST_F(CookieSettings, AFileThatCannotBeReadOrKeptIsNamedWithTheSystemText) {
  fs::create_directories(app_ / "folder");
  // A relative path and a device get the same answer as an invalid argument, so /dev/null is not
  // taken for an empty file.
  const struct {
    std::string chosen;
    std::string answer;
  } cases[] = {
      {(app_ / "missing.txt").string(), "That file could not be read: No such file or directory (os error 2)"},
      {(app_ / "folder").string(), "That file could not be read: Is a directory (os error 21)"},
      {"relative/cookies.txt", "That file could not be read: Invalid argument (os error 22)"},
      {"/dev/null", "That file could not be read: Invalid argument (os error 22)"},
  };
  for (const auto& c : cases) {
    const auto imported = set_cookies_file(paths_, c.chosen);
    ASSERT_FALSE(imported.ok()) << c.chosen;
    EXPECT_EQ(imported.error(), c.answer);
  }

  // The parent folder is missing and the import does not make it, so the copy has nowhere to go.
  paths_.cookies = app_ / "gone" / "cookies.txt";
  const auto imported = import(header + cookie);
  ASSERT_FALSE(imported.ok());
  EXPECT_EQ(imported.error(), "The cookies file could not be kept: No such file or directory (os error 2)");
  // With no copy kept, no setting may point to one.
  EXPECT_FALSE(fs::exists(paths_.settings));
}

}  // namespace
}  // namespace quesk::offline_settings
