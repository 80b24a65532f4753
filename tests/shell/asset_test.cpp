/*
 * Asks a running server for files over HTTP and checks status, headers and body, covering ranges,
 * downloads, access rules, path decoding, origins and content types. The fixture lays out an
 * allowed folder, a folder outside it and links between them, and opens only the first to the
 * page. Tests send their requests through get(), and some change the rules on running_.assets()
 * along the way. Such changes take effect while the server runs, so the order of requests and rule
 * changes within a test matters.
 */
#include "shell/asset.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support.h"

namespace quesk::shell {
namespace {

namespace fs = std::filesystem;
using testing::asset_target;
using testing::HttpAnswer;
using testing::RunningServer;
using testing::TempFolder;

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A file of that length that holds no blocks, so that large ones cost nothing.
void write_sparse(const fs::path& path, std::uint64_t length) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  // Extending the empty file leaves a hole that reads back as zero bytes, so bodies can still be
  // compared with read_region().
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
  ::close(fd);
}

std::string read_region(const fs::path& path, std::uint64_t first, std::uint64_t size) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(first));
  std::string bytes(size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  return bytes;
}

class AssetRouteTest : public ::testing::Test {
 protected:
  AssetRouteTest() {
    fs::create_directories(scope_ / "sub");
    fs::create_directories(outside_);
    std::string counting;
    // The repeating alphabet makes a wrong offset visible: byte 500 is "g", because 500 % 26 is 6.
    for (int i = 0; i < 1000; ++i) counting += static_cast<char>('a' + i % 26);
    write_bytes(scope_ / "small.txt", counting);
    write_bytes(scope_ / "empty.txt", "");
    write_bytes(scope_ / "session.json", "{\"token\":\"secret\"}");
    write_bytes(scope_ / "session.token", "secret");
    write_bytes(scope_ / "cookies.txt", "secret");
    write_bytes(scope_ / "library.sqlite3-wal", "secret");
    write_bytes(scope_ / "clip.mp4.partial", "half");
    write_bytes(scope_ / "with space.txt", "space");
    write_bytes(scope_ / "back\\slash.txt", "backslash");
    write_bytes(scope_ / "100%zz.txt", "percent");
    write_bytes(scope_ / "caf\xEF\xBF\xBD.txt", "replaced");
    write_bytes(outside_ / "secret.txt", "outside");
    // Larger than the 1,024,000 bytes an open range gets, and the next one is larger than the
    // 67,108,864 bytes that cap a range answer.
    write_sparse(scope_ / "five.bin", 5'000'000);
    write_sparse(scope_ / "hundred.mp4", 100'000'000);
    fs::create_symlink(outside_ / "secret.txt", scope_ / "leads-out.txt");
    fs::create_symlink(outside_, scope_ / "outside-folder");
    // This link stays inside the allowed folder and is served; the next also stays inside but
    // points at a refused name, so the target's name has to be checked too.
    fs::create_symlink(scope_ / "small.txt", scope_ / "leads-in.txt");
    fs::create_symlink(scope_ / "session.json", scope_ / "innocent.txt");
    running_.assets().allow(scope_);
  }

  HttpAnswer get(const std::string& target, std::vector<std::pair<std::string, std::string>> headers = {},
                 std::string method = "GET") {
    return running_.page_call(std::move(method), target, {}, std::move(headers));
  }

  // Declaration order matters: scope_ and outside_ are built from temp_, and running_ is destroyed
  // first, before the folder it serves from.
  TempFolder temp_;
  const fs::path scope_ = temp_.path() / "scope";
  const fs::path outside_ = temp_.path() / "outside";
  // Returning false tells the server that the command is unknown; these tests need only its asset
  // route.
  RunningServer running_{[](const std::string&, json::Value, const Reply&) { return false; }};
};

TEST_F(AssetRouteTest, RangesAreAnsweredInBoundedChunks) {
  struct Case {
    std::string file;
    std::string range;
    unsigned status;
    std::string content_range;
    std::uint64_t first = 0;
    std::uint64_t size = 0;
    std::string agent = "Mozilla/5.0 Chrome/120.0";
  };
  // The window's media player reads a short answer as the whole file; its open ranges run to the end.
  const std::string window = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 Safari/605.1.15 QueskCutWindow/1.0.4";
  // A suffix range counts from the end and is cut to the file: -5000 of 1000 bytes gives all of
  // it. An end past the file is clipped, a start at or past its end is refused. An open range gets
  // 1,024,000 bytes, other ranges at most 67,108,864, so -99999999 of 100,000,000 runs from 1 to
  // 67,108,864. The window's agent lifts only the shorter limit, and the bare name in the last row
  // does not count as the window. The unit is case-sensitive; lists, hex and numbers over 64 bits
  // are refused.
  const std::vector<Case> cases = {
      {"small.txt", "bytes=0-99", 206, "bytes 0-99/1000", 0, 100},
      {"small.txt", "bytes=500-", 206, "bytes 500-999/1000", 500, 500},
      {"small.txt", "bytes=-500", 206, "bytes 500-999/1000", 500, 500},
      {"small.txt", "bytes=-5000", 206, "bytes 0-999/1000", 0, 1000},
      {"small.txt", "bytes=990-99999", 206, "bytes 990-999/1000", 990, 10},
      {"small.txt", " bytes= +5 - +9 ", 206, "bytes 5-9/1000", 5, 5},
      {"small.txt", "bytes=-0", 416, "bytes */1000"},
      {"small.txt", "bytes=1000-", 416, "bytes */1000"},
      {"small.txt", "bytes=1000-2000", 416, "bytes */1000"},
      {"small.txt", "bytes=5-2", 416, "bytes */1000"},
      {"small.txt", "Bytes=0-9", 416, "bytes */1000"},
      {"small.txt", "bytes=0-9,20-29", 416, "bytes */1000"},
      {"small.txt", "bytes=0", 416, "bytes */1000"},
      {"small.txt", "bytes=-", 416, "bytes */1000"},
      {"small.txt", "bytes=+-5", 416, "bytes */1000"},
      {"small.txt", "bytes=0x1-5", 416, "bytes */1000"},
      {"small.txt", "bytes=18446744073709551616-", 416, "bytes */1000"},
      {"empty.txt", "bytes=0-", 416, "bytes */0"},
      {"five.bin", "bytes=0-", 206, "bytes 0-1023999/5000000", 0, 1'024'000},
      {"five.bin", "bytes=4999000-", 206, "bytes 4999000-4999999/5000000", 4'999'000, 1000},
      {"hundred.mp4", "bytes=0-99999999", 206, "bytes 0-67108863/100000000", 0, 67'108'864},
      {"hundred.mp4", "bytes=-99999999", 206, "bytes 1-67108864/100000000", 1, 67'108'864},
      {"five.bin", "bytes=0-", 206, "bytes 0-4999999/5000000", 0, 5'000'000, window},
      {"five.bin", "bytes=1000000-", 206, "bytes 1000000-4999999/5000000", 1'000'000, 4'000'000, window},
      {"five.bin", "bytes=0-99", 206, "bytes 0-99/5000000", 0, 100, window},
      {"hundred.mp4", "bytes=0-99999999", 206, "bytes 0-67108863/100000000", 0, 67'108'864, window},
      {"small.txt", "bytes=1000-", 416, "bytes */1000", 0, 0, window},
      {"five.bin", "bytes=0-", 206, "bytes 0-1023999/5000000", 0, 1'024'000, "QueskCutWindow"},
  };
  for (const auto& c : cases) {
    const auto path = scope_ / c.file;
    const auto answer = get(asset_target(path.string()), {{"Range", c.range}, {"User-Agent", c.agent}});
    SCOPED_TRACE(c.file + " " + c.range + " " + c.agent);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(answer.header("Content-Range"), c.content_range);
    EXPECT_EQ(answer.header("Accept-Ranges"), "bytes");
    // Script from another origin can read Content-Range only when it is listed here.
    EXPECT_EQ(answer.header("Access-Control-Expose-Headers"), "content-range");
    EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(answer.header("Content-Length"), std::to_string(c.size));
    EXPECT_EQ(answer.body.size(), c.size);
    if (c.status == 206) {
      // Compared with == inside EXPECT_TRUE so that a mismatch does not print bodies of up to 64
      // MiB.
      EXPECT_TRUE(answer.body == read_region(path, c.first, c.size));
    }
  }
}

TEST_F(AssetRouteTest, AWholeFileComesWithItsTypeAndLength) {
  const auto answer = get(asset_target((scope_ / "small.txt").string()));
  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(answer.body, read_region(scope_ / "small.txt", 0, 1000));
  EXPECT_EQ(answer.header("Content-Type"), "text/plain");
  EXPECT_EQ(answer.header("Content-Length"), "1000");
  EXPECT_EQ(answer.header("Content-Security-Policy"), "sandbox");
  EXPECT_FALSE(answer.header("Accept-Ranges"));

  // Without a Range header the 1,024,000-byte limit of open ranges does not apply.
  const auto large = get(asset_target((scope_ / "five.bin").string()));
  EXPECT_EQ(large.status, 200u);
  EXPECT_EQ(large.body.size(), 5'000'000u);

  // A range with characters beyond visible ASCII counts as none.
  const auto odd_range = get(asset_target((scope_ / "small.txt").string()), {{"Range", "bytes=0-9\xC3\xA9"}});
  EXPECT_EQ(odd_range.status, 200u);
  EXPECT_EQ(odd_range.body.size(), 1000u);

  // A version stamp in the query does not change the file.
  EXPECT_EQ(get(asset_target((scope_ / "small.txt").string()) + "?v=3").body.size(), 1000u);
}

// The name is sent twice: in quotes, and percent-encoded as UTF-8 in filename*, which clients that
// know it prefer. In the quoted form each unsuitable byte becomes one underscore, so the two bytes
// of "é" give two.
TEST_F(AssetRouteTest, ADownloadIsSavedUnderTheFilesOwnName) {
  const auto saved = get(asset_target((scope_ / "with space.txt").string()) + "?download=1");
  EXPECT_EQ(saved.status, 200u);
  EXPECT_EQ(saved.body, "space");
  EXPECT_EQ(saved.header("Content-Disposition"),
            "attachment; filename=\"with space.txt\"; filename*=UTF-8''with%20space.txt");
  EXPECT_FALSE(get(asset_target((scope_ / "small.txt").string())).header("Content-Disposition"));
  // A name that could end the header's quotes or is not ASCII keeps its bytes only in the encoded form.
  EXPECT_EQ(attachment_header("a\"b\\c\xC3\xA9.mp4"),
            "attachment; filename=\"a_b_c__.mp4\"; filename*=UTF-8''a%22b%5Cc%C3%A9.mp4");
}

// Content-Length states what GET would send, 1000 bytes or the 10 of bytes 10 to 19, although the
// body stays empty.
TEST_F(AssetRouteTest, HeadAnswersAsGetWouldWithoutTheBody) {
  const auto target = asset_target((scope_ / "small.txt").string());
  const auto whole = get(target, {}, "HEAD");
  EXPECT_EQ(whole.status, 200u);
  EXPECT_EQ(whole.header("Content-Length"), "1000");
  EXPECT_EQ(whole.body, "");
  const auto ranged = get(target, {{"Range", "bytes=10-19"}}, "HEAD");
  EXPECT_EQ(ranged.status, 206u);
  EXPECT_EQ(ranged.header("Content-Range"), "bytes 10-19/1000");
  EXPECT_EQ(ranged.header("Content-Length"), "10");
  EXPECT_EQ(ranged.body, "");
}

TEST_F(AssetRouteTest, OnlyFilesInScopeAndNoSecretsAreServed) {
  const std::string scope = scope_.string();
  struct Case {
    std::string path;
    unsigned status;
  };
  // A path with ".." is refused even where it would end inside the scope, and relative or empty
  // paths are refused too. Links are judged by where they lead. A path that passes these rules
  // gets the result of the file itself: 404 when it is missing, 500 when it is a folder.
  const std::vector<Case> cases = {
      {scope + "/small.txt", 200},
      {scope + "/leads-in.txt", 200},
      {scope + "/sub/../small.txt", 403},
      {scope + "/../outside/secret.txt", 403},
      {outside_.string() + "/secret.txt", 403},
      {scope + "/leads-out.txt", 403},
      {scope + "/outside-folder/secret.txt", 403},
      {scope + "/session.json", 403},
      {scope + "/session.token", 403},
      {scope + "/innocent.txt", 403},
      {scope + "/cookies.txt", 403},
      {scope + "/library.sqlite3-wal", 403},
      {scope + "/clip.mp4.partial", 403},
      {"small.txt", 403},
      {"", 403},
      {scope + "/missing.txt", 404},
      {scope + "/sub", 500},
  };
  for (const auto& c : cases) {
    const auto answer = get(asset_target(c.path));
    EXPECT_EQ(answer.status, c.status) << c.path;
    EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff") << c.path;
    if (c.status != 200) {
      EXPECT_EQ(answer.body, "") << c.path;
      EXPECT_FALSE(answer.header("Content-Type")) << c.path;
    }
  }
  // What is forbidden at run time is refused too.
  write_bytes(scope_ / "sub" / "inner.txt", "inner");
  write_bytes(scope_ / "draft.tmp", "draft");
  const std::vector<std::string> forbidden = {scope + "/small.txt", scope + "/sub/inner.txt", scope + "/draft.tmp"};
  // All three must be served first, or the refusals below would not prove that the new rules
  // caused them.
  for (const auto& path : forbidden) EXPECT_EQ(get(asset_target(path)).status, 200u) << path;
  running_.assets().forbid_name("small.txt");
  // The folder lies in the allowed one, so the forbidding rule has to win over the allowing one.
  running_.assets().forbid_folder(scope_ / "sub");
  running_.assets().forbid_suffix(".tmp");
  for (const auto& path : forbidden) EXPECT_EQ(get(asset_target(path)).status, 403u) << path;

  // A folder carved out of a forbidden one is served; its neighbours stay refused.
  fs::create_directories(scope_ / "sub" / "assets");
  write_bytes(scope_ / "sub" / "assets" / "kept.png", "kept");
  EXPECT_EQ(get(asset_target(scope + "/sub/assets/kept.png")).status, 403u);
  running_.assets().allow_inside_forbidden(scope_ / "sub" / "assets");
  EXPECT_EQ(get(asset_target(scope + "/sub/assets/kept.png")).status, 200u);
  EXPECT_EQ(get(asset_target(scope + "/sub/inner.txt")).status, 403u);
}

// A media folder admits a file by what it holds as well as by its name: script.mp4 has a media
// name but shell text inside, and innocent.mp4 is a link to passwd. Subtitles are plain text and
// still count as media.
TEST_F(AssetRouteTest, AMediaFolderServesOnlyMediaWhateverElseLiesInIt) {
  // As when the settings put a folder of the program's on a folder of the system.
  const fs::path media = temp_.path() / "media";
  fs::create_directories(media / "clips");
  write_bytes(media / "passwd", "root:x:0:0:root:/root:/bin/bash\n");
  // The length 12 is given because the literal holds NUL bytes, where a plain conversion would
  // stop. It is split after \x18 because "f" is a hex digit and would be read as part of the
  // escape.
  write_bytes(media / "clips" / "clip.mp4", std::string("\0\0\0\x18" "ftypisom", 12) + std::string(16, '\0'));
  write_bytes(media / "cover.png", "\x89PNG\r\n\x1A\n" + std::string(16, '\0'));
  write_bytes(media / "music.wav", std::string("RIFF\x04\0\0\0WAVE", 12));
  write_bytes(media / "clip.srt", "1\n00:00:00,000 --> 00:00:01,000\nHi\n");
  write_bytes(media / "script.mp4", "#!/bin/sh\nid\n");
  write_bytes(media / "notes.txt", "notes");
  fs::create_symlink(media / "passwd", media / "innocent.mp4");
  running_.assets().allow_media(media);
  const struct {
    std::string name;
    unsigned status;
  } cases[] = {{"clips/clip.mp4", 200}, {"cover.png", 200},    {"music.wav", 200},     {"clip.srt", 200},
               {"passwd", 403},         {"notes.txt", 403},    {"script.mp4", 403},    {"innocent.mp4", 403}};
  for (const auto& c : cases) EXPECT_EQ(get(asset_target((media / c.name).string())).status, c.status) << c.name;
  EXPECT_EQ(get(asset_target("/etc/passwd")).status, 403u);
  // A file granted by itself is the user's choice, whatever its kind.
  ASSERT_TRUE(running_.assets().grant_file(media / "notes.txt").ok());
  EXPECT_EQ(get(asset_target((media / "notes.txt").string())).status, 200u);
}

TEST_F(AssetRouteTest, AGrantedFileIsServedAloneAndAFolderIsNeverGranted) {
  const std::string outside = outside_.string();
  write_bytes(outside_ / "granted.txt", "granted");
  fs::create_directories(outside_ / "inner");
  write_bytes(outside_ / "inner" / "deep.txt", "deep");
  // A named pipe exists but is not a regular file, and opening one to read can block until a
  // writer comes.
  ASSERT_EQ(::mkfifo((outside_ / "pipe").c_str(), 0600), 0);
  for (const auto& refused : {outside_, outside_ / "inner", outside_ / "pipe", outside_ / "missing.txt"}) {
    const auto granted = running_.assets().grant_file(refused);
    ASSERT_FALSE(granted.ok()) << refused;
    EXPECT_EQ(granted.error(), "Only a file can be opened to the page, and " + refused.string() + " is not one.");
  }
  ASSERT_TRUE(running_.assets().grant_file(outside_ / "granted.txt").ok());

  const auto served = get(asset_target(outside + "/granted.txt"));
  EXPECT_EQ(served.status, 200u);
  EXPECT_EQ(served.body, "granted");
  // The grant covers one exact path: not its neighbour, a deeper file, a path continued below the
  // file, or the folder around it.
  for (const auto& path : {outside + "/secret.txt", outside + "/inner/deep.txt", outside + "/granted.txt/x", outside})
    EXPECT_EQ(get(asset_target(path)).status, 403u) << path;
}

TEST_F(AssetRouteTest, APathWithANulIsRefused) {
  // The %00 decodes to a NUL, at which C file calls stop: they would open small.txt although the
  // requested name ends in .html.
  const auto answer = get(asset_target((scope_ / "small.txt").string()) + "%00.html");
  EXPECT_EQ(answer.status, 403u);
  EXPECT_EQ(answer.body, "");
  EXPECT_FALSE(answer.header("Content-Type"));
}

TEST_F(AssetRouteTest, ThePathIsPercentDecodedAsTheBridgeEncodesIt) {
  const std::string folder = scope_.string().substr(1);  // without its leading "/"
  // The path's leading "/" may arrive encoded, in either case of hex digit, or as a second plain
  // slash. "%zz" is no valid escape and stays as it is. "%E9" decodes to a lone byte that is not
  // UTF-8 and becomes U+FFFD, the character in the fixture's file name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/asset/%2F" + folder + "/with%20space.txt", "space"},
      {"/asset/%2f" + folder + "/back%5Cslash.txt", "backslash"},
      {"/asset//" + folder + "/100%zz.txt", "percent"},
      {"/asset//" + folder + "/caf%E9.txt", "replaced"},
  };
  for (const auto& [target, body] : cases) {
    const auto answer = get(target);
    EXPECT_EQ(answer.status, 200u) << target;
    EXPECT_EQ(answer.body, body) << target;
  }
  // Without its leading "/" the path is relative, and refused.
  EXPECT_EQ(get("/asset/" + folder + "/with%20space.txt").status, 403u);
}

TEST_F(AssetRouteTest, OurOwnOriginIsNamedBackAsTheLastHeader) {
  const auto target = asset_target((scope_ / "small.txt").string());
  const auto own = get(target, {{"Origin", running_.server().origin()}});
  ASSERT_FALSE(own.headers.empty());
  EXPECT_EQ(own.headers.back().first, "Access-Control-Allow-Origin");
  EXPECT_EQ(own.headers.back().second, running_.server().origin());
  // Browsers send "null" for opaque origins such as sandboxed frames. The file is still answered,
  // but without the header a browser keeps the body from the foreign script.
  for (const auto* origin : {"http://attacker.example", "null"}) {
    const auto foreign = get(target, {{"Origin", origin}});
    EXPECT_EQ(foreign.status, 200u) << origin;
    EXPECT_FALSE(foreign.header("Access-Control-Allow-Origin")) << origin;
  }
  // A refusal names our origin too, so that the page's script can read the status.
  const auto refused = get(asset_target((scope_ / "session.json").string()), {{"Origin", running_.server().origin()}});
  EXPECT_EQ(refused.status, 403u);
  EXPECT_EQ(refused.header("Access-Control-Allow-Origin"), running_.server().origin());
}

TEST_F(AssetRouteTest, TheContentTypeComesFromTheBytesThenTheName) {
  const std::string png = std::string("\x89PNG\r\n\x1A\n", 8) + "rest";
  // The first four bytes are the box size, big-endian: 0x14 is 20, made up of 4 size bytes, 8 for
  // the type and brand, and 8 zeros.
  const std::string mov = std::string("\0\0\0\x14", 4) + "ftypqt  " + std::string(8, '\0');
  const std::string mp4 = std::string("\0\0\0\x18", 4) + "ftypisom" + std::string(12, '\0');
  const std::string webm = std::string("\x1A\x45\xDF\xA3", 4) + "\x42\x82\x84webm";
  struct Case {
    std::string name;
    std::string bytes;
    std::string type;
  };
  // Recognised bytes decide when the extension is unknown or missing, but PNG bytes named .svg go
  // out as SVG, so there the name wins. For unrecognised bytes the extension decides, whatever its
  // case, and application/octet-stream is left when neither tells anything.
  const std::vector<Case> cases = {
      {"picture.dat", png, "image/png"},
      {"picture.svg", png, "image/svg+xml"},
      {"clip.mov", mov, "video/quicktime"},
      {"clip", mp4, "video/mp4"},
      {"clip.webm", webm, "video/webm"},
      {"tune", "ID3\x03rest", "audio/mpeg"},
      {"page.html", "<p>hi</p>", "text/html"},
      {"data.JSON", "{}", "application/json"},
      {"style.css", "p{}", "text/css"},
      {"notes", "plain words", "application/octet-stream"},
      {"notes.xyz", "plain words", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    write_bytes(scope_ / c.name, c.bytes);
    const auto answer = get(asset_target((scope_ / c.name).string()));
    EXPECT_EQ(answer.header("Content-Type"), c.type) << c.name;
  }
}

}  // namespace
}  // namespace quesk::shell
