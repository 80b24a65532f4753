/*
 * Checks a call's JSON arguments against their declaration, so that handlers can read them without
 * handling errors. Args::check goes through the declared list and has each value tried by the
 * reader that fits its kind; only an object that passes becomes an Args, whose getters run the
 * same readers again. Both stages see null for a key that was left out.
 */
#include "command/args.h"

namespace quesk::command {

namespace {

template <class T>
std::string reason_reading(const json::Value& value) {
  // Empty text means success to the caller, so a reader's error must not be empty or the bad value
  // would be accepted.
  auto read = json::read_from_value<T>(value);
  return read.ok() ? std::string() : read.error();
}

// Why the value does not fit the kind; empty when it does.
std::string reason(const ArgSpec& arg, const json::Value& value) {
  switch (arg.kind) {
    case ArgKind::uuid:
      return reason_reading<core::Uuid>(value);
    case ArgKind::text:
      return reason_reading<std::string>(value);
    case ArgKind::optional_text:
      return reason_reading<std::optional<std::string>>(value);
    case ArgKind::integer:
      return reason_reading<std::uint64_t>(value);
    case ArgKind::optional_integer:
      return reason_reading<std::optional<std::uint64_t>>(value);
    case ArgKind::integer32:
      return reason_reading<std::uint32_t>(value);
    case ArgKind::signed_integer:
      return reason_reading<std::int64_t>(value);
    case ArgKind::boolean:
      return reason_reading<bool>(value);
    case ArgKind::optional_boolean:
      return reason_reading<std::optional<bool>>(value);
    case ArgKind::text_list:
      return reason_reading<std::vector<std::string>>(value);
    case ArgKind::json:
      // Anything fits, even null, but the key itself must be there because this kind is not
      // optional.
      return {};
    case ArgKind::optional_record:
      // Null ends the check only for the optional kind; another value falls through and is checked
      // as a record.
      if (value.is_null()) return {};
      [[fallthrough]];
    case ArgKind::record:
      return arg.check ? arg.check(value) : std::string();
  }
  return {};
}

// A new optional kind has to be added here too, or leaving its key out would be refused although
// an explicit null passes.
bool optional_kind(ArgKind kind) {
  return kind == ArgKind::optional_text || kind == ArgKind::optional_integer || kind == ArgKind::optional_boolean ||
         kind == ArgKind::optional_record;
}

}  // namespace

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return "command " + std::string(command) + " missing required key " + std::string(key);
}

Result<Args> Args::check(std::string_view command, std::span<const ArgSpec> declared, json::Value object) {
  const auto invalid = [&](std::string_view key, const std::string& why) {
    return Error{invalid_args_text(command, key, why)};
  };
  static const json::Value null_value;
  for (const auto& arg : declared) {
    // An argument object that is not a JSON object counts as having no members, so it passes when
    // nothing required is declared. Undeclared keys are not reported.
    const auto member = object.is_object() ? object.find(arg.key) : object.end();
    const bool present = object.is_object() && member != object.end();
    if (!present && !optional_kind(arg.kind)) {
      // The two texts nest: a missing `rank` for command x gives "invalid args `rank` for command
      // `x`: command x missing required key rank".
      return invalid(arg.key, missing_key_text(command, arg.key));
    }
    const std::string why = reason(arg, present ? *member : null_value);
    if (!why.empty()) return invalid(arg.key, why);
  }
  return Args(std::move(object));
}

// A found member is returned by reference into this Args, so it must not be used after the Args is
// gone.
const json::Value& Args::value(std::string_view key) const {
  static const json::Value null_value;
  if (!object_.is_object()) return null_value;
  const auto member = object_.find(key);
  return member == object_.end() ? null_value : *member;
}

}  // namespace quesk::command
