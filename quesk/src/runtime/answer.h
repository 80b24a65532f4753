#pragma once
// The one JSON answer on standard output.

#include <cstdio>
#include <string>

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
