#pragma once
// The page's side of the command surface, written as TypeScript from the
// native declarations: the records and enumerations the commands answer and
// take, one typed wrapper per command, and the payload of each event. The page never copies them by hand.

#include <span>
#include <string>

#include "command/surface.h"

namespace quesk::app {

std::string page_contract(const command::Surface& surface, std::span<const command::EventDeclaration> events);

}  // namespace quesk::app
