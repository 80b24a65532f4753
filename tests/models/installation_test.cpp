/*
 * Runs install_model against a local HTTP server whose answers each test can script, and checks
 * the files left behind, the requests sent and the progress reported. A download goes into a
 * partial file, is checked against the model's digest and only then takes the final name. A
 * partial file left by a broken transfer is resumed with a Range request on the next run. The
 * fixture's install() clears the recorded requests and events first, so the expectations after it
 * concern that run alone. Replacing bytes_ changes what the default handler serves, but not the
 * digest expected in model_.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/crypto.h"
#include "core/files.h"
#include "http_server.h"
#include "models/models.h"
#include "support.h"

namespace quesk::models {
namespace {

using test::HttpServer;
using test::RecordedRequest;
using test::ScriptedAnswer;

// The pattern repeats after 97 bytes, a prime, so bytes written at a wrong offset differ unless
// the shift is a multiple of 97. With seed 'a' (97), byte 0 is 97 + 0 and byte 4 is 97 + 124 % 97
// = 124. Two seeds less than 256 apart give contents that differ in every byte.
std::shared_ptr<const std::string> model_bytes(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 31 % 97);
  return std::make_shared<const std::string>(std::move(bytes));
}

std::string digest_of(std::string_view bytes) {
  core::Sha256 hasher;
  hasher.update(bytes);
  return core::lower_hex(hasher.finish());
}

// An unreadable file becomes a marker text, so a comparison with the expected bytes fails with a
// readable message and the test goes on.
std::string read_all(const std::filesystem::path& path) {
  auto bytes = core::read_file(path);
  return bytes ? *bytes : std::string("<missing>");
}

class InstallModelTest : public testing::TemporaryFolderTest {
 protected:
  // The base class has to run first because it creates folder_. The digest is taken here, once, so
  // a test that swaps bytes_ for a new valid model must set model_.sha256 again.
  void SetUp() override {
    TemporaryFolderTest::SetUp();
    model_ = {"face-detector.onnx", server_.url("/models/version-RFB-320.onnx"), digest_of(*bytes_)};
  }

  // The model's bytes, with Range honoured, unless the test says otherwise.
  void answer_with(std::function<ScriptedAnswer(const RecordedRequest&)> script) {
    server_.set_handler(std::move(script));
  }

  Status install() {
    events_.clear();
    server_.clear_requests();
    return install_model(
        client_, folder_, model_, [this](const DownloadProgress& p) { events_.push_back(p); }, options_);
  }

  std::filesystem::path target() const { return folder_ / "face-detector.onnx"; }
  std::filesystem::path partial() const { return folder_ / "face-detector.partial"; }

  std::shared_ptr<const std::string> bytes_ = model_bytes(3'000'000, 'a');
  // Reads bytes_ at the time of each request, so a test can swap the contents without setting a
  // new handler. Declared after bytes_, it is also destroyed before it.
  HttpServer server_{[this](const RecordedRequest& r) { return test::serve_bytes(r, bytes_); }};
  core::http::Client client_ = std::move(*core::http::Client::create());
  ModelFile model_;
  // One second keeps the stalled case short and is where the "1 seconds" in its expected message
  // comes from.
  InstallOptions options_{.stall_limit = std::chrono::milliseconds(1000), .free_space = available_space};
  std::vector<DownloadProgress> events_;
};

TEST_F(InstallModelTest, DownloadsVerifiesAndMovesTheModelIntoPlaceThenLeavesItAlone) {
  ASSERT_TRUE(install());

  EXPECT_EQ(read_all(target()), *bytes_);
  EXPECT_FALSE(std::filesystem::exists(partial()));
  ASSERT_EQ(server_.requests().size(), 1U);
  // Without a partial file there is nothing to resume, so the whole model is requested.
  EXPECT_FALSE(server_.requests()[0].header("range"));
  EXPECT_FALSE(server_.requests()[0].header("user-agent"));
  ASSERT_FALSE(events_.empty());
  // Starting from 0 with a strict comparison means that even the first event must report some
  // bytes, and that no event repeats a count.
  std::uint64_t previous = 0;
  for (const auto& event : events_) {
    EXPECT_EQ(event.model, "face-detector.onnx");
    EXPECT_EQ(event.total, bytes_->size());
    EXPECT_GT(event.bytes, previous);
    previous = event.bytes;
  }
  EXPECT_EQ(events_.back().bytes, bytes_->size());

  // The model is now in place and verified, so the second run has to finish without any request or
  // progress event.
  ASSERT_TRUE(install());
  EXPECT_TRUE(server_.requests().empty()) << "a verified model is not asked for again";
  EXPECT_TRUE(events_.empty());
}

TEST_F(InstallModelTest, ABrokenOffDownloadKeepsItsPartialFileAndTheNextRunResumesFromIt) {
  struct BreakOff {
    const char* how;
    // A pointer to member lets one loop body set either cut_after or stall_after on the scripted
    // answer.
    std::optional<std::size_t> ScriptedAnswer::*limit;
    std::size_t at;
    std::string error;
  };
  const std::vector<BreakOff> cases = {
      {"cut", &ScriptedAnswer::cut_after, 1'200'000,
       "The connection to " + core::http::host_of(model_.url) + " broke off. Check the connection and try again."},
      {"stalled", &ScriptedAnswer::stall_after, 1'500'000,
       "The download from " + core::http::host_of(model_.url) +
           " stalled: nothing arrived for 1 seconds. Check the connection and try again."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    // The previous case ended with an installed model, and with that in place install() would send
    // no request at all.
    std::filesystem::remove(target());
    answer_with([this, &c](const RecordedRequest& r) {
      auto answer = test::serve_bytes(r, bytes_);
      answer.*c.limit = c.at;
      return answer;
    });
    const auto broken = install();
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), c.error);
    // Exactly the bytes that arrived are kept, because the next request takes its start from the
    // length of this file.
    EXPECT_EQ(read_all(partial()), bytes_->substr(0, c.at));
    EXPECT_FALSE(std::filesystem::exists(target()));

    answer_with([this](const RecordedRequest& r) { return test::serve_bytes(r, bytes_); });
    ASSERT_TRUE(install());
    EXPECT_EQ(server_.requests().at(0).header("range"), "bytes=" + std::to_string(c.at) + "-");
    ASSERT_FALSE(events_.empty());
    // Progress goes on from the kept bytes, and the total stays the size of the whole model: after
    // the cut at 1,200,000 it is 3,000,000, not the 1,800,000 still to come.
    EXPECT_GT(events_.front().bytes, c.at);
    EXPECT_EQ(events_.front().total, bytes_->size());
    EXPECT_EQ(read_all(target()), *bytes_);
    EXPECT_FALSE(std::filesystem::exists(partial()));
  }
}

// Large enough that the file is synced on the side while it arrives, and
// broken off with such a sync likely under way.
TEST_F(InstallModelTest, AModelSyncedWhileItArrivesIsWholeAfterABreakAndItsResume) {
  bytes_ = model_bytes(40 * 1024 * 1024, 'b');
  // SetUp hashed the 3,000,000 byte model, so the digest has to follow the new contents or the
  // resumed download would be refused.
  model_.sha256 = digest_of(*bytes_);
  const std::size_t cut_at = 36 * 1024 * 1024;
  answer_with([this, cut_at](const RecordedRequest& r) {
    auto answer = test::serve_bytes(r, bytes_);
    answer.cut_after = cut_at;
    return answer;
  });
  ASSERT_FALSE(install());
  EXPECT_EQ(read_all(partial()), bytes_->substr(0, cut_at));

  answer_with([this](const RecordedRequest& r) { return test::serve_bytes(r, bytes_); });
  ASSERT_TRUE(install());
  EXPECT_EQ(server_.requests().at(0).header("range"), "bytes=" + std::to_string(cut_at) + "-");
  EXPECT_EQ(read_all(target()), *bytes_);
  EXPECT_FALSE(std::filesystem::exists(partial()));
}

TEST_F(InstallModelTest, AResumeAnsweredWithTheWholeFileStartsAgainFromTheFirstByte) {
  testing::write_file(partial(), std::string(1000, 'x'));
  // An empty request carries no Range header, so the server sends the whole file although the
  // client asked for the part from byte 1000.
  answer_with([this](const RecordedRequest&) { return test::serve_bytes({}, bytes_); });
  ASSERT_TRUE(install());
  EXPECT_EQ(server_.requests().at(0).header("range"), "bytes=1000-");
  EXPECT_LE(events_.front().bytes, 1024U * 1024U) << "events count from 0";
  EXPECT_EQ(events_.front().total, bytes_->size());
  // The 1000 x bytes must be overwritten; with the answer appended to them the digest would not
  // match.
  EXPECT_EQ(read_all(target()), *bytes_);
}

TEST_F(InstallModelTest, RefusesAResumeRangeThatDoesNotStartWhereThePartialFileEnds) {
  const std::string kept(1000, 'x');
  const std::vector<std::pair<std::string, std::optional<std::string>>> ranges = {
      {"starts at 0", "bytes 0-2999999/3000000"},
      {"missing", std::nullopt},
      {"not printable", "bytes 1000-\x01/3000000"},
      {"another unit", "items 1000-2999999/3000000"},
  };
  for (const auto& [name, range] : ranges) {
    testing::write_file(partial(), kept);
    answer_with([&](const RecordedRequest& r) {
      auto answer = test::serve_bytes(r, bytes_);
      // Replaces the whole header list, so that the case alone decides what Content-Range says or
      // whether it is there.
      answer.headers = {{"Content-Type", "application/octet-stream"}};
      if (range) answer.headers.emplace_back("Content-Range", *range);
      return answer;
    });
    const auto installed = install();
    ASSERT_FALSE(installed) << name;
    EXPECT_EQ(installed.error(), "The model server returned an invalid resume range.") << name;
    // A refused range costs nothing: the partial file keeps its bytes for a later run, and nothing
    // from the answer is written to it.
    EXPECT_EQ(read_all(partial()), kept) << name;
    EXPECT_TRUE(events_.empty()) << name;
  }
}

TEST_F(InstallModelTest, AFileWithAnotherDigestIsThrownAwayAndNeverTakesTheModelsName) {
  // The server still sends its usual bytes, so the transfer succeeds and the digest check is what
  // fails. The message names the partial file because the check comes before the move.
  model_.sha256 = digest_of("other bytes");
  const auto installed = install();
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(),
            "Model checksum verification failed for face-detector.partial. Resume setup to repair it.");
  EXPECT_FALSE(std::filesystem::exists(partial()));
  EXPECT_FALSE(std::filesystem::exists(target()));
}

TEST_F(InstallModelTest, ARangeBeyondTheEndMovesAWholePartialFileOrStartsOver) {
  // All the bytes are there but the move has not happened. The request starts at 3,000,000, one
  // past the last byte, so nothing more arrives; the file is verified as it is and moved, without
  // a progress event.
  testing::write_file(partial(), *bytes_);
  ASSERT_TRUE(install());
  EXPECT_EQ(server_.requests().at(0).header("range"), "bytes=3000000-");
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(read_all(target()), *bytes_);
  EXPECT_FALSE(std::filesystem::exists(partial()));

  // The installed model has to go, or the run would end before looking at the partial file. Ten
  // bytes too many cannot be completed by a resume, so the file is discarded and the user is told
  // to run setup again.
  std::filesystem::remove(target());
  testing::write_file(partial(), std::string(bytes_->size() + 10, 'x'));
  const auto installed = install();
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "The interrupted model must restart. Run setup again.");
  EXPECT_FALSE(std::filesystem::exists(partial()));

  ASSERT_TRUE(install());
  EXPECT_FALSE(server_.requests().at(0).header("range")) << "the next installation starts from byte 0";
}

TEST_F(InstallModelTest, ADamagedModelIsReplacedOnlyByAVerifiedOne) {
  const std::string damaged = bytes_->substr(0, 1000) + "damaged";
  testing::write_file(target(), damaged);
  const auto good = bytes_;
  // Same length, other seed: the download completes and then fails against the digest of the good
  // bytes. The damaged file must survive that, as it is replaced only once a verified one is
  // ready.
  bytes_ = model_bytes(good->size(), 'q');
  ASSERT_FALSE(install());
  EXPECT_EQ(read_all(target()), damaged);

  bytes_ = good;
  ASSERT_TRUE(install());
  EXPECT_EQ(read_all(target()), *good);
}

TEST_F(InstallModelTest, AnAnswerWithoutALengthReportsNoTotal) {
  answer_with([this](const RecordedRequest& r) {
    auto answer = test::serve_bytes(r, bytes_);
    // A chunked answer carries no length, so the total is unknown and left empty instead of being
    // reported as 0.
    answer.chunked = true;
    return answer;
  });
  ASSERT_TRUE(install());
  ASSERT_FALSE(events_.empty());
  for (const auto& event : events_) EXPECT_EQ(event.total, std::nullopt);
  EXPECT_EQ(read_all(target()), *bytes_);
}

TEST_F(InstallModelTest, AFailingStatusNamesTheTablesAddressNotTheRedirectedOne) {
  for (const int status : {404, 503}) {
    // The model's own address redirects and the address it leads to fails, which gives the two
    // requests counted below. The error must be built from the address in the table, since the
    // redirected one carries a signature in its query.
    answer_with([&](const RecordedRequest& r) {
      if (r.path() == "/models/version-RFB-320.onnx") {
        return ScriptedAnswer::redirect(302, "/signed/model?X-Signature=secret");
      }
      return ScriptedAnswer::text(status, "no");
    });
    const auto installed = install();
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), core::http::status_failure_text(model_.url, status));
    EXPECT_EQ(installed.error().find("secret"), std::string::npos);
    EXPECT_EQ(server_.requests().size(), 2U);
  }
  EXPECT_FALSE(std::filesystem::exists(partial()));
}

TEST_F(InstallModelTest, AFullDiskIsRefusedBeforeTheFirstByteOrNamedWhenWritingFails) {
  // 2 MiB free against 3,000,000 bytes. The message divides by 1024 * 1024, so 3,000,000 becomes
  // 2.9 and the free space 2.0.
  options_.free_space = [](const std::filesystem::path&) { return std::optional<std::uint64_t>(2 * 1024 * 1024); };
  const auto refused = install();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "There is not enough free space for face-detector.onnx: it needs 2.9 MB and 2.0 MB is free.");
  EXPECT_FALSE(std::filesystem::exists(partial()));

  // A file size limit makes writes past 1 MiB fail as on a full disk.
  options_.free_space = available_space;
  rlimit size_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &size_limit), 0);
  // By default this signal ends the process when a write passes the limit. Ignored, it lets the
  // write fail with EFBIG, which is the "File too large" expected below.
  const auto previous_signal = ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit stays as it was, because a process without
  // privileges could not raise it again afterwards.
  const rlimit small{1 << 20, size_limit.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and judged after the limit and the signal handling are restored, because a
  // failing ASSERT leaves the test at once and would pass the small limit on to later tests.
  const auto full = install();
  ::setrlimit(RLIMIT_FSIZE, &size_limit);
  ::signal(SIGXFSZ, previous_signal);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error(), "face-detector.partial could not be written in " + folder_.string() + ": File too large");
}

TEST_F(InstallModelTest, AModelsFolderThatCannotHoldFilesIsNamed) {
  // A file where the folder should be: root may write anywhere else.
  const auto not_a_folder = folder_ / "models";
  testing::write_file(not_a_folder, "");
  const auto installed = install_model(
      client_, not_a_folder, model_, [](const DownloadProgress&) {}, options_);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(),
            "face-detector.partial could not be written in " + not_a_folder.string() + ": Not a directory");
}

// Links or a pipe planted at the partial and final names: nothing outside the
// models folder is written, and the model lands inside it as a file of its own.
TEST_F(InstallModelTest, NamesPlantedInTheModelsFolderNeverSendTheDownloadElsewhere) {
  // A sibling of the test's folder, so TearDown does not remove it and the test does so itself at
  // the end.
  const std::filesystem::path outside = folder_.string() + "-outside";
  std::filesystem::create_directories(outside);
  const std::string kept = "someone else's file";
  struct Case {
    const char* name;
    std::function<void()> plant;
  };
  // Creates a real file outside under the same name and puts a link to it at the given place, so a
  // write that followed the link would show in that file.
  const auto link_out = [&](const std::filesystem::path& at, std::string_view bytes) {
    testing::write_file(outside / at.filename(), bytes);
    std::filesystem::create_symlink(outside / at.filename(), at);
  };
  // The link to the model's own bytes would pass a digest check but must still become a regular
  // file. The dangling link would create a file outside if it were opened for writing, and a pipe
  // without a reader would block such an open.
  const Case cases[] = {
      {"a link at the partial name", [&] { link_out(partial(), kept); }},
      {"a link at the final name", [&] { link_out(target(), kept); }},
      {"a link at the final name to the model's own bytes", [&] { link_out(target(), *bytes_); }},
      {"links at both names",
       [&] {
         link_out(partial(), kept);
         link_out(target(), kept);
       }},
      {"a dangling link at the partial name",
       [&] { std::filesystem::create_symlink(outside / "not-yet.partial", partial()); }},
      {"a pipe at the partial name", [&] { ASSERT_EQ(::mkfifo(partial().c_str(), 0600), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(outside);
    std::filesystem::create_directories(outside);
    // Removing a link removes the link itself, not the file it points to.
    std::filesystem::remove(partial());
    std::filesystem::remove(target());
    c.plant();
    // Records the outside files after planting, so the comparison below covers whatever this case
    // put there.
    std::vector<std::pair<std::filesystem::path, std::string>> before;
    for (const auto& entry : std::filesystem::directory_iterator(outside))
      before.emplace_back(entry.path(), read_all(entry.path()));

    const auto installed = install();
    ASSERT_TRUE(installed) << installed.error();
    // symlink_status does not follow links. A link to a correct file would pass the byte
    // comparison on the next line, so the kind of file is checked separately.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target())));
    EXPECT_EQ(read_all(target()), *bytes_);
    // Also asked without following links, because a dangling link left at the partial name would
    // otherwise look like no file.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(partial())));
    for (const auto& [file, bytes] : before) EXPECT_EQ(read_all(file), bytes) << file;
    EXPECT_FALSE(std::filesystem::exists(outside / "not-yet.partial"));
    ASSERT_EQ(server_.requests().size(), 1U);
    // The length of a file behind a link must not be taken as the start of a resume, so each case
    // downloads from byte 0.
    EXPECT_FALSE(server_.requests()[0].header("range")) << "a resume from a file outside";
  }
  std::filesystem::remove_all(outside);
}

TEST(PartialFileTest, ReplacesTheExtensionOfTheModelsName) {
  const std::filesystem::path folder = "/models";
  // The last extension is replaced, not added to: "ggml-large-v3.bin" becomes
  // "ggml-large-v3.partial".
  EXPECT_EQ(partial_file_of(folder, {"ggml-large-v3.bin", "", ""}), "/models/ggml-large-v3.partial");
  EXPECT_EQ(partial_file_of(folder, {"word-aligner.onnx", "", ""}), "/models/word-aligner.partial");
}

}  // namespace
}  // namespace quesk::models
