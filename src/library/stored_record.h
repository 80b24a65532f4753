#pragma once
// Stored document bodies read back into values, and the one shape of a brand kit.

#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "library/route.h"

namespace quesk::library {

inline constexpr std::string_view invalid_record_text = "The local record is invalid.";

// One JSON object and nothing but white space after it; brand kits come back normalised.
Result<json::Value> parse_stored_body(Collection collection, std::string_view body);
// Every body in order, or the failure of the first that does not read.
Result<std::vector<json::Value>> parse_stored_bodies(Collection collection, const std::vector<std::string>& bodies);

// Adds the members a kit lacks, trims its style texts (blank becomes null) and
// derives `has_music` from `music_uuid`.
void normalize_brand_kit(json::Value& kit);

}  // namespace quesk::library
