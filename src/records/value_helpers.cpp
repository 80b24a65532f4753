/*
 * Turns plain data into JSON values that callers can nest in larger documents. The span helpers
 * share one template, which leaves the form of each element to that element type's codec.
 */
#include "records/value_helpers.h"

#include "core/json_record.h"

namespace quesk::records {
namespace {

template <class T>
json::Value array_of(std::span<const T> items) {
  // Starting from an explicit array makes an empty span give an empty array, not null.
  json::Value array = json::Value::array();
  for (const T& item : items) array.push_back(json::Codec<T>::to_value(item));
  return array;
}

}  // namespace

json::Value string_to_json_value(std::string_view text) { return json::Value(std::string(text)); }

json::Value optional_string_to_json_value(const std::optional<std::string>& text) {
  // Text that is present but empty stays a string.
  return text ? json::Value(*text) : json::Value(nullptr);
}

Result<json::Value> path_to_json_value(const std::filesystem::path& path) { return json::to_json_value(path); }

json::Value numbers_to_json_array(std::span<const double> numbers) { return array_of(numbers); }

json::Value integers_to_json_array(std::span<const std::uint64_t> numbers) { return array_of(numbers); }

json::Value spans_to_json_value(std::span<const ClipRange> spans) { return array_of(spans); }

json::Value json_documents_to_values(const std::map<std::string, json::Value>& documents) {
  // An empty map still gives an object.
  json::Value object = json::Value::object();
  for (const auto& [name, value] : documents) object[name] = value;
  return object;
}

}  // namespace quesk::records
