/*
 * Runs check_for_update against a local HTTP server, with real Ed25519 tokens and minisign
 * signatures, and checks what it answers, asks for and leaves on disk. The fixture holds the
 * state: offer() signs claims and stores the document in metadata_, answer() serves that and
 * package_, and check() runs the update with settings_ and jobs_. The server reads those members
 * when a request comes in, so a test arranges them before it calls check(). signature_ has to be
 * set before claims(), which puts it into the claims. The last two tests need no server and cover
 * the address and the order of versions.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto.h"
#include "core/files.h"
#include "engine_support.h"
#include "http_server.h"
#include "offline_updates/updates.h"
#include "token_support.h"

namespace quesk::offline_updates {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using test::HttpServer;
using test::RecordedRequest;
using test::ScriptedAnswer;

constexpr std::uint64_t now_ms = 1'800'000'000'000;
// The path ends in the running version, so it has to agree with settings_.version; otherwise
// answer() gives 404.
constexpr std::string_view metadata_path = "/api/v1/updates/offline/linux/x86_64/1.0.4";
constexpr std::string_view package_path = "/releases/queskcut-offline_1.0.5_amd64.deb";

std::string sha256_of(std::string_view bytes) {
  core::Sha256 digest;
  digest.update(bytes);
  return core::lower_hex(digest.finish());
}

// Keys and signatures as the release process makes them, with Debian's minisign.
struct MinisignSigner {
  // Holds the key pair and the latest signature, so two signers need two folders.
  fs::path folder;
  explicit MinisignSigner(fs::path at) : folder(std::move(at)) {
    // -W makes a key without a password, so minisign does not stop to ask for one.
    engine_test::make({"minisign", "-G", "-W", "-p", (folder / "key.pub").string(), "-s", (folder / "key").string()});
  }
  // Encodes the whole key file, its comment line included, and not just the key on its second
  // line.
  std::string public_key_file() const { return base64(engine_test::read_text(folder / "key.pub")); }
  // Base64 of the .minisig file of `file`.
  std::string sign(const fs::path& file, bool legacy, const std::string& trusted_comment = "timestamp:1 file:pkg") {
    // Each call writes to this same path, so the file on disk belongs to the latest signature.
    const auto signature = folder / "package.minisig";
    std::vector<std::string> argv = {"minisign", "-S",           "-s", (folder / "key").string(),
                                     "-m",       file.string(),  "-x", signature.string(),
                                     "-t",       trusted_comment};
    // The option goes in right after -S. The legacy form signs the file's own bytes, while the
    // default form signs a hash of them.
    if (legacy) argv.insert(argv.begin() + 2, "-l");
    engine_test::make(argv);
    return base64(engine_test::read_text(signature));
  }
};

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = engine_test::temp_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "signer");
    fs::create_directories(root_ / "other");
    signer_ = std::make_unique<MinisignSigner>(root_ / "signer");
    // 400,007 bytes in all, so the download is far larger than the metadata.
    package_ = std::string(400'000, 'p') + "package";
    ASSERT_TRUE(core::write_file_atomically(root_ / "package.deb", package_));
    signature_ = signer_->sign(root_ / "package.deb", false);

    // server_ is a member and already exists when SetUp runs, so its origin can be read here.
    settings_ = {.origin = server_.origin(),
                 .release_keys = key_map(release_key_),
                 .updater_key = signer_->public_key_file(),
                 .version = "1.0.4",
                 .updates_dir = root_ / "data" / "updates",
                 .client = {},
                 .stall_limit = std::chrono::milliseconds(2000),
                 .now_ms = [] { return now_ms; }};
    jobs::JobPaths paths;
    jobs_ = std::make_unique<jobs::JobContext>(jobs::JobContext{
        paths, queue_, jobs::WorkGate::create(), [](std::string_view, std::string_view) { return Status{}; }});
  }

  // Reads signature_ and package_ at the moment of the call, so a test that signs again must do so
  // first. exp is one hour past the fixed clock, 1'800'003'600.
  json::Value claims(const std::string& version = "1.0.5") const {
    return {{"iss", "quesk"},
            {"aud", "quesk-updater"},
            {"edition", "offline"},
            {"channel", "offline-stable"},
            {"platform", "linux"},
            {"architecture", "x86_64"},
            {"exp", now_ms / 1000 + 3600},
            {"version", version},
            {"url", server_.url(package_path)},
            {"signature", signature_},
            {"sha256", sha256_of(package_)},
            {"notes", "\n Faster clips. \n"}};
  }

  // The service's answer: the signed claims, and the release document beside them.
  void offer(const json::Value& signed_claims, json::Value document = {}) {
    // Without a document of its own, a test gets one that repeats the claims' version, address and
    // signature under linux-x86_64, so the claims and the document agree.
    if (document.is_null()) {
      document = {{"version", signed_claims["version"]},
                  {"platforms",
                   {{"linux-x86_64", {{"url", signed_claims["url"]}, {"signature", signed_claims["signature"]}}}}}};
    }
    // Added to a test's own document as well, so that a document which contradicts the claims
    // still carries a true token.
    document["signed_metadata"] = token(release_key_, header_segment(), base64url(json::write_value(signed_claims)));
    metadata_ = json::write_value(document);
  }

  ScriptedAnswer answer(const RecordedRequest& request) {
    if (request.path() == metadata_path) {
      // Any status other than 200 goes out with an empty body, whatever metadata_ holds.
      if (metadata_status_ != 200) return ScriptedAnswer::text(metadata_status_, "");
      return ScriptedAnswer::text(200, metadata_);
    }
    if (request.path() == package_path) {
      // Runs after the package has been asked for and before it is sent, which lets a test change
      // the state in the middle of an install.
      if (on_package_) on_package_();
      return ScriptedAnswer::text(200, package_);
    }
    return ScriptedAnswer::text(404, "");
  }

  Result<json::Value> check(bool install) { return check_for_update(settings_, *jobs_, install); }

  bool package_asked() const {
    for (const auto& request : server_.requests()) {
      if (request.path() == package_path) return true;
    }
    return false;
  }

  // The updates folder may be absent or empty. Any entry counts as kept, so a partial download
  // left behind would fail the test too.
  bool nothing_kept() const { return !fs::exists(settings_.updates_dir) || fs::is_empty(settings_.updates_dir); }

  fs::path root_;
  SigningKey release_key_{7};
  std::unique_ptr<MinisignSigner> signer_;
  std::string package_;
  std::string signature_;
  std::string metadata_;
  int metadata_status_ = 200;
  std::function<void()> on_package_;
  // Declared after the members that answer() reads, so it is destroyed before them.
  HttpServer server_{[this](const RecordedRequest& r) { return answer(r); }};
  UpdateSettings settings_;
  jobs::WakeChannel wake_;
  // queue_ is built from wake_, so wake_ has to be declared first.
  jobs::JobQueue queue_{wake_};
  std::unique_ptr<jobs::JobContext> jobs_;
};

TEST_F(UpdateCheckTest, OffersANewerSignedReleaseWithItsTrimmedNotes) {
  offer(claims());
  auto offered = check(false);
  ASSERT_TRUE(offered) << offered.error();
  // The answer is compared as text, with its members in alphabetical order and the line breaks and
  // blanks around the notes gone.
  EXPECT_EQ(json::write_value(*offered),
            R"({"available":true,"installed":false,"notes":"Faster clips.","version":"1.0.5"})");
  EXPECT_FALSE(package_asked());
  ASSERT_EQ(server_.requests().size(), 2U) << "the metadata, then the release document at the same address";
  EXPECT_FALSE(server_.requests()[0].header("user-agent"));
  EXPECT_FALSE(server_.requests()[0].header("authorization"));
}

TEST_F(UpdateCheckTest, AnswersNothingOfferedForNoContentAnOlderReleaseOrTheRunningOne) {
  metadata_status_ = 204;
  EXPECT_EQ(json::write_value(*check(true)), R"({"available":false})");
  metadata_status_ = 200;
  // A valid, unexpired token and document for a release that is not newer: a replay.
  for (const std::string version : {"1.0.3", "1.0.4", "1.0.4-rc.1"}) {
    offer(claims(version));
    auto answered = check(true);
    ASSERT_TRUE(answered) << version << ": " << answered.error();
    EXPECT_EQ(json::write_value(*answered), R"({"available":false})") << version;
  }
  EXPECT_FALSE(package_asked());
  EXPECT_TRUE(nothing_kept());
}

TEST_F(UpdateCheckTest, RefusesMetadataThatIsMissingUntrustedOrForAnotherTarget) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    // An empty sentence means that only the start of the error is compared, because the rest
    // describes what the parser met.
    std::string sentence;
  };
  const std::vector<Case> cases = {
      {"404", [&] { metadata_status_ = 404; }, core::http::status_error_text(404, server_.url(metadata_path))},
      {"not JSON", [&] { metadata_ = "<html>"; }, ""},
      {"no signed metadata", [&] { metadata_ = R"({"version":"1.0.5"})"; }, "The update metadata was not signed."},
      {"signed metadata not text", [&] { metadata_ = R"({"signed_metadata":5})"; },
       "The update metadata was not signed."},
      {"another signer",
       [&] {
         offer(claims());
         // The token stays signed by the fixture's key, while the build now trusts a different key
         // under the same kid.
         settings_.release_keys = key_map(SigningKey(9));
       },
       "The update metadata is not signed by a trusted release key."},
      {"changed payload",
       [&] {
         offer(claims());
         auto document = *json::parse_value(metadata_);
         auto token_text = document["signed_metadata"].get<std::string>();
         auto changed = claims();
         changed["version"] = "9.0.0";
         // The text between the two dots is the payload. The header with its dot and the signature
         // with its dot are kept, so the signature no longer matches the text before it.
         const auto first = token_text.find('.'), last = token_text.rfind('.');
         document["signed_metadata"] =
             token_text.substr(0, first + 1) + base64url(json::write_value(changed)) + token_text.substr(last);
         metadata_ = json::write_value(document);
       },
       "The update metadata is not signed by a trusted release key."},
      {"windows",
       [&] {
         auto c = claims();
         c["platform"] = "windows";
         offer(c);
       },
       "The update metadata is expired or names another target."},
      {"another channel",
       [&] {
         auto c = claims();
         c["channel"] = "offline-beta";
         offer(c);
       },
       "The update metadata is expired or names another target."},
      {"claims differ from the document",
       [&] {
         auto c = claims();
         // The token is valid, and only the address in the document differs from the signed one.
         // That isolates the comparison of the claims with the document, and shows that a document
         // without platforms is read too.
         offer(c, {{"version", "1.0.5"}, {"url", server_.url("/releases/other.deb")}, {"signature", signature_}});
       },
       "The release changed during verification. Check for updates again."},
  };
  for (const auto& c : cases) {
    // Puts back the status and the keys that an earlier case may have changed. metadata_ needs no
    // reset: the cases answered with 200 write it themselves.
    metadata_status_ = 200;
    settings_.release_keys = key_map(release_key_);
    c.arrange();
    auto answered = check(true);
    ASSERT_FALSE(answered) << c.name;
    if (c.sentence.empty()) {
      EXPECT_TRUE(answered.error().starts_with("error decoding response body: ")) << answered.error();
    } else {
      EXPECT_EQ(answered.error(), c.sentence) << c.name;
    }
  }
  EXPECT_FALSE(package_asked());
  EXPECT_TRUE(nothing_kept());
}

TEST_F(UpdateCheckTest, KeepsAVerifiedPackageInEitherSignatureFormAndRemovesTheOlderOne) {
  fs::create_directories(settings_.updates_dir);
  ASSERT_TRUE(core::write_file_atomically(settings_.updates_dir / "queskcut-offline_1.0.4_amd64.deb", "old"));
  // In the second round the folder already holds the 1.0.5 package from the first, so installing
  // again over the same name is covered as well.
  for (const bool legacy : {false, true}) {
    // Has to come before offer(claims()), because the claims carry signature_.
    signature_ = signer_->sign(root_ / "package.deb", legacy);
    offer(claims());
    auto installed = check(true);
    ASSERT_TRUE(installed) << installed.error();
    // The package is kept under the last part of its address.
    const auto kept = settings_.updates_dir / "queskcut-offline_1.0.5_amd64.deb";
    EXPECT_EQ(json::write_value(*installed),
              R"({"available":true,"installed":true,"notes":"Faster clips.","package":)" +
                  json::write_value(kept.string()) + R"(,"version":"1.0.5"})");
    EXPECT_EQ(engine_test::read_text(kept), package_);
    // The count covers temporary files as well as the 1.0.4 package put there above.
    EXPECT_EQ(std::distance(fs::directory_iterator(settings_.updates_dir), fs::directory_iterator()), 1)
        << "only the new package stays";
    EXPECT_TRUE(jobs_->gate->refuse_while_updating()) << "the update mark is released";
  }
}

TEST_F(UpdateCheckTest, KeepsNothingThatFailsTheSignatureOrTheDigest) {
  struct Case {
    std::string name;
    std::function<void(json::Value& claims)> arrange;
    std::string sentence;
  };
  // The claims handed to each case are good, and the change is signed into the token afterwards.
  // The metadata is therefore accepted, and the refusal has to come from the package checks.
  const std::vector<Case> cases = {
      {"signed by another key",
       [&](json::Value& c) {
         // A minisign signature names its key, so one from another pair is told apart from one
         // that fails to verify.
         MinisignSigner other(root_ / "other");
         c["signature"] = signature_ = other.sign(root_ / "package.deb", false);
       },
       "The update package was signed with another key."},
      {"trusted comment changed",
       [&](json::Value& c) {
         auto file = engine_test::read_text(root_ / "signer" / "package.minisig");
         file.replace(file.find("trusted comment: ") + 17, 9, "timestamp");
         // The trusted comment has a signature of its own, so changing file:pkg to file:xyz must
         // be refused although the package itself is untouched.
         file.replace(file.find("file:pkg"), 8, "file:xyz");
         c["signature"] = signature_ = base64(file);
       },
       "The update package signature did not verify."},
      {"wrong digest", [&](json::Value& c) { c["sha256"] = sha256_of("other"); },
       "The update checksum did not match the signed metadata."},
      {"digest in upper case",
       [&](json::Value& c) {
         auto digest = sha256_of(package_);
         // The digest is the right one and only its letters differ, so the comparison takes
         // lower-case hex alone.
         for (auto& ch : digest) ch = static_cast<char>(std::toupper(ch));
         c["sha256"] = digest;
       },
       "The update checksum did not match the signed metadata."},
  };
  for (const auto& c : cases) {
    // An earlier case may have left another signature in signature_, and the trusted comment case
    // reads the file that this call writes. It must run before claims().
    signature_ = signer_->sign(root_ / "package.deb", false);
    auto signed_claims = claims();
    c.arrange(signed_claims);
    offer(signed_claims);
    auto installed = check(true);
    ASSERT_FALSE(installed) << c.name;
    EXPECT_EQ(installed.error(), c.sentence) << c.name;
    EXPECT_TRUE(nothing_kept()) << c.name;
  }
}

TEST_F(UpdateCheckTest, InstallsOnlyWhileNoWorkIsActive) {
  offer(claims());
  const auto project = core::Uuid::generate_v4();

  queue_.set_running(project);
  auto running = check(true);
  ASSERT_FALSE(running);
  EXPECT_EQ(running.error(), "Finish or cancel active work before installing an update.");
  // Clears the running job, so that the next refusal can only come from the gate.
  queue_.set_running(std::nullopt);
  EXPECT_FALSE(package_asked()) << "refused before downloading";

  {
    // The returned value is held to the end of the braces and stands for an export under way.
    // While it lives the install is refused, with a sentence that does not offer to cancel;
    // leaving the braces frees the gate for the last part.
    auto exporting = jobs_->gate->refuse_while_updating();
    auto busy = check(true);
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error(), "Finish active work before installing an update.");
    EXPECT_FALSE(package_asked());
  }

  // The project starts running while the package is being served, after the first look at the
  // queue has passed. The refusal therefore shows that active work is checked again after the
  // download, and that the downloaded file is then removed.
  on_package_ = [&] { queue_.set_running(project); };
  auto started_meanwhile = check(true);
  ASSERT_FALSE(started_meanwhile);
  EXPECT_EQ(started_meanwhile.error(), "Finish or cancel active work before installing an update.");
  EXPECT_TRUE(package_asked());
  EXPECT_TRUE(nothing_kept());
  EXPECT_TRUE(jobs_->gate->refuse_while_updating()) << "the update mark is released";
}

TEST_F(UpdateCheckTest, ABuildWithoutAnUpdateServiceAsksNothing) {
  // An empty origin is what marks a build without an update service.
  settings_.origin.clear();
  // The page checks at every start: that check is not a failure, an install is.
  const auto checked = check(false);
  ASSERT_TRUE(checked) << checked.error();
  EXPECT_EQ(*checked, (json::Value{{"available", false}, {"set_up", false}}));
  const auto installed = check(true);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "Updates are not set up in this build of QueskCut.");
  EXPECT_TRUE(server_.requests().empty());
}

TEST(UpdateAddressTest, JoinsTheFivePartsUnescaped) {
  EXPECT_EQ(build_update_url("https://updates.example", "offline", "linux", "x86_64", "1.0.4"),
            "https://updates.example/api/v1/updates/offline/linux/x86_64/1.0.4");
}

TEST(VersionOrderTest, ComparesSemanticVersions) {
  struct Case {
    std::string version, running;
    // No value means that one of the two versions can't be read, which is a different answer from
    // not newer.
    std::optional<bool> newer;
  };
  // Numeric parts are compared as numbers, so 1.0.10 is above 1.0.9 and rc.2 is below rc.10,
  // although as text "10" sorts before "2". With equal beginnings the longer pre-release wins,
  // text after a plus is ignored, and a leading v or a missing third number makes the version
  // unreadable.
  const std::vector<Case> cases = {
      {"1.0.5", "1.0.4", true},
      {"1.0.4", "1.0.4", false},
      {"1.0.3", "1.0.4", false},
      {"1.1.0", "1.0.9", true},
      {"2.0.0", "1.99.99", true},
      {"1.0.10", "1.0.9", true},
      {"1.0.5-rc.1", "1.0.4", true},
      {"1.0.4-rc.1", "1.0.4", false},
      {"1.0.4", "1.0.4-rc.1", true},
      {"1.0.4-rc.2", "1.0.4-rc.10", false},
      {"1.0.4-rc.1.1", "1.0.4-rc.1", true},
      {"1.0.5+build.7", "1.0.5", false},
      {"v1.0.5", "1.0.4", std::nullopt},
      {"1.0", "1.0.4", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_newer_version(c.version, c.running), c.newer) << c.version << " vs " << c.running;
}

}  // namespace
}  // namespace quesk::offline_updates
