// Subtitle files saved where the user chooses, through prepared dialog
// answers, and the translation the store refuses in this edition.

#include "editing/subtitles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "temp_folder.h"

namespace quesk::editing {
namespace {

namespace fs = std::filesystem;

// Checks which paths count as subtitle files, how a chosen path is saved to, and that translation
// is refused. Saving goes through save_subtitles with a dialog whose answer is read from a file,
// so no window opens. Its result has three outcomes: true for written, false for cancelled, and an
// error for refused or failed.
TEST(FileNames, SubtitlesByExtension) {
  // The extension is matched without regard to case and given back in lower case. A name that is
  // just ".srt" has no extension. The \xff byte is not valid UTF-8: before the dot the file is
  // still a subtitle but has no name to show, and in the extension it is no subtitle at all.
  const struct {
    const char* path;
    bool subtitle;
    const char* name;  // of a subtitle file that has one to show
    const char* extension;
  } cases[] = {
      {"/talks/Talk.SRT", true, "Talk.SRT", "srt"},
      {"a.b.vtt", true, "a.b.vtt", "vtt"},
      {"/out/Talk.VTT", true, "Talk.VTT", "vtt"},
      {"/out/.hidden.srt", true, ".hidden.srt", "srt"},
      {"/out/sub.srt/", true, "sub.srt", "srt"},
      {"/out/.srt", false, nullptr, nullptr},
      {"srt", false, nullptr, nullptr},
      {"notes.txt", false, nullptr, nullptr},
      {"/out/..", false, nullptr, nullptr},
      {"/out/talk.", false, nullptr, nullptr},
      {"bad\xff.srt", true, nullptr, nullptr},
      {"odd.sr\xff", false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_subtitle_file(c.path), c.subtitle) << c.path;
    const auto named = subtitle_file_name(c.path);
    ASSERT_EQ(named.has_value(), c.name != nullptr) << c.path;
    if (!named) continue;
    EXPECT_EQ(named->name, c.name);
    EXPECT_EQ(named->extension, c.extension);
  }
}
class SaveSubtitles : public testing::TempFolderTest {
 protected:
  // One save whose dialog answers `chosen` (null: cancelled).
  Result<bool> save(const json::Value& chosen, const std::string& suggested = "Talk.srt",
                    const std::string& contents = "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n") {
    // The list holds one answer and is written anew for each save, so every call gets its own. A
    // null in it is the cancelled dialog.
    testing::write_text(root_ / "answers.json", json::write_value(json::Value{{"save", json::Value::array({chosen})}}));
    shell::PreparedDialogs dialogs(root_ / "answers.json");
    return save_subtitles(dialogs, suggested, contents);
  }
  std::vector<std::string> names_in(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory order is not defined, so the names are sorted. Capitals sort first, which puts
    // Talk.VTT before old.srt.
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(SaveSubtitles, WritesTheTextWholeUnderTheChosenName) {
  const auto out = root_ / "out";
  fs::create_directories(out);
  // The accented letter and the \r\n ending would show any change of encoding or line ends.
  const std::string vtt = "WEBVTT\n\n00:00.000 --> 00:01.000\nHéllo\r\n";
  // The suggested name ends in .srt and the chosen one in .VTT: the chosen name decides.
  const auto saved = save((out / "Talk.VTT").string(), "Clip 2.en.srt", vtt);
  ASSERT_TRUE(saved && *saved) << (saved ? "" : saved.error());
  EXPECT_EQ(testing::read_text(out / "Talk.VTT"), vtt) << "written byte for byte under the typed name";
  testing::write_text(out / "old.srt", "old");
  const auto replaced = save((out / "old.srt").string(), "x.srt", "");
  ASSERT_TRUE(replaced && *replaced);
  EXPECT_EQ(testing::read_text(out / "old.srt"), "") << "an existing file is replaced";
  EXPECT_EQ(names_in(out), (std::vector<std::string>{"Talk.VTT", "old.srt"})) << "no temporary file is left";
}

TEST_F(SaveSubtitles, RefusesOtherNamesAndLinksAndAnswersFalseOnCancel) {
  const auto out = root_ / "out";
  testing::write_text(out / "target.srt", "kept");
  fs::create_symlink(out / "target.srt", out / "link.srt");
  const auto cancelled = save(nullptr);
  ASSERT_TRUE(cancelled);
  EXPECT_FALSE(*cancelled);
  EXPECT_EQ(save((out / "a.srt").string(), "notes.txt").error(), only_subtitles_text) << "refused before the dialog";
  // The suggested name is fine here, so the refusal comes from the name the dialog gave back.
  EXPECT_EQ(save((out / "notes.txt").string()).error(), only_subtitles_text);
  // The link's own name ends in .srt, so it passes the check of names and is refused for being a
  // link.
  EXPECT_EQ(save((out / "link.srt").string()).error(), link_refused_text);
  EXPECT_EQ(testing::read_text(out / "target.srt"), "kept");
  EXPECT_TRUE(fs::is_symlink(out / "link.srt"));
  EXPECT_FALSE(save((root_ / "gone" / "a.srt").string())) << "a folder that is not there";
  EXPECT_EQ(names_in(out), (std::vector<std::string>{"link.srt", "target.srt"}));
}

TEST(TranslateLines, TheStoreRefusesInThisEdition) {
  // The process id keeps test runs side by side out of each other's folder.
  const auto root = fs::temp_directory_path() / ("quesk-translate-" + std::to_string(::getpid()));
  // The empty list must be refused as well, so having nothing to translate is no shortcut to
  // success.
  for (const auto& lines : {std::vector<std::string>{"Hello", "world"}, std::vector<std::string>{}}) {
    const auto answer = translate_lines(root, lines, "de");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "the site refused this project: This account service is unavailable in Offline Edition.");
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace quesk::editing
