#include "runtime/args.h"

#include <algorithm>

#include "runtime/failure.h"

namespace quesk::runtime {

Arguments Arguments::parse(std::string_view command, std::span<const std::string> args,
                           std::span<const std::string_view> positionals, std::span<const OptionSpec> options) {
  Arguments out;
  const std::string program = "quesk " + std::string(command);
  const auto option_named = [&](const std::string& arg) {
    return std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) {
      return arg.size() > 2 && arg.starts_with("--") && std::string_view(arg).substr(2) == o.name;
    });
  };
  // An option where a path or a value belongs means the path or value was left out.
  for (std::size_t i = 0; i < positionals.size(); ++i) {
    if (i >= args.size() || option_named(args[i]) != options.end())
      fail(program + " needs " + std::string(positionals[i]) + ".");
    out.positionals_.push_back(args[i]);
  }
  for (std::size_t i = positionals.size(); i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto spec = option_named(arg);
    if (spec == options.end()) fail(in_quotes(arg) + " is not an option of " + program + ".");
    if (out.given_.contains(std::string(spec->name))) fail("The option " + in_quotes(arg) + " was given twice.");
    std::string value;
    if (spec->takes_value) {
      if (i + 1 >= args.size() || option_named(args[i + 1]) != options.end())
        fail("The option " + in_quotes(arg) + " needs a value.");
      value = args[++i];
    }
    out.given_.emplace(std::string(spec->name), std::move(value));
  }
  return out;
}

std::optional<std::string> Arguments::value(std::string_view name) const {
  const auto found = given_.find(std::string(name));
  if (found == given_.end()) return std::nullopt;
  return found->second;
}

}  // namespace quesk::runtime
