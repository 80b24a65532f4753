#pragma once
// Every command the page can call: its name, how it runs and its arguments.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace quesk::app {

enum class RunMode {
  inline_call,  // carried out by the dispatcher itself, on the main executor
  sync,         // on the main executor, one at a time, answered before the next call
  async,        // on the task pool, answered when done
};

enum class ArgKind {
  uuid,
  text,
  optional_text,
  integer,
  optional_integer,
  integer32,
  signed_integer,
  boolean,
  optional_boolean,
  text_list,
  json,
  record,
  optional_record,  // null or left out for none
};

// Checks a record argument with its own reader; an empty text means it reads.
using RecordCheck = std::string (*)(const json::Value& value);

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
  RecordCheck check = nullptr;  // records only; none until the record's reader exists
};

struct CommandSpec {
  std::string_view name;
  RunMode mode;
  std::vector<ArgSpec> args;
};

std::span<const CommandSpec> command_table();

// Exact, case-sensitive; names outside 7 to 28 characters are unknown at once.
const CommandSpec* find_command(std::string_view name);

}  // namespace quesk::app
