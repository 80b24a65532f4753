#include "source/commands.h"

#include "records/job_options.h"

namespace quesk::source {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;

const ArgSpec options{"options", optional_record, records::job_options_problem, page_type<records::JobOptions>};

const std::vector<Command<NoContext>> table = {
    {"create_project_from_url", async, {{"url", text}, {"name", text}, options}},
    {"inspect_link", async, {{"url", text}}},
    {"import_media_file", async, {project_id, {"path", text}}},
    {"import_media_url", async, {project_id, {"url", text}}},
    {"list_project_media", async, {project_id}},
    {"offline_import_library", async, {{"path", text}}},
    {"reveal_path", async, {{"path", text}}},
};

}  // namespace

std::span<const command::Command<command::NoContext>> commands() { return table; }

}  // namespace quesk::source
