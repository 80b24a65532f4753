/*
 * Reads a quesk command's arguments: names in their fixed places first, then options in any order,
 * each given at most once. parse looks for a request for help before anything else, so that help
 * is answered even when a name is missing. What it accepts is kept in the Arguments it returns and
 * read back by name through value(). A thread count is checked separately, from its text, and held
 * to the machine's cores.
 */
#include "runtime/args.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "runtime/failure.h"
#include "runtime/report.h"

namespace quesk::runtime {

void answer_help_if_asked(std::string_view command, std::span<const std::string> args,
                          std::span<const std::string_view> positionals, std::span<const OptionSpec> options) {
  // First, or among the options; where a name belongs it is a name ("models pull --help").
  const auto is_help = [](const std::string& arg) { return arg == "--help" || arg == "-h"; };
  // min keeps the start inside args when names are missing. With two names expected, --help as the
  // second argument is taken as a name, while -h given as an option's value still asks for help.
  const auto options_from = args.begin() + static_cast<std::ptrdiff_t>(std::min(positionals.size(), args.size()));
  if ((args.empty() || !is_help(args.front())) && std::none_of(options_from, args.end(), is_help)) return;
  std::string text = "Usage: quesk " + std::string(command);
  for (const auto positional : positionals) text += " <" + std::string(positional) + ">";
  text += options.empty() ? "\n" : " [options]\n\nOptions:\n";
  for (const auto& option : options)
    text += "  --" + std::string(option.name) + (option.takes_value ? " <value>" : "") + "\n";
  throw HelpRequest{std::string(command), std::move(text)};
}

// hardware_concurrency gives 0 when it cannot tell.
unsigned machine_cores() { return std::max(1u, std::thread::hardware_concurrency()); }

unsigned thread_count(const std::string& text) {
  std::uint64_t asked = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), asked);
  // from_chars stops at the first character that is not a digit, so 4x is caught by end, and a
  // number past 64 bits by error.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || asked == 0)
    fail("The thread count " + in_quotes(text) + " is not a whole number from 1.");
  const unsigned cores = machine_cores();
  if (asked <= cores) return static_cast<unsigned>(asked);
  // More threads than cores only take turns on them, each with its own buffers.
  Report::warn("threads",
               "the thread count " + text + " is more than this computer's " + std::to_string(cores) +
                   " cores; using " + std::to_string(cores),
               {{"asked", asked}, {"used", cores}});
  return cores;
}

Arguments Arguments::parse(std::string_view command, std::span<const std::string> args,
                           std::span<const std::string_view> positionals, std::span<const OptionSpec> options) {
  answer_help_if_asked(command, args, positionals, options);
  Arguments out;
  const std::string program = "quesk " + std::string(command);
  const auto option_named = [&](const std::string& arg) {
    return std::find_if(options.begin(), options.end(), [&](const OptionSpec& o) {
      // The whole argument must match, so --format=json does not name the option format.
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
      // A value spelled like one of the command's options counts as missing; other text, such as
      // -5, is taken as the value.
      if (i + 1 >= args.size() || option_named(args[i + 1]) != options.end())
        fail("The option " + in_quotes(arg) + " needs a value.");
      value = args[++i];
    }
    // An option that takes no value is kept with empty text, so value() tells it apart from one
    // not given.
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
