// The door to the engine's `edit` over a stand-in script: what reaches its
// standard input, and how each way of answering is read.

#include "engine/edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/process.h"
#include "temp_folder.h"

namespace quesk::engine {
namespace {

// A stand-in that ends without reading the change it is given must not end the tests.
const bool broken_pipes_ignored = (core::ignore_broken_pipes(), true);

class EditDoor : public testing::TempFolderTest {
 protected:
  // A stand-in engine running `body` as a shell script.
  EngineSetup stand_in(const std::string& body) {
    const auto script = root_ / "quesk";
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    ::chmod(script.c_str(), 0755);
    return {script, {}};
  }
  Result<Edited> edit(const std::string& body, const std::string& change) {
    return edit_with_engine(stand_in(body), root_ / "c.spec.json", json::parse_value(change).value());
  }
};

TEST_F(EditDoor, TheChangeReachesStandardInputSortedAndCompact) {
  // The stand-in hands back what it read, as its failure text.
  const struct {
    std::string change;
    std::string sent;
  } cases[] = {
      {R"({"title":null,"hashtags":[]})", R"({"hashtags":[],"title":""})"},
      {R"({"description":null,"z":{"b":1,"a":2}})", R"({"description":"","z":{"a":2,"b":1}})"},
      {R"({"start_ms":1200.5})", R"({"start_ms":1200.5})"},
      {R"([{"title":null}])", R"([{"title":null}])"},
      {"5", "5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(edit("{ printf 'read '; cat; echo; } >&2; exit 1", c.change).error(), "read " + c.sent) << c.change;
  EXPECT_EQ(
      edit(
          R"(test "$1 $2 $3 $4" = "edit )" + (root_ / "c.spec.json").string() +
              R"( --format json" || exit 9; echo '{"spec_path":"/s","duration_ms":1,"removed_ms":0,"caption_phrases":0,"needs_render":false}')",
          "{}")
          ->spec_path,
      "/s");
}

TEST_F(EditDoor, EachWayOfAnsweringIsRead) {
  const auto several_lines = edit(R"(printf '{"spec_path":"/a.spec.json",\n"duration_ms":5,"removed_ms":1,\n)"
                                  R"("caption_phrases":2,"needs_render":true}\n')",
                                  "{}");
  ASSERT_TRUE(several_lines) << several_lines.error();
  EXPECT_EQ(several_lines->duration_ms, 5u);
  EXPECT_EQ(several_lines->path, std::nullopt);
  EXPECT_EQ(several_lines->cover_path, std::nullopt);
  const auto positional = edit(R"(echo '["/a.spec.json",5,1,2,true,"/a.mp4",null]')", "{}");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->path, std::filesystem::path("/a.mp4"));

  EXPECT_TRUE(edit("exit 0", "{}").error().starts_with("the engine answered oddly: ")) << edit("exit 0", "{}").error();
  EXPECT_TRUE(
      edit(R"(echo '{"spec_path":"/a","duration_ms":-1}')", "{}").error().starts_with("the engine answered oddly: "));
  EXPECT_EQ(edit("exit 3", "{}").error(), "The engine stopped with exit code 3.");
  EXPECT_EQ(edit("echo ' first ' >&2; echo 'second' >&2; exit 1", "{}").error(), "first\nsecond");
  EXPECT_EQ(
      edit("echo 'edit conflict: this clip was changed elsewhere (revision 3, change made on 2)' >&2; exit 1", "{}")
          .error(),
      "edit conflict: this clip was changed elsewhere (revision 3, change made on 2)");
}

}  // namespace
}  // namespace quesk::engine
