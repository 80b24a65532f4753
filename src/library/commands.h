#pragma once
// The media library: entries that name files on this computer, in folders and favourites.
// Declared here until their part is built; each answers that it is not built yet.

#include <span>

#include "command/command.h"

namespace quesk::library {

std::span<const command::Command<command::NoContext>> commands();

}  // namespace quesk::library
