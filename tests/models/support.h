#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/files.h"

namespace quesk::models::testing {

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  const auto error = core::write_whole(path, bytes, {.sync = false});
  ASSERT_FALSE(error) << path << ": " << error.message();
}

// A fresh folder of its own for each test, so that paths remembered by the
// verification of earlier tests never meet its files.
class TemporaryFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto pattern = (std::filesystem::temp_directory_path() / "quesk-models-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    folder_ = pattern;
  }

  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;
};

}  // namespace quesk::models::testing
