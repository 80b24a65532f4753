/*
 * Tests the way a page's command is handled: its name is looked up in a surface, its arguments are
 * checked against the declared table, and its handler's answer or error comes back through a
 * reply. The argument and name tests use the program's own command table built without contexts,
 * so they run no handlers. The dispatcher tests use a small probe table whose handlers answer,
 * fail, throw or wait.
 */
#include "app/dispatcher.h"

#include <future>
#include <string>

#include <gtest/gtest.h>

#include "app/commands.h"

namespace quesk::app {
namespace {

// The canonical form, lower case with hyphens. Another test sends the same id in capitals without
// hyphens and expects to get this text back.
constexpr const char* project_id = "67e55044-10b1-426f-9247-bb680e5fe0c8";

// What the page receives: "ok:<json>" or "error:<sentence>".
struct Outcome {
  // The reply holds a pointer to this object, so an Outcome must stay in place until it has been
  // answered. A promise takes one value and gives one future: a second answer would throw, and
  // get() can be called once.
  std::promise<std::string> promise;
  shell::Reply reply{[this](shell::Answer answer) { promise.set_value((answer.ok ? "ok:" : "error:") + answer.body); }};
  std::string get() { return promise.get_future().get(); }
};

json::Value parse(std::string_view text) { return json::parse_value(text).value(); }

using command::Answer;
using command::answer_null;
using command::answer_value;
using command::Args;
using enum command::RunMode;

// The program's commands, declared only: their arguments are checked as the page's are.
const command::Surface& declared() {
  // Built on the first call and kept until the process ends, so entries found in it stay usable
  // between tests.
  static const command::Surface surface = command_surface(nullptr);
  return surface;
}

// Goes through lookup and argument check without running anything. An unknown name becomes an
// error too, so a mistyped command in a table shows as a wrong text instead of a null pointer.
Result<Args> check(std::string_view name, std::string_view args) {
  const command::Entry* command = declared().find(name);
  if (!command) return Error{"no command " + std::string(name)};
  return Args::check(command->name, command->args, parse(args));
}

TEST(Arguments, ReadingByKindGivesThePagesTexts) {
  // Each error is the beginning of the expected text; those ending in "UUID parsing failed: "
  // leave the parser's detail open. The days case sends 4294967296, which is 2^32 and so one more
  // than a u32 can hold. The accepted rows show that extra keys pass and that an optional argument
  // may be null or left out, while a required value such as change may be null but not absent.
  const struct {
    const char* command;
    const char* args;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"get_project", "{}", "invalid args `id` for command `get_project`: command get_project missing required key id"},
      {"get_project", R"({"id":5})",
       "invalid args `id` for command `get_project`: invalid type: integer `5`, expected a formatted UUID string"},
      {"get_project", R"({"id":"nope"})", "invalid args `id` for command `get_project`: UUID parsing failed: "},
      {"get_project", R"({"id":"67E55044-10B1-426F-9247-BB680E5FE0C8","extra":1})", nullptr},
      {"set_safe_mode", R"({"on":"yes"})",
       "invalid args `on` for command `set_safe_mode`: invalid type: string \"yes\", expected a boolean"},
      {"library_digest", R"({"recent":-1})",
       "invalid args `recent` for command `library_digest`: invalid value: integer `-1`, expected u64"},
      {"library_digest", R"({"recent":2.0})",
       "invalid args `recent` for command `library_digest`: invalid type: floating point `2.0`, expected u64"},
      {"account_analytics", R"({"days":4294967296})",
       "invalid args `days` for command `account_analytics`: invalid value: integer `4294967296`, expected u32"},
      {"set_cookie_browser", R"({"browser":null})", nullptr},
      {"set_cookie_browser", "{}", nullptr},
      {"set_cookie_browser", R"({"browser":3})",
       "invalid args `browser` for command `set_cookie_browser`: invalid type: integer `3`, expected a string"},
      {"translate_lines", R"({"lines":["a",1],"into":"de"})",
       "invalid args `lines` for command `translate_lines`: invalid type: integer `1`, expected a string"},
      {"edit_clip", R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","rank":1,"change":null})", nullptr},
      {"edit_clip", R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","rank":1})",
       "invalid args `change` for command `edit_clip`: command edit_clip missing required key change"},
      {"set_clip_verdict", R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","rank":1})", nullptr},
      {"set_clip_verdict", R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","rank":1,"verdict":{"approved":null}})",
       nullptr},
      {"set_clip_verdict", R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","rank":1,"verdict":"maybe"})",
       "invalid args `verdict` for command `set_clip_verdict`: unknown variant `maybe`, expected `approved` or "
       "`rejected`"},
      {"share_clip", R"({"project":"p","rank":1,"account":-5,"aspectRatio":"9:16"})", nullptr},
      {"reorder_queue", R"({"ids":["x"]})", "invalid args `ids` for command `reorder_queue`: UUID parsing failed: "},
      // The first failing argument in table order wins, whatever the object's order.
      {"restore_recovery_point", R"({"atMs":"soon","id":1})",
       "invalid args `id` for command `restore_recovery_point`: invalid type: integer `1`"},
  };
  for (const auto& c : cases) {
    auto args = check(c.command, c.args);
    if (!c.error) {
      EXPECT_TRUE(args.ok()) << c.command << " " << c.args << ": " << args.error();
      continue;
    }
    // Reading error() needs a failed result, so a case that was wrongly accepted ends the test
    // here.
    ASSERT_FALSE(args.ok()) << c.command << " " << c.args;
    EXPECT_EQ(args.error().substr(0, std::string(c.error).size()), c.error);
  }
}

TEST(Arguments, CheckedValuesReadByKind) {
  auto args =
      check("apply_to_project_clips", R"({"id":"67E5504410B1426F9247BB680E5FE0C8","exceptRank":3,"change":{"a":[1]}})");
  ASSERT_TRUE(args.ok()) << args.error();
  // The id was sent in capitals without hyphens; reading it as a uuid brings it to the canonical
  // form.
  EXPECT_EQ(args->uuid("id").to_string(), project_id);
  EXPECT_EQ(args->integer("exceptRank"), 3u);
  // dryRun was not sent. Absence reads as nullopt, which a handler can tell apart from false.
  EXPECT_EQ(args->optional_boolean("dryRun"), std::nullopt);
  EXPECT_EQ(json::write_value(args->value("change")), R"({"a":[1]})");
}

// The unknown names are near misses: another case, a trailing space, one letter short, one letter
// more. A lookup that compared only a prefix or ignored case would find one of them.
TEST(CommandSurface, NamesAreExactAndCaseSensitive) {
  const struct {
    std::string_view name;
    bool known;
  } cases[] = {
      {"session", true},
      {"Session", false},
      {"session ", false},
      {"remove_downloaded_source", true},
      {"offline_remove_library_media", true},
      {"sessio", false},
      {"offline_remove_library_mediaX", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(declared().find(c.name) != nullptr, c.known) << c.name;
  EXPECT_EQ(declared().find("cancel_job")->mode, inline_call);
}

TEST(CommandSurface, TwoCommandsOfOneNameAreRefused) {
  // The two entries differ in run mode, so it is the name alone that makes them collide.
  static const std::vector<command::Command<command::NoContext>> twice = {{"sync_now", async, {}},
                                                                          {"sync_now", sync, {}}};
  command::Surface surface;
  EXPECT_THROW(surface.add(twice), std::logic_error);
}

// Handlers that show what the dispatcher does with answers, failures and time.
struct Probe {
  // The wait on this has no time limit, so a test that calls engine_doctor must set the fixture's
  // release promise before it reads the answer.
  std::shared_future<void> released;
};

// Each entry brings out one kind of result: a value, an error sentence, an exception, a delayed
// answer and, for sync_now, a command declared without a handler.
const std::vector<command::Command<Probe>> probe_commands = {
    {"get_project",
     inline_call,
     {{"id", command::ArgKind::uuid}},
     nullptr,
     [](Probe&, const Args& args) -> Answer {
       return answer_value(json::Value{{"id", args.uuid("id").to_string()}});
     }},
    {"retry_project",
     async,
     {{"id", command::ArgKind::uuid}},
     nullptr,
     [](Probe&, const Args&) -> Answer { return Error{"That project is already running."}; }},
    {"list_models",
     async,
     {},
     nullptr,
     [](Probe&, const Args&) -> Answer { throw std::runtime_error("disk on fire"); }},
    {"engine_doctor",
     async,
     {},
     nullptr,
     [](Probe& probe, const Args&) -> Answer {
       probe.released.wait();
       return answer_null();
     }},
    {"sync_now", async, {}},
};

class DispatcherTest : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, and each one here uses those above it:
  // the probe takes the promise's future, the surface a pointer to the probe, and the dispatcher
  // the surface and the pool. Keep this order.
  std::promise<void> release;
  Probe probe{release.get_future().share()};
  command::Surface surface = [this] {
    command::Surface joined;
    joined.add(std::span<const command::Command<Probe>>(probe_commands), &probe);
    return joined;
  }();
  core::TaskPool pool{2};
  Dispatcher dispatcher{surface, pool};

  std::string call(const std::string& name, std::string_view args) {
    Outcome outcome;
    // A name the dispatcher does not know returns false, and the call ends without waiting for an
    // answer. Otherwise get() blocks, which keeps the outcome alive until the reply has been used.
    if (!dispatcher.dispatch_command(name, parse(args), outcome.reply)) return "unknown";
    return outcome.get();
  }
};

TEST_F(DispatcherTest, RunsHandlersAndPassesTheirAnswersOn) {
  const std::string id_arg = std::string(R"({"id":")") + project_id + "\"}";
  EXPECT_EQ(call("get_project", id_arg), std::string(R"(ok:{"id":")") + project_id + "\"}");
  EXPECT_EQ(call("retry_project", id_arg), "error:That project is already running.");
  // The exception's own text, "disk on fire", must not reach the page, whereas the Error that
  // retry_project returns is passed on word for word.
  EXPECT_EQ(call("list_models", "{}"), "error:Something went wrong inside QueskCut. The details are in its log.");
  EXPECT_EQ(call("Session", "{}"), "unknown");
  // A failed argument check is an answer, not an unknown command: dispatch_command still returns
  // true and the reply carries the sentence.
  EXPECT_EQ(call("get_project", "{}"),
            "error:invalid args `id` for command `get_project`: command get_project missing required key id");
  EXPECT_EQ(call("sync_now", "{}"), "error:This part of QueskCut is not built yet.");
}

TEST_F(DispatcherTest, AsynchronousCommandsAnswerFromThePool) {
  Outcome outcome;
  // If the handler ran on this thread, it would wait for a promise that this same thread sets only
  // afterwards, and the test would hang.
  ASSERT_TRUE(dispatcher.dispatch_command("engine_doctor", json::Value::object(), outcome.reply));
  // dispatch_command returned while the handler still waits: it runs on the pool.
  release.set_value();
  EXPECT_EQ(outcome.get(), "ok:null");
}

}  // namespace
}  // namespace quesk::app
