#pragma once
// Sources, downloads and media intake: projects from links, media imports and preparation.
// Declared here until their part is built; each answers that it is not built yet.

#include <span>

#include "command/command.h"

namespace quesk::source {

std::span<const command::Command<command::NoContext>> commands();

}  // namespace quesk::source
