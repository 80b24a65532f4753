/*
 * Declares the sync_now command and the sync_finished event in static tables, which the two
 * accessors hand out as spans.
 */
#include "sync/commands.h"

namespace quesk::sync {

namespace {

using namespace command;
using enum RunMode;
using Context = CommandContext;

const std::vector<Command<Context>> table = {
    {"sync_now",
     async,
     {},
     page_type<SyncReport>,
     [](Context& c, const Args&) -> Answer {
       // Checked before sync_now runs, so an edition without account sync neither reads the
       // session nor contacts the service.
       if (!c.edition.account_sync) return Error{auth::unavailable_text};
       return answer(sync_now(c));
     }},
};

constexpr EventDeclaration declared[] = {page_event(sync_finished)};

}  // namespace

std::span<const command::Command<CommandContext>> commands() { return table; }
std::span<const command::EventDeclaration> events() { return declared; }

}  // namespace quesk::sync
