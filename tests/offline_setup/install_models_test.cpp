/*
 * Runs the model installation against a local HTTP server and the engine program, and checks the
 * files, requests and progress events that result. One ModelServer serves the whole program: it
 * generates the model bytes, writes a table with their addresses and digests, and names that table
 * in the environment before the first test. The fixture gives a test its own root folder, job
 * context and event list, but requests and served bytes are shared, so the log is cleared and
 * swapped bytes are put back. The tests cover a full installation, refusals, damaged downloads and
 * reinstalls that were cut off.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/crypto.h"
#include "core/files.h"
#include "engine_support.h"
#include "http_server.h"
#include "models/models.h"
#include "offline_setup/readiness.h"
#include "offline_setup/setup.h"

namespace quesk::offline_setup {
namespace {

namespace fs = std::filesystem;
using test::HttpServer;
using test::RecordedRequest;

// The position ties everything together: model i has its content in bytes[i], its address at
// /model-i and its row at place i of the table. Reordering the names changes what the tests with
// fixed indexes refer to.
const std::vector<std::string> model_names = {"ggml-large-v3.bin", "face-detector.onnx", "subject-detector.onnx",
                                              "word-aligner.onnx"};

// The four generated models, served at addresses of another name, as the
// real download locations are.
struct ModelServer {
  // A test may swap an entry for damaged content and restore the old pointer afterwards. The
  // digests in the table were taken from the original content, so swapped bytes fail the checksum.
  std::vector<std::shared_ptr<const std::string>> bytes;
  std::unique_ptr<HttpServer> server;

  ModelServer() {
    for (std::size_t i = 0; i < model_names.size(); ++i) {
      // The sizes run from 300000 to 303000 in steps of 1000, so the total in an event tells which
      // model it belongs to.
      std::string content(300'000 + i * 1000, '\0');
      // The factor runs from 3 to 6, so the contents differ as well: byte 1 is 3 in the first
      // model and 4 in the second.
      for (std::size_t j = 0; j < content.size(); ++j) content[j] = static_cast<char>(j * (i + 3) % 251);
      bytes.push_back(std::make_shared<const std::string>(std::move(content)));
    }
    // The entry is looked up at each request, so a swap takes effect at once. The handler keeps a
    // pointer to this object, which therefore must not move or end before the server does.
    server = std::make_unique<HttpServer>([this](const RecordedRequest& r) {
      // The number after the prefix is the index, so "/model-2" serves bytes[2].
      return test::serve_bytes(r, bytes.at(std::stoul(r.path().substr(std::string("/model-").size()))));
    });
    // The table of this process, read once: it must name this server before any test reads it.
    json::Value table = json::Value::array();
    // The server must be running by now, since its address goes into the rows.
    for (std::size_t i = 0; i < model_names.size(); ++i) {
      core::Sha256 digest;
      digest.update(*bytes[i]);
      table.push_back({{"name", model_names[i]},
                       {"url", server->url("/model-" + std::to_string(i))},
                       {"sha256", core::lower_hex(digest.finish())}});
    }
    const auto file = engine_test::temp_folder("model-table") / "models.json";
    // A constructor cannot use the ASSERT macros, so a table that cannot be written is reported by
    // throwing.
    if (!core::write_file_atomically(file, json::write_value(table))) throw std::runtime_error("table");
    ::setenv("QUESK_MODEL_TABLE", file.c_str(), 1);
  }
};

ModelServer& model_server() {
  // Built at the first call and kept until the program ends, because the table is read once and
  // must go on naming a live server.
  static ModelServer served;
  return served;
}

// Before any test of this program reads the table.
class ModelServerEnvironment : public ::testing::Environment {
  void SetUp() override { model_server(); }
};
// Initialised before main, which registers the environment in time for the run. GoogleTest takes
// ownership of the object, so it is not deleted here.
[[maybe_unused]] const auto* const model_server_environment =
    ::testing::AddGlobalTestEnvironment(new ModelServerEnvironment);

struct SentEvent {
  std::string name;
  json::Value payload;
};

class InstallModelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Requests of an earlier test would otherwise be counted in this one.
    served_.server->clear_requests();
    root_ = engine_test::temp_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "models");
    jobs::JobPaths paths;
    paths.app_data = root_;
    paths.library_root = root_ / "library";
    paths.engine.program = QUESK_ENGINE_PATH;
    paths.engine.tools = {"/usr/bin/ffmpeg", "/usr/bin/ffprobe", root_ / "models", root_ / "jobs",   root_ / "sources",
                          root_ / "presets", root_ / "media",    root_ / "brand",  root_ / "library"};
    // The job context comes first because the setup context is built on it. Tests later change
    // jobs_->paths, and install_models sees the change through context_.
    jobs_ = std::make_unique<jobs::JobContext>(jobs::JobContext{paths, queue_, jobs::WorkGate::create(), sink()});
    context_ = std::make_unique<SetupContext>(SetupContext{.jobs = *jobs_});
  }

  core::EventSink sink() {
    // The sink captures the fixture, so it may not be called after the test has ended. It shares
    // its lock with events(), which keeps the list whole even if events come from another thread.
    return [this](std::string_view name, std::string_view payload) -> Status {
      auto value = json::parse_value(payload);
      const std::lock_guard lock(mutex_);
      // A payload that is not JSON is stored as null, so the comparisons in the test fail on it
      // instead of the sink.
      events_.push_back({std::string(name), value ? *value : json::Value()});
      return {};
    };
  }

  // Returns a copy, so a test can go through it without holding the lock.
  std::vector<SentEvent> events() {
    const std::lock_guard lock(mutex_);
    return events_;
  }

  ModelServer& served_ = model_server();
  fs::path root_;
  // Declared before queue_, which is built from it, since members are initialised in the order of
  // declaration.
  jobs::WakeChannel wake_;
  jobs::JobQueue queue_{wake_};
  std::unique_ptr<jobs::JobContext> jobs_;
  std::unique_ptr<SetupContext> context_;
  std::mutex mutex_;
  std::vector<SentEvent> events_;
};

TEST_F(InstallModelsTest, BringsTheFourModelsInTableOrderThenAskTheEngineAndASecondRunSendsNothing) {
  ASSERT_TRUE(install_models(*context_));

  for (std::size_t i = 0; i < model_names.size(); ++i) {
    EXPECT_EQ(engine_test::read_text(root_ / "models" / model_names[i]), *served_.bytes[i]) << model_names[i];
  }
  const auto requests = served_.server->requests();
  ASSERT_EQ(requests.size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(requests[i].path(), "/model-" + std::to_string(i));

  // Events of one model after the other, each reaching its total, named by the model.
  std::size_t model = 0;
  // Holds the last count seen for the current model. When an event names another model, this count
  // must equal the full size of the one before, and counting starts again from 0.
  std::uint64_t bytes = 0;
  for (const auto& event : events()) {
    ASSERT_EQ(event.name, "offline:download");
    if (event.payload["model"] != model_names[model]) {
      EXPECT_EQ(bytes, served_.bytes[model]->size());
      ++model;
      bytes = 0;
    }
    ASSERT_LT(model, 4U);
    EXPECT_EQ(event.payload["model"], model_names[model]);
    EXPECT_EQ(event.payload["total"], served_.bytes[model]->size());
    // Strictly greater, so a repeated count or a first event with 0 bytes fails.
    EXPECT_GT(event.payload["bytes"].get<std::uint64_t>(), bytes);
    bytes = event.payload["bytes"].get<std::uint64_t>();
  }
  // Four models mean three changes of name, so the index ends at 3.
  EXPECT_EQ(model, 3U);
  EXPECT_EQ(jobs_->gate->active_work(), 0U) << "the registration ends with the installation";

  served_.server->clear_requests();
  const auto events_before = events().size();
  // The files in place already match their digests, so the second run neither downloads nor
  // reports progress.
  ASSERT_TRUE(install_models(*context_));
  EXPECT_TRUE(served_.server->requests().empty());
  EXPECT_EQ(events().size(), events_before);
}

TEST_F(InstallModelsTest, EndsWithTheDoctorsSentenceWhenTheEngineCannotRunUnlessADownloadFailedFirst) {
  // With no program at this path the final engine check cannot succeed, which shows whether a
  // download error is reported ahead of it.
  jobs_->paths.engine.program = root_ / "no-engine-here";

  const auto good = served_.bytes[2];
  // The same length with other content, so the size gives nothing away and only the checksum can
  // tell.
  served_.bytes[2] = std::make_shared<const std::string>(good->size(), 'x');
  const auto damaged = install_models(*context_);
  // Restored before the assertions, because a failing ASSERT leaves the test and the shared server
  // would keep serving damaged bytes.
  served_.bytes[2] = good;
  ASSERT_FALSE(damaged);
  EXPECT_EQ(damaged.error(), models::checksum_failed_text(root_ / "models" / "subject-detector.partial"));
  EXPECT_FALSE(fs::exists(root_ / "models" / "subject-detector.onnx"));

  // With good bytes the downloads succeed and only the engine check is left to fail. The error
  // does not undo the installation, so a later run can use the files.
  const auto installed = install_models(*context_);
  ASSERT_FALSE(installed);
  EXPECT_TRUE(installed.error().starts_with("the engine could not be")) << installed.error();
  for (std::size_t i = 0; i < model_names.size(); ++i) {
    EXPECT_EQ(engine_test::read_text(root_ / "models" / model_names[i]), *served_.bytes[i])
        << model_names[i] << " stays in place";
  }
}

TEST_F(InstallModelsTest, RefusesASecondInstallationAndOneDuringAnUpdateWithoutTouchingAnything) {
  {
    // Holding this lock stands for a running installation. The second call answers with an error
    // instead of waiting for it.
    const std::lock_guard running(context_->install_lock->mutex);
    const auto second = install_models(*context_);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "Model installation is already running.");
  }
  {
    // The update counts as running for as long as this result lives, so the block keeps it through
    // the call below.
    auto update = jobs_->gate->refuse_update_while_busy();
    ASSERT_TRUE(update);
    const auto during_update = install_models(*context_);
    ASSERT_FALSE(during_update);
    EXPECT_EQ(during_update.error(), "An update is being installed. Try again after it finishes.");
    EXPECT_TRUE(context_->install_lock->mutex.try_lock()) << "the lock was not taken";
    // The successful try_lock took the mutex, and it has to be released before the mutex is
    // destroyed.
    context_->install_lock->mutex.unlock();
  }
  // Both refusals come before the first download and the first event.
  EXPECT_TRUE(served_.server->requests().empty());
  EXPECT_TRUE(fs::is_empty(root_ / "models"));
  EXPECT_TRUE(events().empty());
}

// The served bytes match their digests but are no model at all, as a damaged
// mirror's would be: verified, yet the engine runs its own stand-ins.
TEST_F(InstallModelsTest, VerifiedModelsThatDoNotLoadAreReportedWithTheirStandIns) {
  ASSERT_TRUE(install_models(*context_));
  const auto report = build_readiness_report(jobs_->paths.engine);
  // Ready means that the files match their digests. Whether the engine can load them is told
  // separately in model_use.
  ASSERT_TRUE(report.ready);
  ASSERT_FALSE(report.doctor_failure) << *report.doctor_failure;
  struct Expected {
    std::string name;
    bool in_use, loads;
    std::string fault;  // how it begins
  };
  // The order is part of the check. pocketsphinx-en-us and face-cascade are in use where large-v3
  // and face-detector do not load, while the last two models have no such entry beside them.
  const std::vector<Expected> expected{
      {"large-v3", false, false, "it is not a ggml model file"},
      {"pocketsphinx-en-us", true, true, ""},
      {"face-detector", false, false, "it is not an ONNX model OpenCV can read"},
      {"face-cascade", true, true, ""},
      {"subject-detector", false, false, "it is not an ONNX model OpenCV can read"},
      {"word-aligner", false, false, "it is not an ONNX model OpenCV can read"},
  };
  ASSERT_EQ(report.model_use.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& use = report.model_use[i];
    SCOPED_TRACE(use.name);
    EXPECT_EQ(use.name, expected[i].name);
    EXPECT_TRUE(use.present);
    EXPECT_EQ(use.in_use, expected[i].in_use);
    EXPECT_EQ(use.loads, expected[i].loads);
    EXPECT_TRUE(use.fault.starts_with(expected[i].fault)) << use.fault;
    EXPECT_EQ(use.fault.find(root_.string()), std::string::npos) << "the path is shown beside the model, not in its reason";
  }

  // An engine that cannot run leaves the report verified, with the reason it cannot say more.
  jobs_->paths.engine.program = root_ / "no-engine-here";
  // Without an engine model_use is empty and doctor_failure gives the reason, but ready stays true
  // because the digests do not depend on the engine.
  const auto without_engine = build_readiness_report(jobs_->paths.engine);
  EXPECT_TRUE(without_engine.ready);
  EXPECT_TRUE(without_engine.model_use.empty());
  ASSERT_TRUE(without_engine.doctor_failure);
  EXPECT_TRUE(without_engine.doctor_failure->starts_with("the engine could not be")) << *without_engine.doctor_failure;
}

TEST_F(InstallModelsTest, InstallingOneModelAgainDownloadsOnlyItAndRefusesNamesOutsideTheTable) {
  ASSERT_TRUE(install_models(*context_));
  const auto outside = root_ / "outside.bin";
  // Seen from the models folder, "../outside.bin" leads to this file, so a name used as a path
  // would have something to overwrite.
  ASSERT_TRUE(core::write_file_atomically(outside, "kept"));
  // A name must equal one in the table exactly. The last of these would resolve to a file name
  // that is in the table, and it is still refused.
  for (const std::string name : {"ggml-medium.bin", "../outside.bin", "", "models/../face-detector.onnx"}) {
    SCOPED_TRACE(name);
    served_.server->clear_requests();
    const auto again = install_model_again(*context_, name);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "There is no model called \u201c" + name + "\u201d to install.");
    EXPECT_TRUE(served_.server->requests().empty());
  }
  EXPECT_EQ(engine_test::read_text(outside), "kept");

  served_.server->clear_requests();
  ASSERT_TRUE(install_model_again(*context_, "face-detector.onnx"));
  const auto requests = served_.server->requests();
  ASSERT_EQ(requests.size(), 1U);
  // face-detector.onnx stands at index 1, so this is the only address asked for.
  EXPECT_EQ(requests[0].path(), "/model-1");
  EXPECT_EQ(engine_test::read_text(root_ / "models" / "face-detector.onnx"), *served_.bytes[1]);
  EXPECT_EQ(jobs_->gate->active_work(), 0U);

  // A new copy that does not come whole leaves the one installed before.
  const auto good = served_.bytes[1];
  // Wrong bytes of the right length make the new copy fail its checksum after the download.
  served_.bytes[1] = std::make_shared<const std::string>(good->size(), 'x');
  const auto failed = install_model_again(*context_, "face-detector.onnx");
  served_.bytes[1] = good;
  ASSERT_FALSE(failed);
  EXPECT_EQ(engine_test::read_text(root_ / "models" / "face-detector.onnx"), *good);
  // The old copy is back under its own name, so nothing stays aside for a later run to restore.
  EXPECT_FALSE(fs::exists(root_ / "models" / "face-detector.onnx.before-reinstall"));
  EXPECT_TRUE(models::verify_installed_models(root_ / "models"));
}

TEST_F(InstallModelsTest, AModelLeftAsideByAReinstallCutOffGoesBackUnlessANewCopyLanded) {
  ASSERT_TRUE(install_models(*context_));
  const auto models = root_ / "models";
  // The suffix must be the one the reinstall uses, or install_models would not recognise the
  // copies set aside.
  const auto aside = [&](const std::string& name) { return models / (name + ".before-reinstall"); };
  // What a program killed during "Install again" leaves: the old copy aside,
  // and either no copy in place or, killed just after the move, the new one.
  fs::rename(models / model_names[0], aside(model_names[0]));
  // The second model has both files: the valid one in place and an older one aside, with text that
  // shows which of them was kept.
  ASSERT_TRUE(core::write_file_atomically(aside(model_names[1]), "the copy replaced"));

  served_.server->clear_requests();
  ASSERT_TRUE(install_models(*context_));
  EXPECT_TRUE(served_.server->requests().empty()) << "the copy set aside is used, not downloaded again";
  // The first model gets its file back from the copy set aside. The second keeps the one in place,
  // and its old copy is removed.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(engine_test::read_text(models / model_names[i]), *served_.bytes[i]) << model_names[i];
    EXPECT_FALSE(fs::exists(aside(model_names[i]))) << model_names[i];
  }
}

}  // namespace
}  // namespace quesk::offline_setup
