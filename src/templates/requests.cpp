/*
 * Builds JSON request bodies from typed arguments, without input or output and without checking
 * what it is given. Each function returns a complete new object, so the caller only has to post
 * it.
 */
#include "templates/requests.h"

#include "records/value_helpers.h"

namespace quesk::templates {

namespace {

// An absent value becomes an explicit null, so the member is present in the body either way.
json::Value optional_value(const auto& value) { return value ? json::Value(*value) : json::Value(nullptr); }

}  // namespace

json::Value prompt_request_body(const std::string& title, const std::optional<std::string>& category,
                                const std::vector<std::string>& tags, const std::string& preset,
                                std::optional<std::uint64_t> duration_ms) {
  return json::Value{{"title", title},
                     {"category", optional_value(category)},
                     {"tags", tags},
                     {"preset", preset},
                     {"duration_ms", optional_value(duration_ms)}};
}

json::Value suggestions_request_body(const json::Value& transcript, std::uint64_t duration_ms,
                                     const json::Value& taken) {
  return json::Value{{"transcript", transcript}, {"duration_ms", duration_ms}, {"taken", taken}};
}

json::Value key_words_request_body(const std::vector<std::vector<std::string>>& lines) {
  // The array is set before the loop so that no lines at all still gives {"lines": []} rather than
  // an object without the member.
  json::Value body = json::Value::object();
  body["lines"] = json::Value::array();
  for (const auto& line : lines) body["lines"].push_back(line);
  return body;
}

// Combining needs ranges to combine: with the flag set but no clip ranges, the quote is asked with
// combine_clip_ranges false. The other options are passed on as chosen.
json::Value quote_request_body(std::uint64_t source_duration_ms, const records::JobOptions& options) {
  return json::Value{
      {"source_duration_ms", source_duration_ms},
      {"clip_count", options.clip_count},
      {"clip_ranges", records::spans_to_json_value(options.clip_ranges)},
      {"combine_clip_ranges", options.combine_clip_ranges && !options.clip_ranges.empty()},
      {"clip_length", options.clip_length},
      {"aspect_ratios", options.aspect_ratios},
      {"captions", options.captions},
      {"describe_clips", options.describe_clips},
      {"subject_tracking", options.subject_tracking},
      {"transcribe", options.transcribe},
      {"translate", options.translate},
  };
}

}  // namespace quesk::templates
