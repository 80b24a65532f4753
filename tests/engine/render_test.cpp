// The door to the engine's `render` over a stand-in script: its command line,
// the progress it passes on, and how each way of answering is read.

#include "engine/render.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "temp_folder.h"

namespace quesk::engine {
namespace {

// Runs render_with_engine against a shell script written into the test's own temporary folder, so
// each test decides what the engine prints and how it ends.
class RenderDoor : public testing::TempFolderTest {
 protected:
  Result<std::string> render(const std::string& body, bool preview = false) {
    const auto script = root_ / "quesk";
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before it is run. A new file has no execute permission, hence the chmod that follows.
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    ::chmod(script.c_str(), 0755);
    // Starts afresh on each call, so a test may render several times and see only the latest
    // fractions.
    fractions_.clear();
    return render_with_engine({script, {}}, root_ / "c.spec.json", preview,
                              [&](double fraction) { fractions_.push_back(fraction); });
  }
  std::vector<double> fractions_;
};

TEST_F(RenderDoor, PreviewIsAskedBeforeTheLogFormat) {
  const auto spec = (root_ / "c.spec.json").string();
  EXPECT_EQ(render_args(root_ / "c.spec.json", false),
            (std::vector<std::string>{"render", spec, "--format", "json", "--log-json"}));
  EXPECT_EQ(render_args(root_ / "c.spec.json", true),
            (std::vector<std::string>{"render", spec, "--format", "json", "--preview", "--log-json"}));
  // The script echoes its own arguments as an error and fails, so the error text shows the command
  // line that really reached the process.
  EXPECT_EQ(render(R"(echo "$*" >&2; exit 1)", true).error(), "render " + spec + " --format json --preview --log-json");
}

TEST_F(RenderDoor, ProgressIsPassedOnAsTheEngineSaidIt) {
  // The fraction is put in without quotes, so a caller can pass a number or, with its own quotes,
  // a JSON string.
  const auto line = [](const std::string& fraction) {
    return R"(echo '{"level":"INFO","target":"quesk::render","fields":{"message":"render progress","fraction":)" +
           fraction + R"(}}' >&2;)";
  };
  const auto path = render(line("1.7") + line("-0.2") + line("\"half\"") +
                           R"(echo '{"level":"INFO","target":"quesk::render","fields":{"message":"exporting"}}' >&2;)"
                           R"(echo '{"path":"/c.mp4","other":1}')");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, "/c.mp4");
  // Fractions outside 0 to 1 come through unclamped and in order, while the text "half" and the
  // exporting event cause no call.
  EXPECT_EQ(fractions_, (std::vector<double>{1.7, -0.2}));
}

// The exit code decides first: after a failure the trimmed error lines become the message, and
// after exit 0 they are ignored and only the output has to hold a path.
TEST_F(RenderDoor, EachWayOfAnsweringIsRead) {
  const struct {
    std::string body;
    std::string answer;  // the path, or the start of the error
    bool ok;
  } cases[] = {
      {R"(echo '["/a.mp4"]')", "/a.mp4", true},
      {"exit 0", "the engine answered oddly: ", false},
      {R"(echo '{"other":1}')", "the engine answered oddly: ", false},
      {R"(echo '{"path":"/a"} x')", "the engine answered oddly: ", false},
      {"exit 3", "The engine stopped with exit code 3.", false},
      {"echo ' first ' >&2; printf 'unfinished' >&2; exit 1", "first\nunfinished", false},
      {"printf 'unfinished' >&2; echo '{\"path\":\"/b.mp4\"}'", "/b.mp4", true},
  };
  for (const auto& c : cases) {
    const auto answer = render(c.body);
    EXPECT_EQ(static_cast<bool>(answer), c.ok) << c.body;
    // Only the start is compared, because the odd answers go on with details after the colon. For
    // a path this still checks all the expected characters.
    EXPECT_TRUE((answer ? *answer : answer.error()).starts_with(c.answer))
        << c.body << " gave " << (answer ? *answer : answer.error());
  }
}

}  // namespace
}  // namespace quesk::engine
