#include "offline_setup/commands.h"

namespace quesk::offline_setup {

namespace {

using namespace command;
using enum ArgKind;
using enum RunMode;

const std::vector<Command<NoContext>> table = {
    {"offline_setup_status", async, {}},
    {"offline_install_models", async, {}},
    {"offline_update", async, {{"install", boolean}}},
};

}  // namespace

std::span<const command::Command<command::NoContext>> commands() { return table; }

}  // namespace quesk::offline_setup
