#pragma once
// The small readers every section of the editable clip document shares. They
// read the engine's spec document by JSON-pointer paths and never fail: a
// member that is missing or of another JSON type gives the stated default.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace quesk::editor {

using json::Value;

// The value a JSON pointer leads to, or none. Array steps take decimal indexes.
const Value* at(const Value* value, std::string_view pointer);
inline const Value* at(const Value& value, std::string_view pointer) { return at(&value, pointer); }
// A direct member of an object, or none.
const Value* member(const Value* value, std::string_view name);

// Any JSON number as a double.
std::optional<double> number_at(const Value& value, std::string_view pointer);
double number_or(const Value& value, std::string_view pointer, double fallback);
// A JSON number held as a non-negative integer.
std::optional<std::uint64_t> whole_number(const Value* value);
// A JSON integer within the signed 64-bit range.
std::optional<std::int64_t> signed_whole_number(const Value* value);
// A copy of the value, or null when there is none.
Value copy_or_null(const Value* value);
// The number at the pointer, or null.
Value number_or_null(const Value& value, std::string_view pointer);
std::optional<std::string> text_at(const Value& value, std::string_view pointer);
std::optional<bool> boolean_at(const Value& value, std::string_view pointer);
// Truncated toward zero and held within the signed 64-bit range; NaN gives 0.
std::int64_t saturated_ms(double value);
// A number member read as milliseconds by that rule; 0 when absent.
std::int64_t ms_at(const Value& value, std::string_view pointer);
// The number at the nested keys (source, span, start), or none.
std::optional<double> read_number_at_keys(const Value& value, std::initializer_list<std::string_view> keys);

// {start, end} from "/start" and "/end", both floats, 0 where absent.
Value copy_start_end(const Value* range);
// {start, end} from "start_ms" and "end_ms" as signed whole milliseconds.
Value read_ms_range(const Value* range);
// The object elements of the array at member `name`.
std::vector<const Value*> object_array_items(const Value* value, std::string_view name);

// "#rrggbb" from a text (kept as it is), an {r,g,b} object or an [r,g,b] array.
std::optional<std::string> colour_to_hex(const Value* value);
Value neutral_colour_grade();
double read_colour_value(const Value& piece, const Value& defaults, std::string_view grade);
Value read_colour_grade(const Value& piece);
// {gainDb, muted} of one part of the mix.
Value copy_gain_and_mute(const Value* mix, std::string_view part);

std::string percent_encode_path(std::string_view text);
std::string asset_url(const std::filesystem::path& path);
// The last component as text, or the whole path when it has none.
std::string file_name_text(const std::filesystem::path& path);

// {windowMs, levelsDb}: the largest level of each run, so that at most `most` remain.
Value summarize_levels(const std::vector<double>& levels, double window_ms, std::size_t most);
// A level that is not a number becomes -100.
std::vector<double> levels_db_values(const Value& levels, std::size_t first, std::size_t end);

Value envelope_point_entry(const Value& item);
Value marker_path_point(const Value& item);
Value marker_note_entry(const Value& item);
// Each usable stretch of `silence` that overlaps [low, high], cut to it.
Value silence_in_span(const Value* silence, double low, double high);
// The entries `make` gives for each object element of an array; empty for anything else.
Value map_objects(const Value* array, Value (*make)(const Value&));

// Whether the clip's file is behind its spec document.
bool clip_needs_render(const Value& spec, const Value* rendered, std::optional<std::uint64_t> file_time_ms);

// Regular file, following links; a failed query is no.
bool names_regular_file(const std::filesystem::path& path);

}  // namespace quesk::editor
