#pragma once
// The subcommands; each takes the arguments after its name and answers an exit code.

#include <span>
#include <string>

#include "core/json.h"
#include "runtime/models.h"

namespace quesk::commands {

// One model as `models list` and `doctor` tell it.
json::Value model_entry(const runtime::Model& model);

int probe(std::span<const std::string> args);
int prepare(std::span<const std::string> args);
int doctor(std::span<const std::string> args);
int models(std::span<const std::string> args);
int pipeline(std::span<const std::string> args);
int edit(std::span<const std::string> args);
int track(std::span<const std::string> args);
int render(std::span<const std::string> args);
int export_clips(std::span<const std::string> args);

}  // namespace quesk::commands
