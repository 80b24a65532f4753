// The template, preference and account commands over a real store.

#include <string>
#include <vector>

#include "template_fixture.h"
#include "templates/requests.h"

namespace quesk::templates::testing {
namespace {

using Templates = CommandsTest;

// A search is trimmed and ignores case, so "  SOCIAL " finds one template. An empty category lists
// the same eight as "all", and a cursor past the end gives an empty page, not an error.
TEST_F(Templates, ListingSendsOnlyThePairsThatSaySomething) {
  const struct {
    const char* args;
    std::size_t listed;
    const char* first;
  } cases[] = {
      {R"({"cursor":null,"query":"","category":"all"})", 8, "bold-social"},
      {R"({"cursor":"","query":"   ","category":"all"})", 8, "bold-social"},  // spaces send no `q`
      {R"({"query":"  SOCIAL "})", 1, "bold-social"},
      {R"({"category":"marketing"})", 2, "youtube-shorts"},
      {R"({"category":""})", 8, "bold-social"},
      {R"({"cursor":"2"})", 0, nullptr},
  };
  for (const auto& c : cases) {
    const json::Value page = answer("list_templates", c.args);
    // An assertion, not an expectation: it leaves the test when the size is wrong, before the next
    // line reads the first entry of a list that may be empty.
    ASSERT_EQ(page["assets"].size(), c.listed) << c.args;
    if (c.first) EXPECT_EQ(page["assets"][0]["id"], c.first) << c.args;
  }
  // `all` goes to the store as it is, and the counts follow the search, not the tab.
  EXPECT_EQ(json::write_value(answer("list_templates", R"({"query":"cinematic","category":"education"})")["counts"]),
            R"({"all":1,"marketing":1})");
}

TEST_F(Templates, UserTemplatesAreSavedShownAndDeleted) {
  const json::Value saved =
      answer("save_template", R"({"template":null,"fields":{"name":"Mine","caption_style":"neon","brand_kit_id":3}})");
  const std::string id = saved["template"]["id"].get<std::string>();
  // 36 characters is the length of a UUID as text: 32 hex digits and four hyphens.
  EXPECT_EQ(id.size(), 36u);
  // The caption style is readable both here under options and directly on the template, where the
  // check after the change finds it.
  EXPECT_EQ(saved["template"]["options"]["caption_style"], "neon");
  EXPECT_EQ(saved["template"]["built_in"], false);

  const json::Value shown = answer("show_template", R"({"template":")" + id + R"("})");
  EXPECT_EQ(shown["template"]["name"], "Mine");
  // A user's own template offers no related ones, and the answer is an empty list rather than
  // null.
  EXPECT_EQ(shown["related"], json::Value::array());

  const json::Value changed = answer("save_template", R"({"template":")" + id + R"(","fields":{"name":"Ours"}})");
  EXPECT_EQ(changed["template"]["id"], id);
  // Only the name was sent, so a save merges into the stored fields; replacing them would have
  // lost "neon".
  EXPECT_EQ(changed["template"]["caption_style"], "neon");

  EXPECT_EQ(call("delete_template", R"({"template":")" + id + R"("})"), R"(ok:{"deleted":true})");
  // A deleted template gets the same sentence as an id that never existed.
  EXPECT_EQ(call("show_template", R"({"template":")" + id + R"("})"), refused("The local item was not found."));
}

TEST_F(Templates, StoreRefusalsCarryThePrefixButABrandKitsDoNot) {
  // One character over the limit of 120. A name of spaces gets the same sentence, so a name is
  // judged by what remains after trimming.
  const std::string long_name(121, 'x');
  // The text alone is 128,000 bytes, so with its name and punctuation the record is certainly over
  // the store's limit.
  const std::string large_fields = R"({"name":"Big","notes":")" + std::string(128'000, 'n') + R"("})";
  const struct {
    const char* command;
    std::string args;
    std::string answer;
  } cases[] = {
      {"save_template", R"({"template":"bold-social","fields":{"name":"Mine"}})",
       refused("Built-in templates cannot be changed. Duplicate it first.")},
      {"delete_template", R"({"template":"bold-social"})", refused("Built-in templates cannot be deleted.")},
      {"save_template", R"({"template":null,"fields":{"name":")" + long_name + R"("}})",
       refused("Enter a name of at most 120 characters.")},
      {"save_template", R"({"template":null,"fields":{"name":"   "}})",
       refused("Enter a name of at most 120 characters.")},
      {"save_template", R"({"template":null,"fields":[{"name":"Mine"}]})",
       refused("The local record is invalid or too large.")},
      {"save_template", R"({"template":"mine","fields":null})", refused("The local record is invalid or too large.")},
      {"save_template", R"({"template":null,"fields":)" + large_fields + "}",
       refused("The local record is invalid or too large.")},
      {"show_template", R"({"template":"nothing-here"})", refused("The local item was not found.")},
      // A brand kit is the user's own, kept here: its refusals never name the account's site.
      {"show_brand_kit", R"({"kit":7})", "error:The local item was not found."},
      {"save_brand_kit", R"({"kit":null,"fields":{"name":")" + long_name + R"("}})",
       "error:Enter a name of at most 120 characters."},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), c.answer) << c.command << " " << c.args;
  // Eight templates and no kits, the same as in a fresh store: not one refused save or delete
  // changed anything.
  EXPECT_EQ(answer("list_templates", "{}")["assets"].size(), 8u);
  EXPECT_EQ(answer("list_brand_kits", "{}")["assets"].size(), 0u);
}

TEST_F(Templates, AnIdWithASlashNamesNoTemplate) {
  // A real template is needed here, because an id followed by "/x" must not be shortened to the id
  // that does exist.
  const std::string id =
      answer("save_template", R"({"template":null,"fields":{"name":"Mine"}})")["template"]["id"].get<std::string>();
  const std::string not_found = refused("The local item was not found.");
  EXPECT_EQ(call("show_template", R"({"template":"bold-social/x"})"), not_found);
  EXPECT_EQ(call("save_template", R"({"template":")" + id + R"(/x","fields":{"name":"Changed"}})"), not_found);
  EXPECT_EQ(call("save_template", R"({"template":"a/b","fields":{"name":"New"}})"), not_found);
  EXPECT_EQ(call("delete_template", R"({"template":")" + id + R"(/x"})"), not_found);
  // The save and delete aimed at this id with "/x" after it must have missed the template, which
  // keeps its name.
  EXPECT_EQ(answer("show_template", R"({"template":")" + id + R"("})")["template"]["name"], "Mine");
  // Eight built-in templates and the one saved above; "a/b" did not create a tenth.
  EXPECT_EQ(answer("list_templates", "{}")["assets"].size(), 9u);
}

TEST_F(Templates, AStoreThatCannotOpenAnswersWithoutThePrefix) {
  // The data folder has to exist first, or the shell could not create the file inside it. That
  // file then stands where the store needs its folder.
  fs::create_directories(app_data);
  engine_test::make({"/bin/sh", "-c", "echo not a folder > \"$0\"", (app_data / "local").string()});
  // A template, a brand kit and a preference command, so the three kinds are all seen to report a
  // store that will not open.
  for (const char* command : {"list_templates", "list_brand_kit_choices", "account_preferences"}) {
    const std::string got = call(command, "{}");
    // The wording of the failure is left open; what matters is that it is an error and lacks the
    // prefix used for the store's own refusals.
    EXPECT_TRUE(got.starts_with("error:")) << got;
    EXPECT_FALSE(got.starts_with("error:the site refused")) << got;
  }
}

TEST_F(Templates, KitNumbersAreCheckedBeforeAnythingRuns) {
  // The reason names the JSON type that was found, so a numeric string is refused rather than
  // converted, and 1.5 is not rounded.
  const struct {
    const char* args;
    const char* reason;
  } cases[] = {
      {R"({"kit":"1"})", "invalid type: string \"1\", expected u64"},
      {R"({"kit":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"kit":1.5})", "invalid type: floating point `1.5`, expected u64"},
  };
  for (const auto& c : cases) {
    for (const char* command : {"show_brand_kit", "delete_brand_kit"}) {
      EXPECT_EQ(call(command, c.args),
                "error:invalid args `kit` for command `" + std::string(command) + "`: " + c.reason);
    }
  }
  // No store folder means the arguments were turned down before a handler could open the database.
  EXPECT_FALSE(fs::exists(app_data / "local"));
}

using Account = CommandsTest;

TEST_F(Account, RefusalsAndArgumentChecks) {
  // The account services answer with the refusal prefix, while the sharing sentence stands without
  // it.
  const std::string unavailable = refused("This account service is unavailable in Offline Edition.");
  const std::string sharing = "error:Sharing needs an account, and Offline Edition has none.";
  // Arguments are checked before the account is considered: days of 30 reaches the unavailable
  // sentence, but -1 stops at the argument error. The checks go only as deep as the type asks: a
  // transcript may mix numbers, strings and objects, but each entry of a line must be a string. An
  // account may be negative, a rank may not.
  const struct {
    const char* command;
    const char* args;
    std::string answer;
  } cases[] = {
      {"suggest_prompt", R"({"title":"Talk","category":null,"tags":["a"],"preset":"podcast","durationMs":null})",
       unavailable},
      {"clip_suggestions", R"({"transcript":[1,"x",{}],"durationMs":9000,"taken":[]})", unavailable},
      {"clip_key_words", R"({"lines":[]})", unavailable},
      {"quote_run", R"({"sourceDurationMs":60000})", unavailable},
      {"account_analytics", R"({"days":30})", unavailable},
      {"clip_sharing", R"({"project":"p"})", sharing},
      {"share_clip", R"({"project":"p","rank":1,"account":-4,"aspectRatio":"9:16","caption":null})", sharing},
      {"account_analytics", R"({"days":-1})",
       "error:invalid args `days` for command `account_analytics`: invalid value: integer `-1`, expected u32"},
      {"account_analytics", R"({"days":2.5})",
       "error:invalid args `days` for command `account_analytics`: invalid type: floating point `2.5`, expected u32"},
      {"share_clip", R"({"project":"p","rank":-1,"account":1,"aspectRatio":"9:16"})",
       "error:invalid args `rank` for command `share_clip`: invalid value: integer `-1`, expected u64"},
      {"save_account_preferences", R"({"changes":[1,2]})",
       "error:invalid args `changes` for command `save_account_preferences`: invalid type: sequence, expected a map"},
      {"clip_key_words", R"({"lines":[[1]]})",
       "error:invalid args `lines` for command `clip_key_words`: invalid type: integer `1`, expected a string"},
      {"clip_suggestions", R"({"transcript":{},"durationMs":1,"taken":[]})",
       "error:invalid args `transcript` for command `clip_suggestions`: invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), c.answer) << c.command << " " << c.args;
  // The sharing sentence never opens the store.
  fs::remove_all(app_data);
  EXPECT_EQ(call("clip_sharing", R"({"project":"p"})"), sharing);
  // The folder was removed just before the call, so anything that opened the store would have
  // brought it back.
  EXPECT_FALSE(fs::exists(app_data));
}

TEST_F(Account, RequestBodies) {
  // Keys are written in alphabetical order, so whole bodies can be compared as text. Lists keep
  // the caller's order, as with tags "b" then "a", and a missing value is sent as null instead of
  // being left out.
  const struct {
    json::Value body;
    const char* expected;
  } cases[] = {
      {prompt_request_body("Talk", std::nullopt, {"b", "a"}, "podcast", std::nullopt),
       R"({"category":null,"duration_ms":null,"preset":"podcast","tags":["b","a"],"title":"Talk"})"},
      {prompt_request_body("Talk", "news", {}, "vlog", 5000),
       R"({"category":"news","duration_ms":5000,"preset":"vlog","tags":[],"title":"Talk"})"},
      {suggestions_request_body(parse(R"([1,"x",{"start_ms":0}])"), 9000, parse("[null]")),
       R"({"duration_ms":9000,"taken":[null],"transcript":[1,"x",{"start_ms":0}]})"},
      {key_words_request_body({{"a", "b"}, {}}), R"({"lines":[["a","b"],[]]})"},
      {key_words_request_body({}), R"({"lines":[]})"},
      {quote_request_body(60'000, records::default_job_options()),
       R"({"aspect_ratios":["9:16"],"captions":true,"clip_count":5,"clip_length":"auto","clip_ranges":[],)"
       R"("combine_clip_ranges":false,"describe_clips":true,"source_duration_ms":60000,"subject_tracking":true,)"
       R"("transcribe":true,"translate":[]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::write_value(c.body), c.expected);

  // The same options are changed step by step, so the order counts: combining is switched on
  // first, with no ranges, and a range is added afterwards.
  records::JobOptions options = records::default_job_options();
  options.combine_clip_ranges = true;
  EXPECT_EQ(quote_request_body(1, options)["combine_clip_ranges"], false);  // nothing to combine
  options.clip_ranges = {{1000, 5000}};
  const json::Value ranged = quote_request_body(1, options);
  EXPECT_EQ(json::write_value(ranged["clip_ranges"]), R"([{"end_ms":5000,"start_ms":1000}])");
  // With one range present the flag set earlier takes effect; nothing else changed between the two
  // bodies.
  EXPECT_EQ(ranged["combine_clip_ranges"], true);
}

TEST_F(Account, PreferencesAreKeptInTheStore) {
  // These are defaults worked out on reading. They carry no id, and the count that follows shows
  // that reading does not store them.
  EXPECT_EQ(call("account_preferences", "{}"),
            R"(ok:{"accent":"violet","auto_delete_source":false,"defaults":{},"locale":"en",)"
            R"("notifications_enabled":true,"notifications_seen_at":null,"theme":"system"})");
  EXPECT_EQ(count_rows("SELECT count(*) FROM documents WHERE collection='preferences'"), 0);

  const json::Value dark = answer("save_account_preferences", R"({"changes":{"theme":"dark"}})");
  EXPECT_EQ(dark["theme"], "dark");
  // Only the theme was sent; the accent comes from the defaults, now together with an id from the
  // store.
  EXPECT_EQ(dark["accent"], "violet");
  EXPECT_TRUE(dark["id"].is_number_integer());
  EXPECT_EQ(answer("account_preferences", "{}"), dark);

  // Stored first so that the next save can show how nested values behave.
  answer("save_account_preferences", R"({"changes":{"defaults":{"b":2}}})");
  const json::Value replaced =
      answer("save_account_preferences", R"({"changes":{"defaults":{"a":1},"id":5,"built_in":true}})");
  // The merge is one level deep: {"b":2} is replaced by {"a":1}, where a deep merge would have
  // kept both.
  EXPECT_EQ(json::write_value(replaced["defaults"]), R"({"a":1})");
  // The id and built_in sent by the caller are ignored, so a change cannot renumber the record or
  // mark it as built in.
  EXPECT_EQ(replaced["id"], dark["id"]);
  EXPECT_EQ(replaced["built_in"], false);

  const json::Value dropped = answer("save_account_preferences", R"({"changes":{"processing":{"x":1}}})");
  // This key is dropped without an error, and the save still succeeds.
  EXPECT_FALSE(dropped.contains("processing"));

  // {"n":"…"} is 8 bytes around the text.
  const auto sized = [](std::size_t bytes) { return R"({"changes":{"n":")" + std::string(bytes - 8, 'n') + R"("}})"; };
  // Exactly 128,000 bytes passes and one more fails. The changes are what is measured here: merged
  // with the theme and the other preferences, the record is longer than that.
  EXPECT_TRUE(call("save_account_preferences", sized(128'000)).starts_with("ok:"));
  EXPECT_EQ(call("save_account_preferences", sized(128'001)), refused("The local record is invalid or too large."));
  // 127,992 characters remain from the accepted save, so the refused one did not replace or cut
  // the stored text.
  EXPECT_EQ(answer("account_preferences", "{}")["n"].get<std::string>().size(), 128'000u - 8);
}

}  // namespace
}  // namespace quesk::templates::testing
