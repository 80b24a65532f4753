/*
 * Checks which folders the program uses for its data and where it looks for its resources. One
 * test sets environment variables and compares both data folders with a table of expected paths;
 * the other asks the running test binary for its own location.
 */
#include "shell/paths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support.h"

namespace quesk::shell {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;

TEST(Paths, DataFoldersFollowTheXdgVariablesElseTheHomeFolder) {
  struct Case {
    std::optional<std::string> data_home;
    std::optional<std::string> cache_home;
    std::string data;
    std::string local;
  };
  // Unset, empty and relative values all fall back to the home folder: "relative/data" gives
  // /home/q/.local/share, while the absolute "/x/data" is used as it stands.
  const std::vector<Case> cases = {
      {"/x/data", "/x/cache", "/x/data/app.quesk.desktop.offline", "/x/cache/app.quesk.desktop.offline"},
      {std::nullopt, std::nullopt, "/home/q/.local/share/app.quesk.desktop.offline",
       "/home/q/.cache/app.quesk.desktop.offline"},
      {"", "", "/home/q/.local/share/app.quesk.desktop.offline", "/home/q/.cache/app.quesk.desktop.offline"},
      {"relative/data", "relative/cache", "/home/q/.local/share/app.quesk.desktop.offline",
       "/home/q/.cache/app.quesk.desktop.offline"},
  };
  ScopedVariable home("HOME", "/home/q");
  for (const auto& c : cases) {
    ScopedVariable data("XDG_DATA_HOME", c.data_home);
    ScopedVariable cache("XDG_CACHE_HOME", c.cache_home);
    EXPECT_EQ(app_data_dir().value(), fs::path(c.data)) << c.data_home.value_or("unset");
    EXPECT_EQ(app_local_data_dir().value(), fs::path(c.local)) << c.cache_home.value_or("unset");
  }
}

TEST(Paths, ResourcesLieBesideTheRunningProgram) {
  const auto program = executable_path();
  ASSERT_TRUE(program) << program.error();
  // This is the name of the test binary itself, so renaming the build target means changing it
  // here.
  EXPECT_EQ(program->filename(), "test_shell");
  EXPECT_TRUE(fs::is_regular_file(*program));
  EXPECT_EQ(resource_dir().value(), program->parent_path());
}

}  // namespace
}  // namespace quesk::shell
