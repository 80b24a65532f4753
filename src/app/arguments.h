#pragma once
// A command call's argument object, checked against the command's table entry
// before its handler runs, and read by key and kind afterwards.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_table.h"
#include "core/json_record.h"
#include "core/result.h"
#include "core/uuid.h"

namespace quesk::app {

class Args {
 public:
  // Checks every argument in table order; the first that fails gives the
  // page's invalid-arguments text.
  static Result<Args> check(const CommandSpec& command, json::Value object);

  core::Uuid uuid(std::string_view key) const { return get<core::Uuid>(key); }
  std::string text(std::string_view key) const { return get<std::string>(key); }
  std::optional<std::string> optional_text(std::string_view key) const { return get<std::optional<std::string>>(key); }
  std::uint64_t integer(std::string_view key) const { return get<std::uint64_t>(key); }
  std::optional<std::uint64_t> optional_integer(std::string_view key) const {
    return get<std::optional<std::uint64_t>>(key);
  }
  std::uint32_t integer32(std::string_view key) const { return get<std::uint32_t>(key); }
  std::int64_t signed_integer(std::string_view key) const { return get<std::int64_t>(key); }
  bool boolean(std::string_view key) const { return get<bool>(key); }
  std::optional<bool> optional_boolean(std::string_view key) const { return get<std::optional<bool>>(key); }
  std::vector<std::string> text_list(std::string_view key) const { return get<std::vector<std::string>>(key); }
  // JSON and record arguments as the page sent them (null when left out).
  const json::Value& value(std::string_view key) const;

  // Reads a checked argument; T must match the argument's kind.
  template <class T>
  T get(std::string_view key) const {
    return json::read_from_value<T>(value(key)).value();
  }

 private:
  explicit Args(json::Value object) : object_(std::move(object)) {}
  json::Value object_;
};

}  // namespace quesk::app
