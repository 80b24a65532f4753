#pragma once
// Templates, brand kits, preferences, text intelligence, analytics, quotes and sharing.
// Declared here until their part is built; each answers that it is not built yet.

#include <span>

#include "command/command.h"

namespace quesk::templates {

std::span<const command::Command<command::NoContext>> commands();

}  // namespace quesk::templates
