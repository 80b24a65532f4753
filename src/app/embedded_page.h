#pragma once

#include <span>

#include "shell/server.h"

namespace quesk::app {

// The built page, compiled into the program.
std::span<const shell::EmbeddedFile> embedded_page();

}  // namespace quesk::app
