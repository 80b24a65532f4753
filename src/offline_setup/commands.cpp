/*
 * Maps the setup screen's command names to handlers that run asynchronously on the shared setup
 * context. Each handler passes its work on to the readiness, model or update code and wraps the
 * outcome as an answer for the page.
 */
#include "offline_setup/commands.h"

#include "models/models.h"
#include "offline_setup/readiness.h"

namespace quesk::offline_setup {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;
using Context = CommandContext;

const std::vector<Command<Context>> table = {
    {"offline_setup_status",
     async,
     {},
     page_type<ReadinessReport>,
     [](Context& c, const Args&) { return answer_record(build_readiness_report(c.jobs.paths.engine)); }},
    // What the start needs to know, without the report's engine run, probes and device scan.
    {"offline_models_ready",
     async,
     {},
     page_type<bool>,
     [](Context& c, const Args&) {
       // Only the truth value of the check is kept, so a negative outcome reaches the page as
       // false, without its details.
       return answer_value(json::Value(static_cast<bool>(
           models::verify_installed_models(c.jobs.paths.engine.tools.models_dir))));
     }},
    {"offline_install_models", async, {}, page_null, [](Context& c, const Args&) { return answer(install_models(c)); }},
    {"offline_install_model_again",
     async,
     {{"name", text}},
     page_null,
     [](Context& c, const Args& args) { return answer(install_model_again(c, args.text("name"))); }},
    {"offline_update",
     async,
     {{"install", boolean}},
     nullptr,
     [](Context& c, const Args& args) -> Answer {
       auto checked = offline_updates::check_for_update(c.updates, c.jobs, args.boolean("install"));
       if (!checked) return Error{checked.error()};
       return answer_value(*checked);
     }},
};

}  // namespace

// The span views the static table rather than a copy, so it must not be requested before that
// table is initialised.
std::span<const command::Command<CommandContext>> commands() { return table; }

}  // namespace quesk::offline_setup
