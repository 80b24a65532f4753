#include "core/files.h"
#include "core/input_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace quesk::core {
namespace {

namespace fs = std::filesystem;

class FilesTest : public quesk::testing::TempFolderTest {
 protected:
  void SetUp() override {
    quesk::testing::TempFolderTest::SetUp();
    folder_ = root_;
  }

  // Every entry below the folder with its content, to show that a failed
  // write changed nothing on disk.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
      const auto name = fs::relative(entry.path(), folder_).string();
      entries[name] = entry.is_directory() ? "<folder>" : read_file(entry.path()).value();
    }
    return entries;
  }

  fs::path folder_;
};

TEST_F(FilesTest, WritesAndReplacesWholeContentWithoutLeftovers) {
  const auto target = folder_ / "project.json";
  const std::vector<std::string> versions = {
      "{\"name\": \"first\"}",
      "",
      std::string("with\0nul", 8),
      std::string(200'000, 'x'),  // more than one read buffer
      "short",
  };
  for (const auto& bytes : versions) {
    const auto written = write_file_atomically(target, bytes);
    ASSERT_TRUE(written.ok()) << written.error();
    const auto read = read_file(target);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, bytes);
    EXPECT_EQ(snapshot().size(), 1u) << "a leftover beside " << target;
  }
}

struct WriteFailure {
  std::string name;
  std::function<void(const fs::path& folder)> prepare;
  std::string target;    // relative to the folder
  std::string expected;  // "{folder}" stands for the folder
};

class WriteFailureTest : public FilesTest, public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(WriteFailureTest, ReportsTheCauseAndChangesNothing) {
  const auto& failure = GetParam();
  failure.prepare(folder_);
  const auto before = snapshot();

  const auto written = write_file_atomically(folder_ / failure.target, "new content");

  ASSERT_FALSE(written.ok());
  auto expected = failure.expected;
  expected.replace(expected.find("{folder}"), 8, folder_.string());
  EXPECT_EQ(written.error(), expected);
  EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, WriteFailureTest,
    ::testing::Values(
        WriteFailure{"MissingFolder", [](const fs::path&) {}, "missing/project.json",
                     "could not write {folder}/missing/project.json.partial: " + std::string(std::strerror(ENOENT))},
        WriteFailure{"TargetIsAFolder", [](const fs::path& folder) { fs::create_directory(folder / "project.json"); },
                     "project.json", "could not replace {folder}/project.json: " + std::string(std::strerror(EISDIR))},
        WriteFailure{"PartialPathIsTaken",
                     [](const fs::path& folder) {
                       ASSERT_TRUE(write_file_atomically(folder / "project.json", "old content").ok());
                       fs::create_directory(folder / "project.json.partial");
                     },
                     "project.json",
                     "could not write {folder}/project.json.partial: " + std::string(std::strerror(EISDIR))}),
    [](const auto& info) { return info.param.name; });

TEST_F(FilesTest, ACopyKeepsTheTimeAndReplacesTheTargetWhole) {
  const auto from = folder_ / "project.json";
  const auto to = folder_ / "project.json.backup";
  ASSERT_TRUE(write_file_atomically(from, "the record").ok());
  const auto time = fs::last_write_time(from) - std::chrono::hours(5);
  fs::last_write_time(from, time);
  ASSERT_TRUE(write_file_atomically(to, "an older copy").ok());
  // What an earlier copy cut short left behind, read-only to its owner.
  ASSERT_FALSE(write_whole(side_file_of(to), "half", {.mode = 0400}));

  ASSERT_FALSE(copy_keeping_time(from, to));
  EXPECT_EQ(read_file(to).value(), "the record");
  EXPECT_EQ(fs::last_write_time(to), time);
  EXPECT_FALSE(fs::exists(side_file_of(to)));

  fs::remove(to);
  fs::create_directory(to);
  EXPECT_EQ(copy_keeping_time(from, to), std::errc::is_a_directory);
  EXPECT_TRUE(fs::is_directory(to));
  EXPECT_FALSE(fs::exists(side_file_of(to)));
}

TEST_F(FilesTest, ReadReportsPathAndCause) {
  const struct {
    fs::path path;
    int error;
  } cases[] = {{folder_ / "absent.json", ENOENT}, {folder_, EISDIR}};
  for (const auto& c : cases) {
    const auto read = read_file(c.path);
    ASSERT_FALSE(read.ok()) << c.path;
    EXPECT_EQ(read.error(), "could not read " + c.path.string() + ": " + std::strerror(c.error));
  }
}

// What lies in a data folder may have been put there by anyone: a pipe, a
// device or a huge sparse file is refused at once, unread.
TEST_F(FilesTest, AWholeReadTakesOnlyARegularFileWithinItsLimit) {
  const auto record = folder_ / "record.json";
  ASSERT_FALSE(write_whole(record, "{}", {.sync = false}));
  fs::create_symlink(record, folder_ / "link.json");
  ASSERT_EQ(::mkfifo((folder_ / "pipe.json").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder_ / "endless.json");
  const auto sparse = folder_ / "sparse.json";
  ASSERT_FALSE(write_whole(sparse, "", {.sync = false}));
  fs::resize_file(sparse, std::uint64_t{2} << 30);
  const auto refused = [](UnreadableFile problem) { return make_error_code(problem); };
  const struct {
    fs::path path;
    ReadOptions options;
    std::error_code error;  // none: read
  } cases[] = {
      {record, {}, {}},
      {folder_ / "link.json", {}, {}},
      {record, {.limit = 2}, {}},
      {record, {.limit = 1}, refused(UnreadableFile::too_large)},
      {folder_ / "link.json", {.follow_links = false}, std::error_code(ELOOP, std::system_category())},
      {folder_ / "pipe.json", {}, refused(UnreadableFile::not_a_file)},
      {folder_ / "endless.json", {}, refused(UnreadableFile::not_a_file)},
      {sparse, {.limit = 1 << 20}, refused(UnreadableFile::too_large)},
      {sparse, {}, refused(UnreadableFile::too_large)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.filename().string() + " within " + std::to_string(c.options.limit));
    std::string bytes = "left over";
    EXPECT_EQ(read_whole(c.path, bytes, c.options), c.error) << bytes.size();
    EXPECT_EQ(bytes, c.error ? "" : "{}");
  }
  EXPECT_EQ(read_file(folder_ / "pipe.json").error(),
            "could not read " + (folder_ / "pipe.json").string() + ": it is a pipe, a device or a socket, not a file");
}

// Paths from outside: only a regular file that can be opened is handed on,
// and the check itself never waits on what it finds.
TEST_F(FilesTest, OnlyARegularReadableFileIsFitToBeRead) {
  const auto file = folder_ / "talk.mp4";
  ASSERT_FALSE(write_whole(file, "12345", {.sync = false}));
  ASSERT_FALSE(write_whole(folder_ / "empty.mp4", "", {.sync = false}));
  fs::create_symlink(file, folder_ / "link.mp4");
  fs::create_symlink(folder_ / "gone.mp4", folder_ / "dangling.mp4");
  ASSERT_EQ(::mkfifo((folder_ / "pipe.mp4").c_str(), 0600), 0);
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const auto socket_path = (folder_ / "socket.mp4").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::string path;
    std::optional<std::uint64_t> size;  // none: refused
    UnfitFile problem = UnfitFile::missing;
  };
  const Case cases[] = {
      {file.string(), 5},
      {(folder_ / "empty.mp4").string(), 0},
      {(folder_ / "link.mp4").string(), 5},
      {(folder_ / "dangling.mp4").string(), std::nullopt, UnfitFile::missing},
      {(folder_ / "missing.mp4").string(), std::nullopt, UnfitFile::missing},
      {"", std::nullopt, UnfitFile::missing},
      {folder_.string(), std::nullopt, UnfitFile::not_a_file},
      {(folder_ / "pipe.mp4").string(), std::nullopt, UnfitFile::not_a_file},
      {socket_path, std::nullopt, UnfitFile::not_a_file},
      {"/dev/zero", std::nullopt, UnfitFile::not_a_file},
      {file.string() + std::string(1, '\0') + "/../../secret.txt", std::nullopt, UnfitFile::nul_in_path},
      {file.string() + "/inside", std::nullopt, UnfitFile::missing},
  };
  for (const auto& c : cases) {
    const auto checked = check_input_file(c.path);
    if (c.size) {
      EXPECT_TRUE(checked && *checked == *c.size) << c.path;
    } else {
      ASSERT_FALSE(checked) << c.path;
      EXPECT_EQ(checked.error(), c.problem) << c.path;
    }
  }
  ::close(listening);
}

}  // namespace
}  // namespace quesk::core
