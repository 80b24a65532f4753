/*
 * Registers four stock commands whose handlers return a fixed error text without looking at their
 * arguments. Each entry still declares its arguments and answer type, so the table describes the
 * whole shape of a call.
 */
#include "footage/commands.h"

#include <string>
#include <vector>

#include "records/project_media.h"
#include "records/stock.h"

namespace quesk::footage {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;

// Stock needs the account service, which this edition has none of.
constexpr const char* search_text = "Account processing services are unavailable in Offline Edition.";
constexpr const char* footage_text =
    "Account footage is unavailable in Offline Edition. Import a local file or an explicit video link.";
constexpr const char* sound_text = "Stock sound is unavailable in Offline Edition. Import a local file.";

// An entry holds the name, the run mode, the arguments, the answer type and the handler, in that
// order. The two sound commands share one text.
const std::vector<Command<NoContext>> table = {
    {"find_footage",
     async,
     {{"keywords", text_list}, {"wantedMs", optional_integer}},
     page_type<std::vector<records::Footage>>,
     [](NoContext&, const Args&) -> Answer { return Error{search_text}; }},
    {"fetch_footage",
     async,
     {project_id, record_arg<records::Footage>("footage")},
     page_type<std::string>,
     [](NoContext&, const Args&) -> Answer { return Error{footage_text}; }},
    {"find_sounds",
     async,
     {{"query", text}, {"kind", text}},
     page_type<std::vector<records::Sound>>,
     [](NoContext&, const Args&) -> Answer { return Error{sound_text}; }},
    {"fetch_sound",
     async,
     {project_id, record_arg<records::Sound>("sound")},
     page_type<records::ProjectMedia>,
     [](NoContext&, const Args&) -> Answer { return Error{sound_text}; }},
};

}  // namespace

// The span points into `table`, which is filled during static initialization, so another file's
// static initializer must not rely on it.
std::span<const command::Command<command::NoContext>> commands() { return table; }

}  // namespace quesk::footage
