#pragma once
// Clip documents, editing, rendering, export and subtitles.
// Declared here until their part is built; each answers that it is not built yet.

#include <span>

#include "command/command.h"

namespace quesk::editing {

std::span<const command::Command<command::NoContext>> commands();

}  // namespace quesk::editing
