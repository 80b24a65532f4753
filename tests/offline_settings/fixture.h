#pragma once
// A fresh temporary folder per test, standing in for the application data
// folder, with helpers that put real records and files in place.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/files.h"
#include "core/json.h"
#include "core/uuid.h"
#include "library/store.h"
#include "records/job_options.h"
#include "records/project.h"
#include "repository/project_store.h"
#include "temp_folder.h"

namespace quesk::offline_settings {

namespace fs = std::filesystem;

class TempFolderTest : public quesk::testing::TempFolderTest {
 protected:
  void SetUp() override {
    quesk::testing::TempFolderTest::SetUp();
    app_ = root_;
  }

  static void write(const fs::path& file, std::string_view bytes) {
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(core::write_file_atomically(file, bytes).ok()) << file;
  }

  static std::string read(const fs::path& file) {
    auto bytes = core::read_file(file);
    EXPECT_TRUE(bytes.ok()) << bytes.error();
    return bytes.ok() ? *bytes : std::string();
  }

  // Saves a project record into a projects folder the way the application does.
  static records::Project save_project(const fs::path& projects, std::string name, std::uint64_t created_at_ms) {
    records::Project project;
    project.id = core::Uuid::generate_v4();
    project.name = std::move(name);
    project.created_at_ms = created_at_ms;
    project.options = records::default_job_options();
    const auto saved = repository::save_project_record(projects, project);
    EXPECT_TRUE(saved.ok()) << saved.error().display();
    return project;
  }

  // Puts any JSON text in place of the stored `processing` member.
  void store_processing(std::string_view text) const {
    const auto store = library::open_document_store(app_ / "local");
    ASSERT_TRUE(store.ok()) << store.error();
    const auto value = json::parse_value(text);
    ASSERT_TRUE(value.ok()) << value.error();
    const auto written = library::write_processing_settings(*store, *value);
    ASSERT_TRUE(written.ok()) << written.error();
  }

  fs::path app_;
};

}  // namespace quesk::offline_settings
