/*
 * Checks how model files are verified, first one at a time against a digest and then as the
 * installed set of four. A set is verified in table order and stops at the first failure. Files
 * that pass are remembered by size and modification time and are not read again while both stay
 * the same. The tests make this visible by changing bytes under an unchanged stamp: a later pass
 * succeeds only if the file was not read. Because that memory outlasts a single call, each test
 * works in a fresh folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "models/models.h"
#include "support.h"

namespace quesk::models {
namespace {

namespace fs = std::filesystem;

// The message carries the bare file name, unlike the one for a file that cannot be opened, which
// gives the full path.
std::string checksum_failed(const std::string& file) {
  return "Model checksum verification failed for " + file + ". Resume setup to repair it.";
}

// ---- one file -------------------------------------------------------------------

struct ChecksumCase {
  std::string name;
  std::string content;
  std::string expected_digest;
  bool verifies;
};

class ChecksumTest : public testing::TemporaryFolderTest, public ::testing::WithParamInterface<ChecksumCase> {};

// A mismatch of any kind gives the same message, whether the bytes or the expected digest are at
// fault.
TEST_P(ChecksumTest, VerifiesOnlyTheExactLowerCaseDigest) {
  const auto& c = GetParam();
  const auto path = folder_ / "model.onnx";
  testing::write_file(path, c.content);

  const auto verified = verify_model_checksum(path, c.expected_digest);

  if (c.verifies) {
    EXPECT_TRUE(verified.ok()) << verified.error();
  } else {
    ASSERT_FALSE(verified.ok());
    EXPECT_EQ(verified.error(), checksum_failed("model.onnx"));
  }
}

const std::string empty_digest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// The published SHA-256 test value for "abc"; the upper case, shortened and padded cases below are
// variations of it.
const std::string abc_digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// Three reads of the 1 MiB buffer, the last of one byte.
const std::string long_content(2 * 1024 * 1024 + 1, 'a');
// Belongs to the whole of long_content, so it matches only if all three reads reach the hash in
// order and the last adds one byte rather than a full buffer.
const std::string long_digest = "16a429a1e5162fcf59e3079724763e9afafcef1e2c7f862571e9267b3d959113";

// The digest is compared as exact text: the right digits in upper case, one digit fewer or a
// trailing space all fail. Changing the first and the last byte of the long content shows that
// both ends of a file read in several pieces count.
INSTANTIATE_TEST_SUITE_P(
    Digests, ChecksumTest,
    ::testing::Values(
        ChecksumCase{"EmptyFileEmptyInputDigest", "", empty_digest, true},
        ChecksumCase{"EmptyFileOtherDigest", "", abc_digest, false}, ChecksumCase{"EmptyFileEmptyText", "", "", false},
        ChecksumCase{"Matching", "abc", abc_digest, true},
        ChecksumCase{"UpperCase", "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD", false},
        ChecksumCase{"OneDigitShort", "abc", abc_digest.substr(0, 63), false},
        ChecksumCase{"TrailingSpace", "abc", abc_digest + " ", false},
        ChecksumCase{"Placeholder", "abc", std::string(64, 'x'), false},
        ChecksumCase{"SeveralPieces", long_content, long_digest, true},
        ChecksumCase{"LastByteChanged", long_content.substr(0, long_content.size() - 1) + "b", long_digest, false},
        ChecksumCase{"FirstByteChanged", "b" + long_content.substr(1), long_digest, false}),
    [](const auto& info) { return info.param.name; });

class ChecksumFailureTest : public testing::TemporaryFolderTest {};

// A file that is not there is reported as one that could not be opened, not as a failed checksum,
// so the user is not told to repair what was never installed.
TEST_F(ChecksumFailureTest, NamesAFileThatCannotBeOpened) {
  const auto path = folder_ / "face-detector.onnx";
  const auto verified = verify_model_checksum(path, empty_digest);
  ASSERT_FALSE(verified.ok());
  EXPECT_EQ(verified.error(), "The model file " + path.string() + " could not be opened: No such file or directory.");
}

TEST_F(ChecksumFailureTest, AnswersTheSystemDescriptionOfAFailedRead) {
  // A folder opens for reading on Linux, and its first read fails.
  const auto path = folder_ / "face-detector.onnx";
  // The open succeeds here, so the error comes from the read and is the bare system text, without
  // the path.
  fs::create_directory(path);
  const auto verified = verify_model_checksum(path, empty_digest);
  ASSERT_FALSE(verified.ok());
  EXPECT_EQ(verified.error(), "Is a directory");
}

// ---- the installed set ------------------------------------------------------------

// Contents with published digests, written into the test's own table.
const std::map<std::string, std::string> contents = {
    {"ggml-large-v3.bin", "abc"},
    {"face-detector.onnx", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"},
    {"subject-detector.onnx",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrst"
     "u"},
    {"word-aligner.onnx", "The quick brown fox jumps over the lazy dog"},
};

// Each digest is the SHA-256 of the text that contents holds under the same name, so the two must
// be changed together.
constexpr std::string_view test_table = R"([
  {"name": "ggml-large-v3.bin", "url": "http://127.0.0.1:8123/speech.bin",
   "sha256": "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  {"name": "face-detector.onnx", "url": "http://127.0.0.1:8123/face.onnx",
   "sha256": "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
  {"name": "subject-detector.onnx", "url": "http://127.0.0.1:8123/subject.onnx",
   "sha256": "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
  {"name": "word-aligner.onnx", "url": "http://127.0.0.1:8123/aligner.onnx",
   "sha256": "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592"}
])";

// Helpers public: the tables of cases below work on the fixture.
class InstalledModelsTest : public testing::TemporaryFolderTest {
 public:
  // The table goes through load_model_table, so it has passed the same checks as a real one.
  // models.json lies beside the models folder, not in it, which leaves that folder empty at the
  // start.
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    testing::write_file(folder_ / "models.json", test_table);
    auto loaded = load_model_table(folder_ / "models.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    table_ = *loaded;
    models_ = folder_ / "models";
    fs::create_directory(models_);
  }

  fs::path model(const std::string& name) const { return models_ / name; }

  void install(const std::string& name) { testing::write_file(model(name), contents.at(name)); }
  void install_all() {
    for (const auto& [name, content] : contents) install(name);
  }

  Status verify() const { return verify_installed_models(models_, table_); }

  // New bytes of the same length under the old size and last-write time: a
  // pass that reads the file sees the change, one that trusts the memo does not.
  void replace_keeping_stamp(const std::string& name) {
    // The time has to be read before the write, which would move it to the present.
    struct stat before {};
    ASSERT_EQ(::stat(model(name).c_str(), &before), 0) << std::strerror(errno);
    auto changed = contents.at(name);
    // The first byte becomes X, or Y if it was X already, so the content is sure to differ: "abc"
    // turns into "Xbc" and no longer matches its digest.
    changed[0] = changed[0] == 'X' ? 'Y' : 'X';
    testing::write_file(model(name), changed);
    // Puts back the full timespec, nanoseconds included. The file's change time still moves and
    // cannot be set back, so the cases that pass also show that it is not part of the stamp.
    set_modified(name, before.st_mtim);
  }

  void set_modified(const std::string& name, timespec modified) {
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time.
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, model(name).c_str(), times, 0), 0) << std::strerror(errno);
  }

  // Uses EXPECT because an ASSERT cannot return from a function with a result.
  timespec modified(const std::string& name) const {
    struct stat status {};
    EXPECT_EQ(::stat(model(name).c_str(), &status), 0) << std::strerror(errno);
    return status.st_mtim;
  }

  ModelTable table_;
  fs::path models_;
};

TEST_F(InstalledModelsTest, AsksForTheSpeechModelFirstWhateverElseIsMissing) {
  const auto install_message = "Install ggml-large-v3.bin before processing videos.";
  EXPECT_EQ(verify().error(), install_message) << "empty folder";
  // A models folder that does not exist is treated like an empty one: the answer is the request to
  // install, not a system error.
  EXPECT_EQ(verify_installed_models(folder_ / "never-made", table_).error(), install_message) << "no folder";
  EXPECT_EQ(verify_installed_models(models_).error(), install_message) << "built-in table, empty folder";

  // With the other three in place the message stays the same, so it does not depend on how much
  // else is missing.
  for (const auto& [name, content] : contents) {
    if (name != "ggml-large-v3.bin") install(name);
  }
  EXPECT_EQ(verify().error(), install_message) << "only the speech model missing";
}

TEST_F(InstalledModelsTest, PassesWhenAllFourAreIntact) {
  install_all();
  const auto verified = verify();
  EXPECT_TRUE(verified.ok()) << verified.error();
}

// The face detector, second in the table, in a state that fails; the word
// aligner after it is missing too.
struct BrokenModelCase {
  std::string name;
  // Gets the path of the face detector, where no file exists yet, and leaves the broken state
  // there.
  std::function<void(const fs::path& face)> break_it;
  std::string expected;  // "{path}" stands for the face detector's path
};

// Leaves a socket file at the path. Opening such a file with open() fails with ENXIO, "No such
// device or address", and does so for root too, which removing the read permission would not
// achieve.
void bind_socket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds. The structure was zeroed, so the path stays
  // terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // Saved before close(), which may overwrite errno, so the message below describes the failed
  // bind.
  const int error = errno;
  ::close(fd);  // the socket file stays
  ASSERT_EQ(bound, 0) << std::strerror(error);
}

class BrokenModelTest : public InstalledModelsTest, public ::testing::WithParamInterface<BrokenModelCase> {};

TEST_P(BrokenModelTest, StopsAtTheFirstFailureRememberingTheModelsBeforeIt) {
  const auto& c = GetParam();
  install("ggml-large-v3.bin");
  install("subject-detector.onnx");
  // The speech model before it is intact and the word aligner after it is missing. An answer about
  // the face detector therefore shows that the pass got beyond the first model and stopped at the
  // second.
  c.break_it(model("face-detector.onnx"));
  auto expected = c.expected;
  if (const auto at = expected.find("{path}"); at != std::string::npos) {
    expected.replace(at, 6, model("face-detector.onnx").string());
  }

  EXPECT_EQ(verify().error(), expected);
  // The failing file left no memo entry behind, so it is judged again.
  EXPECT_EQ(verify().error(), expected) << "second pass";

  // The speech model passed before the failure and was remembered: its
  // changed bytes are not read again.
  replace_keeping_stamp("ggml-large-v3.bin");
  // remove_all copes with each state the cases leave behind: no file, a regular file, a socket or
  // a folder.
  fs::remove_all(model("face-detector.onnx"));
  install("face-detector.onnx");
  install("word-aligner.onnx");
  // The speech model's bytes no longer match its digest, so this pass can succeed only if the
  // result from the failed pass was kept.
  const auto repaired = verify();
  EXPECT_TRUE(repaired.ok()) << repaired.error();
}

// The face detector fails in a different way in each case: not there, read to the end with a wrong
// digest, refused at the open, or refused at the first read. The first three kinds of message name
// the model or its path, while the last is the system text alone.
INSTANTIATE_TEST_SUITE_P(
    States, BrokenModelTest,
    ::testing::Values(
        BrokenModelCase{"Missing", [](const fs::path&) {}, "Install face-detector.onnx before processing videos."},
        BrokenModelCase{"OneByteChanged",
                        [](const fs::path& face) {
                          auto changed = contents.at("face-detector.onnx");
                          changed[10] = '!';
                          testing::write_file(face, changed);
                        },
                        checksum_failed("face-detector.onnx")},
        BrokenModelCase{"Empty", [](const fs::path& face) { testing::write_file(face, ""); },
                        checksum_failed("face-detector.onnx")},
        BrokenModelCase{"Unopenable", bind_socket,
                        "The model file {path} could not be opened: No such device or address."},
        BrokenModelCase{"Unreadable", [](const fs::path& face) { fs::create_directory(face); }, "Is a directory"}),
    [](const auto& info) { return info.param.name; });

// What happens to the face detector after a pass that verified all four.
struct LaterChangeCase {
  std::string name;
  // Takes the fixture itself, so a case can read and set times, replace bytes or run a pass of its
  // own before the final one.
  std::function<void(InstalledModelsTest&)> change;
  bool passes;
};

class LaterChangeTest : public InstalledModelsTest, public ::testing::WithParamInterface<LaterChangeCase> {};

TEST_P(LaterChangeTest, RereadsOnlyFilesWhoseSizeOrTimeChanged) {
  install_all();
  // This pass fills the memo; without it every file would be read in the final pass and the cases
  // could not tell the two paths apart.
  ASSERT_TRUE(verify().ok());

  GetParam().change(*this);

  const auto verified = verify();
  if (GetParam().passes) {
    EXPECT_TRUE(verified.ok()) << verified.error();
  } else {
    EXPECT_EQ(verified.error(), checksum_failed("face-detector.onnx"));
  }
}

// The second and third cases change the stamp in one part each, the time or the size, and either
// is enough for a new read that finds the wrong bytes. The first and last leave the remembered
// stamp in place, so the changed bytes go unnoticed.
INSTANTIATE_TEST_SUITE_P(Changes, LaterChangeTest,
                         ::testing::Values(
                             // Every file changed under its old stamp: none is read, so all still pass.
                             LaterChangeCase{"AllContentsUnderTheSameStamps",
                                             [](InstalledModelsTest& t) {
                                               for (const auto& [name, content] : contents)
                                                 t.replace_keeping_stamp(name);
                                             },
                                             true},
                             LaterChangeCase{"ContentAndTime",
                                             [](InstalledModelsTest& t) {
                                               auto time = t.modified("face-detector.onnx");
                                               t.replace_keeping_stamp("face-detector.onnx");
                                               // A full second later, so the stamps differ even
                                               // where a file system stores times coarsely. The
                                               // time was taken before the bytes were replaced.
                                               time.tv_sec += 1;
                                               t.set_modified("face-detector.onnx", time);
                                             },
                                             false},
                             LaterChangeCase{"ContentAndSize",
                                             [](InstalledModelsTest& t) {
                                               const auto time = t.modified("face-detector.onnx");
                                               testing::write_file(t.model("face-detector.onnx"),
                                                                   contents.at("face-detector.onnx") + "!");
                                               // The old time is put back, so the one added byte is
                                               // the only difference in the stamp.
                                               t.set_modified("face-detector.onnx", time);
                                             },
                                             false},
                             // A file read again because its time changed is remembered under the new time.
                             LaterChangeCase{"TimeThenContentUnderTheNewTime",
                                             [](InstalledModelsTest& t) {
                                               auto time = t.modified("face-detector.onnx");
                                               time.tv_sec += 1;
                                               t.set_modified("face-detector.onnx", time);
                                               // The bytes are still intact here, so the new time
                                               // leads to a read that passes and is remembered. The
                                               // replacement after it keeps that new time, and the
                                               // final pass must accept it without reading.
                                               ASSERT_TRUE(t.verify().ok());
                                               t.replace_keeping_stamp("face-detector.onnx");
                                             },
                                             true}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quesk::models
