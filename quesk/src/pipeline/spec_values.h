#pragma once
// Lenient readers of a spec document's members: a missing or mistyped member
// reads as the fallback, so that an older or hand-made document still works.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/json.h"

namespace quesk::pipeline {

// A member of an object, or null; never adds one.
inline const json::Value& get(const json::Value& object, std::string_view name) {
  static const json::Value none;
  if (!object.is_object()) return none;
  const auto found = object.find(name);
  return found == object.end() ? none : *found;
}

// A member that is there and not null.
inline const json::Value* find(const json::Value& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

inline double number_or(const json::Value& object, std::string_view name, double fallback) {
  const json::Value* value = find(object, name);
  return value && value->is_number() ? value->get<double>() : fallback;
}

inline std::uint64_t ms_or(const json::Value& object, std::string_view name, std::uint64_t fallback) {
  const json::Value* value = find(object, name);
  return value && value->is_number() ? static_cast<std::uint64_t>(std::max<double>(0, std::round(value->get<double>())))
                                     : fallback;
}

inline bool is_set(const json::Value& object, std::string_view name) {
  const json::Value* value = find(object, name);
  return value && value->is_boolean() && value->get<bool>();
}

}  // namespace quesk::pipeline
