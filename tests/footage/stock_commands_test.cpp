// Stock footage and sounds in this edition: the arguments are read, then a
// fixed sentence; nothing is asked of any server.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "footage/commands.h"
#include "http_server.h"
#include "records/stock.h"
#include "temp_folder.h"

namespace quesk::footage {
namespace {

namespace fs = std::filesystem;

// Cases compare these sentences in full, so a change of wording in the commands has to be made
// here as well.
constexpr const char* footage_text =
    "Account footage is unavailable in Offline Edition. Import a local file or an explicit video link.";
constexpr const char* sound_text = "Stock sound is unavailable in Offline Edition. Import a local file.";

// Takes the road of a real call: finds the command by name, checks the JSON arguments against what
// the command declares, and only then runs the handler. All outcomes come back as one string.
// Refusals and handler errors are bare text and a success starts with "ok:", so a success can't
// pass for an expected refusal with the same words.
std::string call(std::string_view name, std::string_view args) {
  command::NoContext none;
  for (const auto& command : commands()) {
    if (command.name != name) continue;
    // The parse result is unwrapped unchecked, so `args` must be well-formed JSON. A syntax error
    // is not among the outcomes this helper turns into text.
    auto checked = command::Args::check(command.name, command.args, json::parse_value(args).value());
    if (!checked) return checked.error();
    auto answer = command.handler(none, *checked);
    return answer ? "ok:" + *answer : answer.error();
  }
  return "no command " + std::string(name);
}

// Makes the temporary folder the current directory, so that a file written under a relative path
// lands in `root_`, where a test can look for it.
class StockCommands : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    // This overload throws when the folder does not exist, so it comes after the base's SetUp.
    fs::current_path(root_);
  }
  void TearDown() override {
    // The current directory belongs to the whole process. Stepping out before the base's TearDown
    // keeps later tests from starting in a folder that may be gone, and some platforms refuse to
    // remove a folder that is in use.
    fs::current_path(fs::temp_directory_path());
    TempFolderTest::TearDown();
  }
};

TEST_F(StockCommands, WellFormedCallsAnswerTheirSentenceAndAskNobody) {
  // Answers 200 to whatever it is asked, so a handler that did fetch would not fail by it. The
  // request list at the end is what gives a fetch away.
  test::HttpServer server([](const test::RecordedRequest&) { return test::ScriptedAnswer::text(200, "{}"); });
  const std::string id = "4b6c7a3e-1f2d-4e5a-9b8c-7d6e5f4a3b2c";
  const std::string footage = R"({"id":"f1","preview":")" + server.url("/p.jpg") + R"(","download":")" +
                              server.url("/f.mp4") +
                              R"(","width":1920,"height":1080,"duration_ms":5000,"credit":"Jo"})";
  // `extra`, with its nested array and null, is a key the record does not know. The call must
  // still reach the fixed sentence, as must a `duration_ms` of 0.
  const std::string sound = R"({"id":"s1","title":"Rain","preview":")" + server.url("/p.mp3") + R"(","download":")" +
                            server.url("/s.mp3") + R"(","duration_ms":0,"credit":"Jo","extra":[1,{"x":null}]})";
  // An empty `answer` means a refusal by the argument check whose exact words are left open. An
  // empty keyword list without `wantedMs` passes the check, while a `wantedMs` of -1 and the id
  // "abc" do not.
  const struct {
    const char* command;
    std::string args;
    std::string answer;
  } cases[] = {
      {"find_footage", R"({"keywords":["city","night"],"wantedMs":5000})",
       "Account processing services are unavailable in Offline Edition."},
      {"find_footage", R"({"keywords":[]})", "Account processing services are unavailable in Offline Edition."},
      {"fetch_footage", R"({"id":")" + id + R"(","footage":)" + footage + "}", footage_text},
      {"find_sounds", R"({"query":"rain","kind":"effect"})", sound_text},
      {"fetch_sound", R"({"id":")" + id + R"(","sound":)" + sound + "}", sound_text},
      {"find_sounds", R"({"query":"rain"})",
       "invalid args `kind` for command `find_sounds`: command find_sounds missing required key kind"},
      {"find_footage", R"({"keywords":["a"],"wantedMs":-1})", ""},
      {"fetch_sound", R"({"id":"abc","sound":)" + sound + "}", ""},
  };
  for (const auto& c : cases) {
    const std::string got = call(c.command, c.args);
    if (c.answer.empty()) {
      EXPECT_TRUE(got.starts_with("invalid args `")) << c.command << " " << c.args << " -> " << got;
    } else {
      EXPECT_EQ(got, c.answer) << c.command << " " << c.args;
    }
  }
  EXPECT_TRUE(server.requests().empty());
  // Holds for relative paths too, because SetUp made `root_` the current directory.
  EXPECT_TRUE(fs::is_empty(root_));
}

// The id is valid in each call, so a refusal can only come from the record beside it. A record may
// be an object with named fields or an array of bare values, and both forms are tried.
TEST_F(StockCommands, RecordsThatBreakTheReadingRulesAreRefusedByTheArgumentCheck) {
  const std::string id = R"("id":"4b6c7a3e-1f2d-4e5a-9b8c-7d6e5f4a3b2c")";
  // An array has no keys, so position alone decides the field: id, preview, download, width,
  // height, duration_ms, credit. Moving a value here would put a string where a number is read.
  const std::vector<std::string> footage_values = {R"("f1")", R"("p")", R"("d")", "1920", "1080", "5000", R"("Jo")"};
  const std::vector<std::string> sound_values = {R"("s1")", R"("Rain")", R"("p")", R"("d")", "0", R"("Jo")"};
  // Writes the first `count` values as a JSON array and fills up with "more" once the list runs
  // out. For footage, 5 gives ["f1","p","d",1920,1080], and 8 gives all seven values followed by
  // "more".
  const auto array_of = [](const std::vector<std::string>& values, std::size_t count) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + (i < values.size() ? values[i] : "\"more\"");
    return text + "]";
  };
  // The array lengths lie on both sides of the right one, 7 for footage and 6 for sound. Too few
  // values are answered with the struct and its size, one too many with a different message.
  const struct {
    const char* command;
    std::string value;
    std::string reason;  // empty: the record reads
  } cases[] = {
      {"fetch_footage", R"({"id":"f1","preview":"p","download":"d","width":1,"height":2,"credit":"Jo"})",
       "missing field `duration_ms`"},
      {"fetch_footage",
       R"({"id":"f1","preview":"p","download":"d","width":-1,"height":2,"duration_ms":1,"credit":"c"})",
       "invalid value: integer `-1`, expected u32"},
      {"fetch_footage",
       R"({"id":"f1","preview":"p","download":"d","width":1080.5,"height":2,"duration_ms":1,"credit":"c"})",
       "invalid type: floating point `1080.5`, expected u32"},
      {"fetch_footage",
       R"({"id":"f1","preview":"p","download":"d","width":"1080","height":2,"duration_ms":1,"credit":"c"})",
       "invalid type: string \"1080\", expected u32"},
      {"fetch_footage", R"({"id":null,"preview":"p","download":"d","width":1,"height":2,"duration_ms":1,"credit":"c"})",
       "invalid type: null, expected a string"},
      {"fetch_footage", array_of(footage_values, 5), "invalid length 5, expected struct Footage with 7 elements"},
      {"fetch_footage", array_of(footage_values, 6), "invalid length 6, expected struct Footage with 7 elements"},
      {"fetch_footage", array_of(footage_values, 7), ""},
      {"fetch_footage", array_of(footage_values, 8), "invalid length 8, expected fewer elements in array"},
      {"fetch_sound", R"({"id":"s1","title":"Rain","preview":"p","download":"d","credit":"Jo"})",
       "missing field `duration_ms`"},
      {"fetch_sound", R"({"id":"s1","title":"Rain","preview":"p","download":"d","duration_ms":-1,"credit":"Jo"})",
       "invalid value: integer `-1`, expected u64"},
      {"fetch_sound", R"({"id":"s1","title":null,"preview":"p","download":"d","duration_ms":1,"credit":"Jo"})",
       "invalid type: null, expected a string"},
      {"fetch_sound", array_of(sound_values, 5), "invalid length 5, expected struct Sound with 6 elements"},
      {"fetch_sound", array_of(sound_values, 6), ""},
      {"fetch_sound", array_of(sound_values, 7), "invalid length 7, expected fewer elements in array"},
  };
  for (const auto& c : cases) {
    const std::string key = std::string_view(c.command) == "fetch_footage" ? "footage" : "sound";
    // Gives, for example, {"id":"4b6c…","footage":["f1","p",…]}. The same key must then turn up in
    // the error, between the backquotes after "invalid args".
    const std::string got = call(c.command, "{" + id + R"(,")" + key + R"(":)" + c.value + "}");
    if (c.reason.empty()) {
      EXPECT_EQ(got, std::string_view(c.command) == "fetch_footage" ? footage_text : sound_text) << c.value;
    } else {
      EXPECT_EQ(got, "invalid args `" + key + "` for command `" + c.command + "`: " + c.reason) << c.value;
    }
  }
}

// Reads the records straight from text, with no command in between. The spaces around the id must
// survive, and a repeated key is an error, so neither the first nor the last value quietly wins.
TEST(StockRecords, RepliesReadOnceAndDropWhatTheyDoNotKnow) {
  const auto sound = json::read_from_text<records::Sound>(
      R"({"id":" s1 ","title":"Rain","preview":"p","download":"d","duration_ms":18446744073709551615,"credit":"Jo",)"
      R"("mood":{"calm":[true]}})");
  ASSERT_TRUE(sound.ok()) << sound.error();
  EXPECT_EQ(sound->id, " s1 ");
  // The number is 2^64 - 1. A way through a double would round it up to 2^64, so this equality
  // shows that it stays an integer throughout.
  EXPECT_EQ(sound->duration_ms, UINT64_MAX);
  std::string written;
  ASSERT_TRUE(json::write_compact(*sound, written).ok());
  // `mood` was read over and is not written back. The text is compared whole, so the order of the
  // fields counts too.
  EXPECT_EQ(
      written,
      R"({"id":" s1 ","title":"Rain","preview":"p","download":"d","duration_ms":18446744073709551615,"credit":"Jo"})");

  const auto twice = json::read_from_text<records::Footage>(
      R"({"id":"f1","id":"f2","preview":"p","download":"d","width":1,"height":2,"duration_ms":3,"credit":"c"})");
  ASSERT_FALSE(twice.ok());
  EXPECT_TRUE(twice.error().starts_with("duplicate field `id`")) << twice.error();
}

}  // namespace
}  // namespace quesk::footage
