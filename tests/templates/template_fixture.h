/*
 * Runs commands by name against a folder of their own and turns each result into one line of text.
 * Setup only fills in paths in the shared context, so a test can tell from the disk whether a
 * command opened the store. A call looks up the command, checks its arguments and runs its
 * handler; the other helpers parse that text or read the store's tables directly.
 */
#pragma once
// The template and brand kit commands over a fresh application data folder,
// called as the page calls them: arguments checked, then the handler.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "core/json.h"
#include "engine_support.h"
#include "library/database.h"
#include "templates/commands.h"

namespace quesk::templates::testing {

namespace fs = std::filesystem;

// For text the test knows to be valid JSON; a parse error is not turned into an answer.
inline json::Value parse(std::string_view text) { return json::parse_value(text).value(); }

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = engine_test::temp_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    app_data = root / "data";
    context.app_data = app_data;
    context.brand = app_data / "brand";
    context.engine.program = QUESK_ENGINE_PATH;
    context.engine.tools.ffmpeg = "/usr/bin/ffmpeg";
    context.engine.tools.ffprobe = "/usr/bin/ffprobe";
  }
  void TearDown() override { fs::remove_all(root); }

  // "ok:<json>" or "error:<sentence>", as the page receives it.
  std::string call(std::string_view name, std::string_view args) {
    for (const auto& command : commands()) {
      if (command.name != name) continue;
      auto checked = command::Args::check(command.name, command.args, parse(args));
      // The handler is never reached with bad arguments.
      if (!checked) return "error:" + checked.error();
      auto answer = command.handler(context, *checked);
      return answer ? "ok:" + *answer : "error:" + answer.error();
    }
    // Starts with neither "ok:" nor "error:", so a misspelt command cannot pass for a refusal.
    return "no command " + std::string(name);
  }
  // The answer of a call that must succeed.
  json::Value answer(std::string_view name, std::string_view args) {
    const std::string got = call(name, args);
    EXPECT_TRUE(got.starts_with("ok:")) << name << " " << args << " -> " << got;
    return got.starts_with("ok:") ? parse(got.substr(3)) : json::Value();
  }

  std::int64_t count_rows(const char* sql) {
    auto db = library::open_database(app_data / "local");
    auto statement = db.value().prepare(sql);
    // The query must return a row with a whole number first, as count(*) does.
    EXPECT_TRUE(statement.value().step().value());
    return statement.value().column_int64(0).value();
  }

  fs::path root;
  fs::path app_data;
  CommandContext context;
};

inline std::string refused(std::string_view sentence) {
  return "error:the site refused this project: " + std::string(sentence);
}

}  // namespace quesk::templates::testing
