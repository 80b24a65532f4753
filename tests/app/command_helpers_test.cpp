#include "app/command_helpers.h"

#include <gtest/gtest.h>

namespace quesk::app {
namespace {

json::Value parse(std::string_view text) { return json::parse_value(text).value(); }

TEST(FileNames, SubtitlesByExtension) {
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
TEST(DocumentValues, KeysAreReadLeniently) {
  const std::vector<json::Value> entries = {parse(R"({"key":"a1"})"), parse(R"({"key":7})"), parse(R"("key")"),
                                            parse(R"({})"), parse(R"({"key":"b2","rank":1})")};
  EXPECT_EQ(collect_key_members(entries), (std::vector<std::string>{"a1", "", "", "", "b2"}));
}

}  // namespace
}  // namespace quesk::app
