/*
 * Turns loosely typed JSON into values with known types. at() walks a JSON pointer and member()
 * takes one key; both accept null and return null on a miss, so lookups can be chained and checked
 * once at the end. The typed readers sit on these two, and the builders assemble new objects from
 * their results. Returned pointers lead into the caller's document, which must outlive them
 * unchanged. The rest encodes paths as asset URLs, condenses level lists and decides whether a
 * clip has to be rendered again.
 */
#include "editor/document_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/unicode.h"

namespace quesk::editor {

namespace {

// One step of a JSON pointer, with ~1 and ~0 undone.
std::string pointer_token(std::string_view raw) {
  std::string token;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // Both escapes are undone in one pass, so a restored character is not read again: "~01" gives
    // "~1", not "/". A tilde before anything else, or at the end, is kept.
    if (raw[i] == '~' && i + 1 < raw.size() && (raw[i + 1] == '0' || raw[i + 1] == '1')) {
      token += raw[i + 1] == '0' ? '~' : '/';
      ++i;
    } else {
      token += raw[i];
    }
  }
  return token;
}

std::optional<std::size_t> array_index(std::string_view token) {
  // "0" is an index, but "01" and the empty token are not.
  if (token.empty() || (token.size() > 1 && token[0] == '0')) return std::nullopt;
  std::size_t index = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return std::nullopt;
    // Checked before the multiplication: an index up to (max - 9) / 10 can still take one more
    // digit of 9 without wrapping.
    if (index > (std::numeric_limits<std::size_t>::max() - 9) / 10) return std::nullopt;
    index = index * 10 + static_cast<std::size_t>(c - '0');
  }
  return index;
}

std::optional<double> as_number(const Value* value) {
  if (value && value->is_number()) return value->get<double>();
  return std::nullopt;
}

Value float_value(double v) { return Value(v); }

}  // namespace

const Value* at(const Value* value, std::string_view pointer) {
  // The empty pointer gives the value itself. For "/a/0" the first round takes "a" and leaves
  // "/0", the second takes "0" and leaves nothing, which ends the loop; a miss sets value to null
  // and ends it too.
  while (value && !pointer.empty()) {
    if (pointer[0] != '/') return nullptr;
    pointer.remove_prefix(1);
    const auto slash = pointer.find('/');
    const std::string token = pointer_token(pointer.substr(0, slash));
    pointer = slash == std::string_view::npos ? std::string_view() : pointer.substr(slash);
    if (value->is_object()) {
      value = member(value, token);
    } else if (value->is_array()) {
      const auto index = array_index(token);
      value = index && *index < value->size() ? &(*value)[*index] : nullptr;
    } else {
      return nullptr;
    }
  }
  return value;
}

const Value* member(const Value* value, std::string_view name) {
  if (!value || !value->is_object()) return nullptr;
  const auto found = value->find(name);
  return found == value->end() ? nullptr : &*found;
}

std::optional<double> number_at(const Value& value, std::string_view pointer) { return as_number(at(value, pointer)); }

double number_or(const Value& value, std::string_view pointer, double fallback) {
  return number_at(value, pointer).value_or(fallback);
}

// Goes by how the number is stored, not by its size alone: 3 is accepted, while 3.0 is held as a
// float and gives none, as does -3.
std::optional<std::uint64_t> whole_number(const Value* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value->get<std::int64_t>());
  return std::nullopt;
}

std::optional<std::int64_t> signed_whole_number(const Value* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto n = value->get<std::uint64_t>();
    // The cast would turn anything above 2^63 - 1 negative, so such values give none instead.
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(n);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return std::nullopt;
}

Value copy_or_null(const Value* value) { return value ? *value : Value(nullptr); }

Value number_or_null(const Value& value, std::string_view pointer) {
  const auto number = number_at(value, pointer);
  return number ? Value(*number) : Value(nullptr);
}

std::optional<std::string> text_at(const Value& value, std::string_view pointer) {
  const Value* found = at(value, pointer);
  if (found && found->is_string()) return found->get<std::string>();
  return std::nullopt;
}

std::optional<bool> boolean_at(const Value& value, std::string_view pointer) {
  const Value* found = at(value, pointer);
  if (found && found->is_boolean()) return found->get<bool>();
  return std::nullopt;
}

std::int64_t saturated_ms(double value) {
  // NaN fails both range tests below, and casting it to an integer is undefined, so it has to
  // leave first.
  if (std::isnan(value)) return 0;
  // The largest int64 has no exact double and would round up to 2^63, so the upper test uses 2^63
  // with >=. The lower limit, -2^63, is exact and may be cast, hence the plain <. In between,
  // 1999.9 gives 1999 and -1.9 gives -1.
  constexpr double top = 9223372036854775808.0;  // 2^63
  if (value >= top) return std::numeric_limits<std::int64_t>::max();
  if (value < -top) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(std::trunc(value));
}

std::int64_t ms_at(const Value& value, std::string_view pointer) {
  const auto number = number_at(value, pointer);
  return number ? saturated_ms(*number) : 0;
}

std::optional<double> read_number_at_keys(const Value& value, std::initializer_list<std::string_view> keys) {
  const Value* found = &value;
  // member() passes null on, so a missing key carries through to an empty result. Keys are
  // compared as they stand, without pointer escapes.
  for (auto key : keys) found = member(found, key);
  return as_number(found);
}

Value copy_start_end(const Value* range) {
  Value out = Value::object();
  out["start"] = float_value(range ? number_or(*range, "/start", 0) : 0);
  out["end"] = float_value(range ? number_or(*range, "/end", 0) : 0);
  return out;
}

Value read_ms_range(const Value* range) {
  Value out = Value::object();
  out["start"] = range && range->is_object() ? ms_at(*range, "/start_ms") : 0;
  out["end"] = range && range->is_object() ? ms_at(*range, "/end_ms") : 0;
  return out;
}

// The result borrows: its pointers go stale once the array is changed or destroyed.
std::vector<const Value*> object_array_items(const Value* value, std::string_view name) {
  std::vector<const Value*> items;
  const Value* array = member(value, name);
  if (!array || !array->is_array()) return items;
  for (const auto& item : *array)
    if (item.is_object()) items.push_back(&item);
  return items;
}

// A text is returned without checking that it is a colour. Otherwise a component that is missing
// or not a non-negative integer counts as 0, so {r: 255, g: 128} gives "#ff8000".
std::optional<std::string> colour_to_hex(const Value* value) {
  if (!value) return std::nullopt;
  if (value->is_string()) return value->get<std::string>();
  if (!value->is_object() && !value->is_array()) return std::nullopt;
  const char* names[] = {"r", "g", "b"};
  std::string out = "#";
  for (int i = 0; i < 3; ++i) {
    const Value* part = value->is_object() ? member(value, names[i])
                                           : (static_cast<std::size_t>(i) < value->size() ? &(*value)[i] : nullptr);
    const std::uint64_t component = whole_number(part).value_or(0);
    char digits[24];
    std::snprintf(digits, sizeof digits, "%02llx", static_cast<unsigned long long>(component));
    out += digits;
  }
  return out;
}

Value neutral_colour_grade() {
  Value grade = Value::object();
  grade["exposure"] = 0.0;
  grade["contrast"] = 1.0;
  grade["saturation"] = 1.0;
  grade["warmth"] = 0.0;
  grade["look"] = nullptr;
  return grade;
}

// The piece's own number wins, then the default of that name; 0 is left for a name that neither
// has.
double read_colour_value(const Value& piece, const Value& defaults, std::string_view grade) {
  // The name goes into the pointer unescaped, as the grades have plain names.
  if (const auto number = number_at(piece, "/colour/" + std::string(grade))) return *number;
  if (const auto fallback = as_number(member(&defaults, grade))) return *fallback;
  return 0;
}

Value read_colour_grade(const Value& piece) {
  const Value defaults = neutral_colour_grade();
  Value grade = defaults;
  for (const char* name : {"exposure", "contrast", "saturation", "warmth"})
    grade[name] = read_colour_value(piece, defaults, name);
  const auto look = text_at(piece, "/colour/look");
  grade["look"] = look ? Value(*look) : Value(nullptr);
  return grade;
}

Value copy_gain_and_mute(const Value* mix, std::string_view part) {
  const Value* entry = member(mix, part);
  Value out = Value::object();
  out["gainDb"] = float_value(entry ? number_or(*entry, "/gain_db", 0) : 0);
  const Value* muted = member(entry, "muted");
  out["muted"] = muted && muted->is_boolean() ? muted->get<bool>() : false;
  return out;
}

// Works on bytes, so a character beyond ASCII becomes one escape per byte: é in UTF-8 gives
// "%C3%A9", and a space gives "%20". Slashes stay, which keeps the path's structure.
std::string percent_encode_path(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because isalnum needs a non-negative argument and c >> 4 must give a table index
  // from 0 to 15.
  for (unsigned char c : text) {
    if (std::isalnum(c) && c < 0x80) {
      out += static_cast<char>(c);
    } else if (c == '-' || c == '.' || c == '/' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string asset_url(const std::filesystem::path& path) {
  return "asset://localhost/" + percent_encode_path(core::valid_text(path.native()));
}

std::string file_name_text(const std::filesystem::path& path) {
  const auto name = path.filename();
  if (name.empty() || name == "." || name == "..") return core::valid_text(path.native());
  return core::valid_text(name.native());
}

Value summarize_levels(const std::vector<double>& levels, double window_ms, std::size_t most) {
  const std::size_t n = levels.size();
  // Rounds up so the count stays within the limit: 1000 levels with most 300 give runs of (1000 +
  // 299) / 300 = 4 and so 250 maxima, each covering four windows. A list already short enough
  // keeps runs of 1.
  const std::size_t run = std::max<std::size_t>(1, (n + most - 1) / std::max<std::size_t>(most, 1));
  Value maxima = Value::array();
  for (std::size_t first = 0; first < n; first += run) {
    double largest = -std::numeric_limits<double>::infinity();
    // NaN is skipped, and the last run may be shorter than the others. A run with nothing but NaN
    // stays at minus infinity.
    for (std::size_t i = first; i < std::min(n, first + run); ++i)
      if (!std::isnan(levels[i])) largest = std::max(largest, levels[i]);
    maxima.push_back(largest);
  }
  Value out = Value::object();
  out["levelsDb"] = std::move(maxima);
  out["windowMs"] = window_ms * static_cast<double>(run);
  return out;
}

// Reads the half-open range [first, end), cut to the list's length. Replacing a non-number rather
// than skipping it keeps the later levels at their positions.
std::vector<double> levels_db_values(const Value& levels, std::size_t first, std::size_t end) {
  std::vector<double> values;
  for (std::size_t i = first; i < end && i < levels.size(); ++i)
    values.push_back(levels[i].is_number() ? levels[i].get<double>() : -100.0);
  return values;
}

Value envelope_point_entry(const Value& item) {
  Value out = Value::object();
  out["atMs"] = number_or(item, "/at_ms", 0);
  out["gainDb"] = number_or(item, "/gain_db", 0);
  return out;
}

Value marker_path_point(const Value& item) {
  Value out = Value::object();
  out["timeMs"] = ms_at(item, "/time");
  out["x"] = number_or(item, "/x", 0);
  out["y"] = number_or(item, "/y", 0);
  out["size"] = number_or(item, "/size", 0);
  return out;
}

Value marker_note_entry(const Value& item) {
  Value out = Value::object();
  out["atMs"] = whole_number(member(&item, "at_ms")).value_or(0);
  out["author"] = text_at(item, "/author").value_or("");
  out["text"] = text_at(item, "/text").value_or("");
  return out;
}

Value silence_in_span(const Value* silence, double low, double high) {
  Value out = Value::array();
  if (!silence || !silence->is_array()) return out;
  for (const auto& item : *silence) {
    const auto start = number_at(item, "/range/start");
    const auto end = number_at(item, "/range/end");
    if (!item.is_object() || !start || !end) continue;
    // Strict on both sides, so a stretch that merely touches the span is dropped. With the span
    // 1500 to 5000, a stretch from 1000 to 2000 comes out as 1500 to 2000.
    if (!(*end > low && *start < high)) continue;
    Value stretch = Value::object();
    stretch["start"] = std::isnan(low) ? *start : std::max(*start, low);
    stretch["end"] = std::isnan(high) ? *end : std::min(*end, high);
    out.push_back(std::move(stretch));
  }
  return out;
}

// Skipped elements leave no gap, so output positions can differ from the input's.
Value map_objects(const Value* array, Value (*make)(const Value&)) {
  Value out = Value::array();
  if (!array || !array->is_array()) return out;
  for (const auto& item : *array)
    if (item.is_object()) out.push_back(make(item));
  return out;
}

// There are two ways to judge. With a text render_digest in the spec, the file is current only if
// its time is known and the rendered record has an equal spec_digest. Otherwise edited_at_ms is
// held against the file time: edited at 2000, a file from 1999 is behind and one from 2000 is not.
// An empty spec, or one where neither member is usable, asks for no render.
bool clip_needs_render(const Value& spec, const Value* rendered, std::optional<std::uint64_t> file_time_ms) {
  if (!spec.is_object() || spec.empty()) return false;
  if (const Value* digest = member(&spec, "render_digest"); digest && digest->is_string()) {
    if (!rendered || !file_time_ms || !rendered->is_object() || rendered->empty()) return true;
    const Value* made_from = member(rendered, "spec_digest");
    if (!made_from || !made_from->is_string()) return true;
    return made_from->get_ref<const std::string&>() != digest->get_ref<const std::string&>();
  }
  const auto edited = whole_number(member(&spec, "edited_at_ms"));
  if (!edited) return false;
  return !file_time_ms || *file_time_ms < *edited;
}

bool names_regular_file(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code overload reports a failed query through error instead of throwing.
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace quesk::editor
