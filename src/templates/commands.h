#pragma once
// Templates, brand kits and the account's preferences, kept in the document
// store; the text intelligence, analytics and sharing that need the account.

#include <filesystem>
#include <span>

#include "command/command.h"
#include "engine/run.h"

namespace quesk::templates {

struct CommandContext {
  std::filesystem::path app_data;  // the store lies in its folder `local`
  std::filesystem::path brand;     // the prepared copies of kit files
  engine::EngineSetup engine;      // reads the files chosen for a kit
};

std::span<const command::Command<CommandContext>> commands();

}  // namespace quesk::templates
