/*
 * Binds command names to the intake, lending and job functions. Each table row gives a name, a run
 * mode, the argument specs, the page's result type and a handler that reads its arguments, calls
 * one function with parts of the context and wraps the outcome as an answer.
 */
#include "source/commands.h"

#include "jobs/project_commands.h"
#include "records/job_options.h"
#include "source/intake.h"
#include "source/lending.h"

namespace quesk::source {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;
using Context = CommandContext;

// Names its own check, `job_options_problem`, which the handler using this spec depends on.
const ArgSpec options{"options", optional_record, records::job_options_problem, page_type<records::JobOptions>};

// Built during static initialisation, so `commands()` must not be called from another file's
// static initialiser.
const std::vector<Command<Context>> table = {
    {"create_project_from_url",
     async,
     {{"url", text}, {"name", text}, options},
     page_type<records::Project>,
     [](Context& c, const Args& args) {
       std::optional<records::JobOptions> chosen;
       // A null leaves `chosen` empty. Otherwise the result is unwrapped without a test, so the
       // record must already have passed the check in the `options` spec.
       if (!args.value("options").is_null()) chosen = records::job_options_from_value(args.value("options")).value();
       return answer(jobs::create_project_from_url(c.jobs, args.text("url"), args.text("name"), std::move(chosen)));
     }},
    {"inspect_link",
     async,
     {{"url", text}},
     page_type<download::LinkInfo>,
     [](Context& c, const Args& args) { return answer(inspect_link(c.jobs, args.text("url"))); }},
    {"import_media_file",
     async,
     {project_id, {"path", text}},
     page_type<records::ProjectMedia>,
     [](Context& c, const Args& args) {
       // The shared `project_id` spec is read under the key "id". A key used in a handler has to
       // match the one in its spec; `import_account_media` below declares "project" instead.
       return answer(import_media_file(c.jobs, args.uuid("id"), args.text("path")));
     }},
    {"import_media_url",
     async,
     {project_id, {"url", text}},
     page_type<records::ProjectMedia>,
     [](Context& c, const Args& args) { return answer(import_media_url(c.jobs, args.uuid("id"), args.text("url"))); }},
    {"list_project_media",
     async,
     {project_id},
     page_type<std::vector<records::ProjectMedia>>,
     [](Context& c, const Args& args) { return answer(list_project_media(c.jobs, args.uuid("id"), c.grant)); }},
    {"offline_import_library",
     async,
     {{"path", text}},
     nullptr,
     [](Context& c, const Args& args) -> Answer {
       // The document is already a JSON value, so it goes through `answer_value` and the row has
       // no page type. The handler spells out its return type because its two returns differ and
       // could not be deduced as one.
       auto document = offline_import_library(c.jobs, args.text("path"));
       if (!document) return Error{document.error()};
       return answer_value(*document);
     }},
    {"fetch_account_media",
     async,
     {{"asset", text}, {"name", text}},
     page_type<std::string>,
     [](Context& c, const Args& args) {
       return answer(fetch_account_media(c.jobs.paths.app_data, args.text("asset")));
     }},
    {"preview_account_media",
     async,
     {{"asset", text}, {"name", text}},
     page_type<std::string>,
     [](Context& c, const Args& args) {
       return answer(preview_account_media(c.jobs.paths.app_data, args.text("asset"), c.grant));
     }},
    {"library_media_proxy",
     async,
     {{"asset", text}},
     page_type<std::string>,
     [](Context& c, const Args& args) { return answer(library_media_proxy(c.jobs, args.text("asset"))); }},
    {"import_account_media",
     async,
     {{"project", uuid}, {"asset", text}, {"name", text}},
     nullptr,
     [](Context& c, const Args& args) -> Answer {
       auto media = import_account_media(c.jobs, c.grant, args.uuid("project"), args.text("asset"));
       if (!media) return Error{media.error()};
       return answer_value(*media);
     }},
    {"reveal_path",
     async,
     {{"path", text}},
     page_null,
     [](Context& c, const Args& args) { return answer(c.reveal(args.text("path"))); }},
};

}  // namespace

// A view of the table, not a copy; it stays valid because the table lives as long as the program.
std::span<const command::Command<CommandContext>> commands() { return table; }

}  // namespace quesk::source
