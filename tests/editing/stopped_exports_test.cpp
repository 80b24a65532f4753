// Exports cut off by the program's end: marked while they run, found by the
// next start, and kept for the page to tell of.

#include "editing/stopped_exports.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace quesk::editing {
namespace {

namespace fs = std::filesystem;
using StoppedExportsTest = testing::TempFolderTest;

StoppedExport running(std::string name, std::uint64_t started_at_ms) {
  return {core::Uuid::generate_v4(), std::move(name), "/exports/" + std::to_string(started_at_ms), started_at_ms, 0};
}

std::vector<std::string> names(const std::vector<StoppedExport>& stopped) {
  std::vector<std::string> found;
  for (const auto& entry : stopped) found.push_back(entry.project_name);
  return found;
}

TEST_F(StoppedExportsTest, AnExportLeftMarkedIsFoundAtTheNextStartLatestFirstAndOnlyOnce) {
  ExportMark ended(root_, running("ended by itself", 10));
  ExportMark first(root_, running("stopped first", 20));
  ExportMark second(root_, running("stopped second", 30));
  ended.ended();
  EXPECT_TRUE(stopped_exports(root_).empty()) << "nothing is told while they run";

  settle_stopped_exports(root_, 1000);
  const auto found = stopped_exports(root_);
  EXPECT_EQ(names(found), (std::vector<std::string>{"stopped second", "stopped first"}));
  EXPECT_EQ(found.front().found_at_ms, 1000u);
  EXPECT_EQ(found.front().folder, "/exports/30");

  // A later start finds no new marks and keeps what it had; a new stop comes first.
  settle_stopped_exports(root_, 2000);
  EXPECT_EQ(names(stopped_exports(root_)), (std::vector<std::string>{"stopped second", "stopped first"}));
  ExportMark third(root_, running("stopped third", 40));
  settle_stopped_exports(root_, 3000);
  EXPECT_EQ(names(stopped_exports(root_)),
            (std::vector<std::string>{"stopped third", "stopped second", "stopped first"}));
}

TEST_F(StoppedExportsTest, OnlyTheLatestTwentyAreKeptAndADamagedMarkIsPassedOver) {
  for (std::uint64_t n = 1; n <= 25; ++n) ExportMark(root_, running("export " + std::to_string(n), n));
  testing::write_text(root_ / "running-exports" / "damaged.json", "{\"project\":");
  settle_stopped_exports(root_, 100);
  const auto kept = stopped_exports(root_);
  ASSERT_EQ(kept.size(), 20u);
  EXPECT_EQ(kept.front().project_name, "export 25");
  EXPECT_EQ(kept.back().project_name, "export 6");
  EXPECT_TRUE(fs::is_empty(root_ / "running-exports"));
}

}  // namespace
}  // namespace quesk::editing
