#pragma once
// The bodies of the requests for text intelligence and run quotes, as the
// account service would read them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "records/job_options.h"

namespace quesk::templates {

json::Value prompt_request_body(const std::string& title, const std::optional<std::string>& category,
                                const std::vector<std::string>& tags, const std::string& preset,
                                std::optional<std::uint64_t> duration_ms);

// The transcript and the taken ranges go as the page sent them, element by element.
json::Value suggestions_request_body(const json::Value& transcript, std::uint64_t duration_ms,
                                     const json::Value& taken);

json::Value key_words_request_body(const std::vector<std::vector<std::string>>& lines);

// What a run of that length with these options is quoted by.
json::Value quote_request_body(std::uint64_t source_duration_ms, const records::JobOptions& options);

}  // namespace quesk::templates
