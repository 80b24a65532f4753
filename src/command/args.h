#pragma once
// A command's arguments: how each is declared, and the call's argument object,
// checked against the declaration before the handler runs and read by key and
// kind afterwards.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "core/type_script.h"
#include "core/uuid.h"

namespace quesk::command {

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
// Writes the page's TypeScript type of a value, declaring the records it names.
using PageType = std::string (*)(json::TypeScript& types);

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
  RecordCheck check = nullptr;  // records only; none until the record's reader exists
  PageType type = nullptr;      // records only; none: any JSON value
};

// The arguments many commands share: a project's id and a clip's rank.
inline constexpr ArgSpec project_id{"id", ArgKind::uuid};
inline constexpr ArgSpec clip_rank{"rank", ArgKind::integer};

template <class T>
std::string check_record(const json::Value& value) {
  auto read = json::read_from_value<T>(value);
  return read.ok() ? std::string() : read.error();
}
template <class T>
std::string page_type(json::TypeScript& types) {
  return types.type<T>();
}

// A record argument read by T's own reader; the page sends a T.
template <class T>
ArgSpec record_arg(std::string_view key, ArgKind kind = ArgKind::record) {
  return {key, kind, &check_record<T>, &page_type<T>};
}

// The page's texts for a command argument that is missing or cannot be read.
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);
std::string missing_key_text(std::string_view command, std::string_view key);

class Args {
 public:
  // Checks every argument in declared order; the first that fails gives the
  // page's invalid-arguments text.
  static Result<Args> check(std::string_view command, std::span<const ArgSpec> declared, json::Value object);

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

}  // namespace quesk::command
