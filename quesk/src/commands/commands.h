#pragma once
// The subcommands; each takes the arguments after its name and answers an exit code.

#include <span>
#include <string>

namespace quesk::commands {

int probe(std::span<const std::string> args);
int prepare(std::span<const std::string> args);
int doctor(std::span<const std::string> args);
int models(std::span<const std::string> args);
int pipeline(std::span<const std::string> args);
int edit(std::span<const std::string> args);
int render(std::span<const std::string> args);
int export_clips(std::span<const std::string> args);

}  // namespace quesk::commands
