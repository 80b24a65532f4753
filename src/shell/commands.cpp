/*
 * Defines the shell's command table and the functions behind it. The opening guard is one small
 * file: "opening_project" writes the project's id into it, "project_opened" removes it, and
 * "trouble_opening" reports an id still there. The page must therefore ask for trouble before it
 * opens a project, since the next opening overwrites the mark. The other commands answer from
 * fixed values or from the context.
 */
#include "shell/commands.h"

#include <system_error>

#include "core/files.h"
#include "core/log.h"
#include "core/unicode.h"

namespace quesk::shell {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;
using Context = CommandContext;

// What this edition offers; read once by the page at start.
struct Capabilities {
  std::string edition = "offline";
  bool local_processing = false;
  // Left empty here: no limit is given.
  std::optional<std::uint64_t> max_clips_per_project;
  bool cloud_ai = false;
  bool account_sync = false;
  bool media_uploads = false;
  bool credits = false;
  bool browse_projects = true;

  static const auto& record() {
    using C = Capabilities;
    static const auto r = json::record<C>(
        "Capabilities",  //
        json::field("edition", &C::edition), json::field("local_processing", &C::local_processing),
        json::field("max_clips_per_project", &C::max_clips_per_project), json::field("cloud_ai", &C::cloud_ai),
        json::field("account_sync", &C::account_sync), json::field("media_uploads", &C::media_uploads),
        json::field("credits", &C::credits), json::field("browse_projects", &C::browse_projects));
    return r;
  }
};

// A mark that cannot be written is logged and the answer is still null, so the guard never keeps a
// project from opening.
Answer mark_opening(const std::filesystem::path& mark, const core::Uuid& id) {
  std::error_code ignored;
  // The error can be ignored because a folder that is really absent makes the write below fail,
  // and that is logged.
  std::filesystem::create_directories(mark.parent_path(), ignored);
  if (auto written = core::write_file_atomically(mark, id.to_string()); !written)
    core::log_warn("quesk_desktop::opening", "the opening mark could not be written", {{"error", written.error()}});
  return answer_null();
}

// The project whose opening did not finish last time, if any.
Answer project_left_opening(const std::filesystem::path& mark) {
  const auto text = core::read_file(mark);
  // A missing mark, text that `valid_text` would change and text that is no id all end as null, so
  // a damaged mark reads like none.
  if (!text || core::valid_text(*text) != *text) return answer_null();
  const auto id = core::Uuid::parse(core::trim_white_space(*text));
  return id ? answer_value(json::Value(id->to_string())) : answer_null();
}

// The names and argument keys are what the page sends to "/ipc/", so renaming one here breaks its
// callers there.
const std::vector<Command<Context>> table = {
    {"opening_project",
     sync,
     {{"id", uuid}},
     page_null,
     [](Context& c, const Args& args) { return mark_opening(c.opening_mark, args.uuid("id")); }},
    {"project_opened",
     sync,
     {},
     page_null,
     [](Context& c, const Args&) {
       std::error_code ignored;
       std::filesystem::remove(c.opening_mark, ignored);
       return answer_null();
     }},
    {"trouble_opening",
     sync,
     {},
     page_type<std::optional<core::Uuid>>,
     [](Context& c, const Args&) { return project_left_opening(c.opening_mark); }},
    {"desktop_capabilities",
     sync,
     {},
     page_type<Capabilities>,
     [](Context&, const Args&) { return answer_record(Capabilities{}); }},
    // The sentence the page shows when the program's window cannot play the clips; null in a browser.
    {"window_playback_problem",
     sync,
     {},
     page_type<std::optional<std::string>>,
     [](Context& c, const Args&) { return answer_record(c.playback_problem); }},
};

}  // namespace

// The span points into the table, which lives as long as the program. The table is filled during
// static initialization, so this must not be called from another file's static initializer.
std::span<const command::Command<CommandContext>> commands() { return table; }

}  // namespace quesk::shell
