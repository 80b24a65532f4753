#pragma once
// Reading members of documents held as free JSON values.

#include <string>
#include <string_view>

#include "core/json.h"

namespace quesk::library {

// The member, or null when the value is not an object or has no such member.
inline const json::Value* find_member(const json::Value& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// The member's text when it is a string, else empty.
inline std::string_view text_member(const json::Value& object, std::string_view name) {
  const json::Value* member = find_member(object, name);
  return member && member->is_string() ? std::string_view(member->get_ref<const std::string&>()) : std::string_view();
}

inline bool is_true(const json::Value& object, std::string_view name) {
  const json::Value* member = find_member(object, name);
  return member && member->is_boolean() && member->get<bool>();
}

inline json::Value one_member(std::string_view name, json::Value value) {
  json::Value object = json::Value::object();
  object[std::string(name)] = std::move(value);
  return object;
}

}  // namespace quesk::library
