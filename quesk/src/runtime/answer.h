#pragma once
// The one JSON answer on standard output.

#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "core/json.h"
#include "runtime/args.h"
#include "runtime/failure.h"

namespace quesk::runtime {

inline constexpr OptionSpec format_option{"format", true};

// Only JSON is spoken; anything else is refused before work starts.
inline void check_format(const Arguments& args) {
  if (auto format = args.value("format"); format && *format != "json")
    fail("The answer format " + in_quotes(*format) + " is not known: use json.");
}

// For a command whose one option is the answer format.
inline Arguments parse_with_format_option(std::string_view command, std::span<const std::string> args,
                                          std::span<const std::string_view> positionals) {
  constexpr std::array options{format_option};
  auto parsed = Arguments::parse(command, args, positionals, options);
  check_format(parsed);
  return parsed;
}

// `text` is JSON already written by json::Writer.
inline void print_json_text(std::string text) {
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

inline void print_answer(const json::Value& answer) {
  print_json_text(json::write_value(answer, json::Style::compact));
}

}  // namespace quesk::runtime
