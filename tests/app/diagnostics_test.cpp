/*
 * Tests the diagnostics report, once through the diagnostic_bundle command and otherwise by
 * calling write_diagnostics_report directly. The fixture gives each test a fresh temporary folder;
 * the test arranges records or files in it, has the report written and reads the JSON back from
 * disk. The first test compares the whole text, so member order and indentation count there. The
 * later ones parse the report, or look at the file names or the error.
 */
#include "app/diagnostics.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/commands.h"
#include "app/dispatcher.h"
#include "project_fixture.h"
#include "repository/project_store.h"

namespace quesk::app {
namespace {

namespace fs = std::filesystem;
using records::JobState;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a missing report shows up as a failed comparison or parse.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Public: the case table below arranges the folders through it.
class Diagnostics : public ::testing::Test {
 public:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a string that
    // can be changed.
    auto pattern = (fs::temp_directory_path() / "quesk-diagnostics-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    paths.app_data = root / "app.quesk.desktop.offline";
    paths.library_root = paths.app_data / "library";
    paths.tools.ffmpeg = root / "tools" / "ffmpeg";
    paths.tools.ffprobe = root / "tools" / "ffprobe";
    fs::create_directories(root / "tools");
    // Only ffmpeg gets a file; ffprobe's path stays unused. The starting point is therefore one
    // tool found and one not, which the case table writes as "10".
    std::ofstream(paths.tools.ffmpeg) << "#!/bin/sh\n";
  }
  void TearDown() override { fs::remove_all(root); }

  // The project's name should not reach the report: the full-text comparison in the first test
  // would fail if it did.
  void plant(JobState state) {
    records::Project project = testing::named_project("Secret talk");
    project.job.state = state;
    ASSERT_TRUE(repository::save_project_record(paths.library_root, project).ok());
  }

  // The report's text with the machine's own architecture taken out.
  static std::string without_machine(const std::string& report) {
    // The pattern takes whatever stands between "linux " and the closing quote, so the expected
    // text is the same on each processor type.
    return std::regex_replace(report, std::regex(R"("system": "linux [^"]+")"), R"("system": "linux ARCH")");
  }

  fs::path root;
  AppPaths paths;
};

TEST_F(Diagnostics, TheCommandWritesANamedReportWithItsMembersInOrder) {
  // One project per state gives the expected counts: completed is finished, failed is failed,
  // transcribing and rendering make running 2, and queued is 1. The cancelled one is counted only
  // in held, which is why held is 6 and the others add up to 5.
  for (auto state : {JobState::completed, JobState::failed, JobState::queued, JobState::transcribing,
                     JobState::rendering, JobState::cancelled}) {
    plant(state);
  }
  jobs::WakeChannel wake;
  AppState state(paths, wake, [](std::string_view, std::string_view) { return Status{}; });
  core::TaskPool pool(1);
  CommandContexts contexts = command_contexts(state, [](jobs::WorkGuard) { return Status{}; },
                                              {.grant = [](const fs::path&) { return Status{}; }, .reveal = {}});
  const command::Surface surface = command_surface(&contexts);
  Dispatcher dispatcher(surface, pool);

  // The future makes the test independent of when the reply comes: before dispatch_command
  // returns, or later from a pool thread.
  std::promise<shell::Answer> answered;
  shell::Reply reply([&](shell::Answer answer) { answered.set_value(std::move(answer)); });
  ASSERT_TRUE(dispatcher.dispatch_command("diagnostic_bundle", json::Value::object(), reply));
  const auto answer = answered.get_future().get();
  ASSERT_TRUE(answer.ok) << answer.body;

  // The answer's body is a JSON string, so it is parsed to take off the quotes and escapes before
  // it is used as a path.
  const fs::path file = json::parse_value(answer.body)->get<std::string>();
  EXPECT_EQ(file.parent_path(), paths.app_data / "diagnostics");
  std::smatch name;
  const std::string file_name = file.filename().string();
  // The captured digits are put into the expected text as at_ms, which ties the file's name to the
  // time inside it.
  ASSERT_TRUE(std::regex_match(file_name, name, std::regex(R"(diagnostics (\d+)\.json)"))) << file_name;

  EXPECT_EQ(without_machine(read_text(file)),
            "{\n"
            "  \"at_ms\": " +
                name[1].str() +
                ",\n"
                "  \"app\": \"1.0.4\",\n"
                "  \"system\": \"linux ARCH\",\n"
                "  \"tools\": [\n"
                "    {\n"
                "      \"name\": \"ffmpeg\",\n"
                "      \"found\": true\n"
                "    },\n"
                "    {\n"
                "      \"name\": \"ffprobe\",\n"
                "      \"found\": false\n"
                "    }\n"
                "  ],\n"
                "  \"projects\": {\n"
                "    \"held\": 6,\n"
                "    \"finished\": 1,\n"
                "    \"failed\": 1,\n"
                "    \"running\": 2,\n"
                "    \"queued\": 1\n"
                "  },\n"
                "  \"recognisers\": []\n"
                "}");
}

TEST_F(Diagnostics, WhatTheReportFindsOnDisk) {
  // The arrange functions are plain function pointers, so their lambdas capture nothing and
  // receive the fixture as an argument. Results are written one digit per value: "11000" means one
  // held, one finished and none failed, running or queued.
  const struct {
    const char* name;
    void (*arrange)(Diagnostics&);
    const char* tools;     // found: ffmpeg, ffprobe
    const char* projects;  // held, finished, failed, running, queued
  } cases[] = {
      {"no projects", [](Diagnostics&) {}, "10", "00000"},
      {"ffprobe present too", [](Diagnostics& t) { std::ofstream(t.paths.tools.ffprobe) << ""; }, "11", "00000"},
      {"a folder where ffmpeg should be",
       [](Diagnostics& t) {
         // A path that exists is not enough: with a folder in ffmpeg's place the tool must be
         // reported as not found.
         fs::remove(t.paths.tools.ffmpeg);
         fs::create_directory(t.paths.tools.ffmpeg);
       },
       "00", "00000"},
      {"a library that cannot be read", [](Diagnostics& t) { t.paths.library_root = t.paths.tools.ffmpeg; }, "10",
       "00000"},
      {"an unreadable record among readable ones",
       [](Diagnostics& t) {
         // The readable project gives held 1 and finished 1. The folder with the cut-off JSON must
         // neither add to held nor make the report fail.
         t.plant(JobState::completed);
         fs::create_directories(t.paths.library_root / "broken");
         std::ofstream(t.paths.library_root / "broken" / "project.json") << "{";
       },
       "10", "11000"},
  };
  for (const auto& c : cases) {
    // gtest sets the fixture up once per test, so the loop renews it for each case. SetUp also
    // restores the paths, which matters after the case that points library_root at the ffmpeg
    // file.
    TearDown();
    SetUp();
    c.arrange(*this);
    auto file = write_diagnostics_report(paths, 1000);
    ASSERT_TRUE(file.ok()) << c.name << ": " << file.error();
    const auto report = json::parse_value(read_text(*file)).value();
    std::string tools, projects;
    for (const auto& tool : report["tools"]) tools += tool["found"].get<bool>() ? "1" : "0";
    for (const char* member : {"held", "finished", "failed", "running", "queued"}) {
      projects += std::to_string(report["projects"][member].get<std::uint64_t>());
    }
    EXPECT_EQ(tools, c.tools) << c.name;
    EXPECT_EQ(projects, c.projects) << c.name;
  }
}

TEST_F(Diagnostics, EachRecogniserCountsTheProjectsWhoseClipsItHeard) {
  const auto plant_heard = [&](std::vector<json::Value> explanations) {
    records::Project project = testing::named_project("Talk");
    for (auto& explanation : explanations) {
      records::Clip clip;
      // Ranks start at 1 and follow the order of the explanations.
      clip.rank = project.clips.size() + 1;
      clip.explanation = std::move(explanation);
      project.clips.push_back(std::move(clip));
    }
    ASSERT_TRUE(repository::save_project_record(paths.library_root, project).ok());
  };
  // The first project heard whisper twice but counts once; the second counts once for each of its
  // two recognisers. That gives whisper 2 and pocketsphinx 1, and the array comparison also holds
  // their order.
  plant_heard({{{"recogniser", "whisper large-v3"}}, {{"recogniser", "whisper large-v3"}}});
  plant_heard({{{"recogniser", "pocketsphinx-en-us"}}, {{"recogniser", "whisper large-v3"}}});
  // Not transcribed, and explanations the report cannot read: nothing counted.
  plant_heard({{{"contributions", json::Value::array()}}, json::Value("odd"), {{"recogniser", 7}}});

  auto file = write_diagnostics_report(paths, 1000);
  ASSERT_TRUE(file.ok()) << file.error();
  const auto report = json::parse_value(read_text(*file)).value();
  EXPECT_EQ(report["recognisers"], json::parse_value(R"([{"name": "pocketsphinx-en-us", "projects": 1},
                                                         {"name": "whisper large-v3", "projects": 2}])")
                                       .value());
}

TEST_F(Diagnostics, EachMillisecondHasItsOwnReport) {
  // The repeated 2000 must succeed as well and end in the same file, so three writes leave two
  // reports.
  for (std::uint64_t at : {1000, 2000, 2000}) ASSERT_TRUE(write_diagnostics_report(paths, at).ok());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(paths.app_data / "diagnostics")) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"diagnostics 1000.json", "diagnostics 2000.json"}));
}

TEST_F(Diagnostics, AFileWhereTheFolderBelongsIsReported) {
  // SetUp only names app_data without making it, so it has to exist before a file can be put in
  // it.
  fs::create_directories(paths.app_data);
  std::ofstream(paths.app_data / "diagnostics") << "not a folder";
  auto file = write_diagnostics_report(paths, 1000);
  ASSERT_FALSE(file.ok());
  const std::string expected =
      "could not make the folder for the report " + (paths.app_data / "diagnostics").string() + ": ";
  // Only the beginning is compared, leaving the reason after the colon open.
  EXPECT_EQ(file.error().substr(0, expected.size()), expected) << file.error();
}

}  // namespace
}  // namespace quesk::app
