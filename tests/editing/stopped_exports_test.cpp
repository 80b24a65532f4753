// Exports cut off by the program's end: marked while they run, found by the
// next start, and kept for the page to tell of.

#include "editing/stopped_exports.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "temp_folder.h"

namespace quesk::editing {
namespace {

namespace fs = std::filesystem;
using StoppedExportsTest = testing::TempFolderTest;

// Plays the end and next start of the program with marks on disk. Making an ExportMark writes a
// mark, ended() takes it away, and an ExportMark destroyed without ended() leaves it behind as a
// cut-off export would. settle_stopped_exports then turns the marks it finds into a stored list,
// which stopped_exports reads. Nothing is listed until settle has run.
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
  const fs::path folder = root_ / "exports" / "30";
  // The folder must exist for the notice to name it, which the check of the folder below relies
  // on.
  fs::create_directories(folder);
  ExportMark second(root_, {core::Uuid::generate_v4(), "stopped second", folder.string(), 30, 0});
  ended.ended();
  EXPECT_TRUE(stopped_exports(root_).empty()) << "nothing is told while they run";

  // Stands for the next start, though two marks are still in scope here. It takes a mark it finds
  // as left by an ended run, so it belongs before new exports begin.
  settle_stopped_exports(root_, 1000);
  const auto found = stopped_exports(root_);
  EXPECT_EQ(names(found), (std::vector<std::string>{"stopped second", "stopped first"}));
  // This is the time handed to settle, not the time the export started.
  EXPECT_EQ(found.front().found_at_ms, 1000u);
  EXPECT_EQ(found.front().folder, folder.string());

  // A later start finds no new marks and keeps what it had; a new stop comes first.
  settle_stopped_exports(root_, 2000);
  EXPECT_EQ(names(stopped_exports(root_)), (std::vector<std::string>{"stopped second", "stopped first"}));
  ExportMark third(root_, running("stopped third", 40));
  settle_stopped_exports(root_, 3000);
  EXPECT_EQ(names(stopped_exports(root_)),
            (std::vector<std::string>{"stopped third", "stopped second", "stopped first"}));
}

TEST_F(StoppedExportsTest, OnlyTheLatestTwentyAreKeptAndADamagedMarkIsPassedOver) {
  // Each mark is a temporary destroyed at once without ended(), so its file stays. Of 25 exports
  // the latest twenty are 25 down to 6.
  for (std::uint64_t n = 1; n <= 25; ++n) ExportMark(root_, running("export " + std::to_string(n), n));
  // The name has the shape of a real mark, so the file is looked at, but its JSON breaks off.
  testing::write_text(root_ / "running-exports" / (core::Uuid::generate_v4().to_string() + ".json"), "{\"project\":");
  settle_stopped_exports(root_, 100);
  const auto kept = stopped_exports(root_);
  ASSERT_EQ(kept.size(), 20u);
  EXPECT_EQ(kept.front().project_name, "export 25");
  EXPECT_EQ(kept.back().project_name, "export 6");
  // The damaged mark is cleared away too, although it gave no notice.
  EXPECT_TRUE(fs::is_empty(root_ / "running-exports"));
}

// A name of the shape the program gives its marks: a fresh UUID with .json after it.
std::string mark_name() { return core::Uuid::generate_v4().to_string() + ".json"; }

TEST_F(StoppedExportsTest, OnlyTheProgramsOwnMarksAreReadAndRemovedAndNeverThroughALink) {
  // Files of the user's that a start must leave as they are.
  const fs::path theirs = root_ / "theirs";
  // Valid as a mark in its content, so what keeps it from being taken up can only be where it
  // lies.
  const std::string mark_shaped = json::write_pretty(running("not ours", 5)).value();
  const std::map<std::string, std::string> kept = {
      {"important.json", "{\"keep\":true}"}, {mark_name(), mark_shaped}, {"notes.txt", "notes"}};
  for (const auto& [name, bytes] : kept) testing::write_text(theirs / name, bytes);
  const auto unchanged = [&] {
    for (const auto& [name, bytes] : kept) EXPECT_EQ(testing::read_text(theirs / name), bytes) << name;
  };

  SCOPED_TRACE("the marks' folder is a link");
  fs::create_directories(root_);
  fs::create_symlink(theirs, root_ / "running-exports");
  settle_stopped_exports(root_, 100);
  unchanged();
  EXPECT_TRUE(stopped_exports(root_).empty());
  // An export does not mark itself through the link either.
  ExportMark through(root_, running("through the link", 6));
  through.ended();
  // Still the three files written above, so no mark was added behind the link and ended() removed
  // none.
  EXPECT_EQ(std::distance(fs::directory_iterator(theirs), fs::directory_iterator()), 3);
  unchanged();

  SCOPED_TRACE("links and other names inside the marks' own folder");
  // This removes the link itself and leaves the folder it leads to.
  fs::remove(root_ / "running-exports");
  ExportMark own(root_, running("own mark", 7));
  const fs::path marks = root_ / "running-exports";
  testing::write_text(marks / "important.json", "{\"keep\":true}");
  // Mark-shaped names that lead elsewhere: to a mark of someone else's, and to a file of theirs.
  for (const auto& [name, bytes] : kept)
    if (name != "notes.txt") fs::create_symlink(theirs / name, marks / mark_name());
  settle_stopped_exports(root_, 200);
  // One of the links leads to a well-formed mark, and still no notice named "not ours" appears.
  EXPECT_EQ(names(stopped_exports(root_)), std::vector<std::string>{"own mark"});
  unchanged();
  EXPECT_EQ(testing::read_text(marks / "important.json"), "{\"keep\":true}");
  EXPECT_EQ(std::distance(fs::directory_iterator(marks), fs::directory_iterator()), 3) << "the two links and the file";
}

TEST_F(StoppedExportsTest, AMarkFarLargerThanAnExportWritesIsSetAsideUnread) {
  ExportMark small(root_, running("small", 1));
  const fs::path huge = root_ / "running-exports" / mark_name();
  {
    // The stream is a temporary, so the file is written and closed before it is resized.
    std::ofstream(huge) << "{\"project\":\"";
  }
  // Grows the file to 104857600 bytes, the added part being zeros.
  fs::resize_file(huge, 100u << 20);
  settle_stopped_exports(root_, 100);
  EXPECT_EQ(names(stopped_exports(root_)), std::vector<std::string>{"small"});
  EXPECT_FALSE(fs::exists(huge));
  // With the suffix the name no longer has the shape of a mark, so the next start passes it by.
  EXPECT_EQ(fs::file_size(huge.string() + ".set-aside"), 100u << 20) << "kept aside, not removed";
  settle_stopped_exports(root_, 200);
  EXPECT_EQ(names(stopped_exports(root_)), std::vector<std::string>{"small"}) << "not taken up again";
}

TEST_F(StoppedExportsTest, TheNoticesNameOnlyFoldersThatAreStillThereAndAreNeverMoreThanTwenty) {
  const fs::path there = root_ / "exports" / "there";
  fs::create_directories(there);
  // The start times 2 and 1 put this notice ahead of the one below.
  ExportMark(root_, {core::Uuid::generate_v4(), "kept folder", there.string(), 2, 0});
  ExportMark(root_, {core::Uuid::generate_v4(), "removed folder", (root_ / "exports" / "gone").string(), 1, 0});
  settle_stopped_exports(root_, 100);
  const auto found = stopped_exports(root_);
  ASSERT_EQ(names(found), (std::vector<std::string>{"kept folder", "removed folder"}));
  EXPECT_EQ(found[0].folder, there.string());
  // The notice itself stays when its folder is gone, and just the folder is left out.
  EXPECT_EQ(found[1].folder, std::nullopt);

  // A list written by another hand is cut to the latest twenty.
  std::vector<StoppedExport> many;
  for (std::uint64_t n = 0; n < 500; ++n) many.push_back(running("written " + std::to_string(n), n));
  // Written straight to the list file, past settle, so the limit has to hold on reading as well.
  testing::write_text(root_ / "stopped-exports.json", json::write_pretty(many).value());
  EXPECT_EQ(stopped_exports(root_).size(), 20u);
}

}  // namespace
}  // namespace quesk::editing
