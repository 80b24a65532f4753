#pragma once
// The page's side of the command surface, written as TypeScript from the
// native declarations: the records and enumerations the commands answer and
// take, and one typed wrapper per command. The page never copies them by hand.

#include <string>

#include "command/surface.h"

namespace quesk::app {

std::string page_contract(const command::Surface& surface);

}  // namespace quesk::app
