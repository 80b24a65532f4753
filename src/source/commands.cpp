#include "source/commands.h"

#include "records/job_options.h"

namespace quesk::source {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;
using Context = CommandContext;

const ArgSpec options{"options", optional_record, records::job_options_problem, page_type<records::JobOptions>};

const std::vector<Command<Context>> table = {
    {"create_project_from_url", async, {{"url", text}, {"name", text}, options}},
    {"inspect_link", async, {{"url", text}}},
    {"import_media_file", async, {project_id, {"path", text}}},
    {"import_media_url", async, {project_id, {"url", text}}},
    {"list_project_media", async, {project_id}},
    {"offline_import_library", async, {{"path", text}}},
    {"reveal_path",
     async,
     {{"path", text}},
     page_null,
     [](Context& c, const Args& args) { return answer(c.reveal(args.text("path"))); }},
};

}  // namespace

std::span<const command::Command<CommandContext>> commands() { return table; }

}  // namespace quesk::source
