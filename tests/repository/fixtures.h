#pragma once
// Temporary folders, sample records and file helpers for the store's tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/uuid.h"
#include "project_fixture.h"
#include "records/project.h"
#include "temp_folder.h"

namespace quesk::repository::testing {

namespace fs = std::filesystem;

// A fresh folder per test with a projects folder in it.
class TempFolderTest : public quesk::testing::TempFolderTest {
 protected:
  void SetUp() override {
    quesk::testing::TempFolderTest::SetUp();
    projects_ = root_ / "library";
  }

  fs::path projects_;
};

inline records::Project sample_project(std::string name, std::uint64_t created_at_ms = 1'700'000'000'000) {
  records::Project project = quesk::testing::named_project(std::move(name));
  project.source_path = "/videos/talk.mp4";
  project.source_filename = "talk.mp4";
  project.created_at_ms = created_at_ms;
  project.job.state = records::JobState::completed;
  return project;
}

inline records::Clip sample_clip(std::uint64_t rank, std::optional<std::string> title = std::nullopt) {
  records::Clip clip;
  clip.rank = rank;
  clip.end_ms = 30'000;
  clip.layout = "active_speaker";
  clip.path = "/clips/clip-" + std::to_string(rank) + ".mp4";
  clip.title = std::move(title);
  return clip;
}

using quesk::testing::read_text;
using quesk::testing::write_text;

inline std::string pretty(const records::Project& project) {
  return records::write_project_record_pretty(project).value();
}

// The file names of a folder, sorted; none when it does not exist.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quesk::repository::testing
