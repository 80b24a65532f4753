#include "footage/commands.h"

namespace quesk::footage {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;

const std::vector<Command<NoContext>> table = {
    {"find_footage", async, {{"keywords", text_list}, {"wantedMs", optional_integer}}},
    {"fetch_footage", async, {project_id, {"footage", record}}},
    {"find_sounds", async, {{"query", text}, {"kind", text}}},
    {"fetch_sound", async, {project_id, {"sound", record}}},
};

}  // namespace

std::span<const command::Command<command::NoContext>> commands() { return table; }

}  // namespace quesk::footage
