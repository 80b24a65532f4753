/*
 * Declares the commands on stored projects and the vocabulary as one table, each entry giving a
 * name, run mode, arguments, page type and handler. A handler takes its folders from the context,
 * passes the parsed arguments to a repository function and wraps the result as an answer.
 * Restoring a recovery point is the only command here that also emits an event.
 */
#include "repository/commands.h"

#include "records/project_query.h"
#include "repository/library_scan.h"
#include "repository/project_store_error.h"
#include "repository/recovery.h"
#include "repository/vocabulary.h"

namespace quesk::repository {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;
using Context = CommandContext;

// Argument names appear twice, in the declaration and in the handler's lookup, so both must change
// together.
const std::vector<Command<Context>> table = {
    {"list_projects_page",
     sync,
     {record_arg<records::ProjectQuery>("asked")},
     page_type<ProjectPage>,
     [](Context& c, const Args& args) {
       return answer(list_projects_for_page(c.projects, args.get<records::ProjectQuery>("asked")));
     }},
    {"library_digest",
     sync,
     {{"recent", integer}},
     page_type<LibraryDigest>,
     [](Context& c, const Args& args) { return answer(list_projects_for_digest(c.projects, args.integer("recent"))); }},
    {"search_library",
     sync,
     {{"query", text}},
     page_type<LibrarySearch>,
     [](Context& c, const Args& args) { return answer(search_project_records(c.projects, args.text("query"))); }},
    {"recovery_points",
     sync,
     {project_id},
     page_type<std::vector<RecoveryPoint>>,
     [](Context& c, const Args& args) { return answer(recovery_points(c.projects, args.uuid("id"))); }},
    {"restore_recovery_point",
     sync,
     {project_id, {"atMs", integer}},
     page_type<records::Project>,
     [](Context& c, const Args& args) -> Answer {
       auto project = restore_recovery_point(c.projects, args.uuid("id"), args.integer("atMs"));
       // A failed restore returns before the event, so listeners hear only of a record that was
       // restored.
       if (!project) return Error{project.error()};
       core::emit(c.events, project_changed, *project);
       return answer_record(*project);
     }},
    {"save_recovery_copy",
     sync,
     {project_id},
     page_type<std::filesystem::path>,
     [](Context& c, const Args& args) { return answer(save_recovery_copy(c.projects, c.app_data, args.uuid("id"))); }},
    {"list_vocabulary",
     sync,
     {},
     page_type<std::vector<Entry>>,
     [](Context& c, const Args&) { return answer(list_vocabulary(c.app_data)); }},
    {"remember_correction",
     sync,
     {{"heard", text}, {"meant", text}},
     page_type<Entry>,
     [](Context& c, const Args& args) {
       return answer(remember_correction(c.app_data, args.text("heard"), args.text("meant")));
     }},
    {"forget_correction",
     sync,
     {{"id", text}},
     page_null,
     [](Context& c, const Args& args) { return answer(forget_correction(c.app_data, args.text("id"))); }},
};

}  // namespace

// The span points into a global vector filled during static initialization, so call this only
// after that has finished.
std::span<const command::Command<CommandContext>> commands() { return table; }

std::span<const command::EventDeclaration> events() {
  // Static storage keeps the array alive for the returned span.
  static constexpr command::EventDeclaration declared[] = {command::page_event(project_changed)};
  return declared;
}

}  // namespace quesk::repository
