#pragma once
// Plain data turned into JSON values, from which answers and documents are
// assembled before they are written out.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/result.h"
#include "records/clip_range.h"

namespace quesk::records {

json::Value string_to_json_value(std::string_view text);
// Absent gives null.
json::Value optional_string_to_json_value(const std::optional<std::string>& text);
// Fails with "path contains invalid UTF-8 characters" when the path's text is not valid UTF-8.
Result<json::Value> path_to_json_value(const std::filesystem::path& path);
// An element that is not finite becomes null.
json::Value numbers_to_json_array(std::span<const double> numbers);
json::Value integers_to_json_array(std::span<const std::uint64_t> numbers);
// One object per span with start_ms and end_ms (written out in name order: end_ms first).
json::Value spans_to_json_value(std::span<const ClipRange> spans);
json::Value json_documents_to_values(const std::map<std::string, json::Value>& documents);

}  // namespace quesk::records
