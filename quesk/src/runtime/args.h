#pragma once
// Command lines: positionals strictly by position, then named options in any order.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/engine_command_line.h"

namespace quesk::runtime {

using OptionSpec = records::CommandOption;

// Asked for with `--help` anywhere on a command's line: what main prints, and
// the run ends well without doing anything else.
struct HelpRequest {
  std::string command;
  std::string text;  // the command's arguments and options
};

// Throws HelpRequest when `args` starts with `--help` or `-h`, or holds it after the positionals.
void answer_help_if_asked(std::string_view command, std::span<const std::string> args,
                          std::span<const std::string_view> positionals, std::span<const OptionSpec> options);

// The value of a `--threads` option: a whole number from 1, held to the
// machine's cores with a warning that says so.
unsigned thread_count(const std::string& text);
// The machine's cores, at least 1.
unsigned machine_cores();

class Arguments {
 public:
  // `args` follows the subcommand; `positionals` names what each leading
  // argument is, for the sentence when one is missing and for the help.
  static Arguments parse(std::string_view command, std::span<const std::string> args,
                         std::span<const std::string_view> positionals, std::span<const OptionSpec> options);

  const std::string& positional(std::size_t index) const { return positionals_.at(index); }
  bool has(std::string_view name) const { return given_.contains(std::string(name)); }
  std::optional<std::string> value(std::string_view name) const;

 private:
  std::vector<std::string> positionals_;
  std::map<std::string, std::string> given_;
};

}  // namespace quesk::runtime
