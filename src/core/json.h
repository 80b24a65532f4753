#pragma once
// The program's JSON reader and writer.
//
// Records are written member by member in declared order straight into a byte
// buffer and read straight from the text into their members (see
// json_record.h). Free values use nlohmann::json as the tree, whose objects keep
// their members sorted by name; they are read and written only through the
// functions here, never with json::parse or dump().

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace quesk::json {

using Value = nlohmann::json;

enum class Style { compact, pretty };

// Thrown inside the reader and caught at the public entry points, which add
// the position when reading from text.
struct ReadError {
  std::string message;
};

// The one way a write can fail.
struct WriteError {
  std::string message;
};

inline constexpr std::string_view invalid_path_text = "path contains invalid UTF-8 characters";
inline constexpr int max_depth = 127;

// ---- writing ----------------------------------------------------------------

// Appends the shortest text that reads back to the same double, in plain
// notation from 1e-5 up to 1e16 and in exponent notation outside; not finite → null.
void append_float(std::string& out, double value);
// Appends a JSON string: quotes, the mandatory escapes, everything else raw.
void append_quoted(std::string& out, std::string_view text);
std::string format_float(double value);

bool is_valid_utf8(std::string_view text);
// The path's text; throws WriteError when it is not valid UTF-8.
const std::string& checked_path_text(const std::filesystem::path& path);

// Writes JSON into one growing buffer, compact or pretty (two spaces a level).
class Writer {
 public:
  Writer(std::string& out, Style style) : out_(out), style_(style) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // Separator, indent and the member name with its colon.
  void key(std::string_view name);
  // Separator and indent before an array element.
  void element();

  void null() { out_ += "null"; }
  void boolean(bool v) { out_ += v ? "true" : "false"; }
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  void f64(double v) { append_float(out_, v); }
  void string(std::string_view v) { append_quoted(out_, v); }
  void value(const Value& v);

 private:
  void open(char bracket);
  void close(char bracket);
  void newline_and_indent();

  std::string& out_;
  Style style_;
  int level_ = 0;
  bool first_ = true;
};

void write_value(const Value& value, std::string& out, Style style);
std::string write_value(const Value& value, Style style = Style::compact);

// ---- messages ---------------------------------------------------------------

// "integer `5`", "string \"x\"", "sequence"... for the invalid type and value messages.
std::string found_text(const Value& value);
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string name_list(const std::vector<std::string_view>& names);
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);
std::string unknown_variant(std::string_view found, const std::vector<std::string_view>& names);
std::string unknown_field(std::string_view found, const std::vector<std::string_view>& names);
std::string invalid_length(std::size_t length, std::string_view expected);

// ---- reading text -------------------------------------------------------------

struct Number {
  enum class Kind { u64, i64, f64 } kind;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
  std::string found() const;  // "integer `5`" or "floating point `5.0`"
};

// A cursor over JSON text. Every failure throws ReadError; position() names
// the line and column that reading had reached.
class TextReader {
 public:
  explicit TextReader(std::string_view input) : input_(input) {}

  // Skips white space and returns the next byte without taking it, or 0 at the end.
  char peek();
  bool at_end() { return peek() == 0 && pos_ >= input_.size(); }
  void advance() { ++pos_; }
  [[noreturn]] void fail(std::string message) const;

  // Nesting of objects and arrays being read into values or records.
  void enter();
  void leave() { --depth_; }

  // Scalars. Each skips white space first and fails with the invalid type
  // message naming `expected` when the next value is of another kind.
  bool read_bool();
  std::uint64_t read_unsigned(std::uint64_t max, std::string_view expected);
  std::int64_t read_signed();
  double read_float();
  // The content of a string, escapes decoded; the view lives until the next read.
  std::string_view read_string(std::string_view expected);
  // True and taken when the next value is null; "expected ident" for a word
  // that starts like null but is not.
  bool take_null();

  // Reads any value into a tree (objects keep the last of a repeated name).
  Value read_value();
  // Skips one whole value without counting levels; it must still be valid JSON.
  void skip_value();

  // Found text of the next value, for the invalid type message. Scalars are
  // taken; arrays and objects are left where they are.
  std::string take_found();

  // Object body after '{': calls on_member(name) with the reader standing
  // before the member's value, which on_member must take.
  template <class OnMember>
  void read_members(OnMember&& on_member);
  // Array body after '[': calls on_element() while another element follows.
  template <class OnElement>
  void read_elements(OnElement&& on_element);

  // Within an array being read element by element: true when another element
  // follows (taking the comma), false at the closing bracket (not taken).
  bool next_element(bool first);
  // After a fixed number of elements: takes the closing bracket.
  void end_fixed_array();
  // Takes the closing bracket or fails with the syntax message of an object or list end.
  void expect_close(char bracket);

  // Only white space may follow the value.
  void finish();
  std::string position() const;

 private:
  Number read_number();
  std::string_view parse_string_body(std::string& scratch);
  void parse_ident(std::string_view rest);
  std::uint32_t parse_hex4();
  void append_code_point(std::string& out, std::uint32_t code_point);
  Value read_value_at_depth();
  void expect_colon();

  std::string_view input_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  bool colon_pending_ = false;
  std::string scratch_;
};

// Parses JSON text into a value tree.
Result<Value> parse_value(std::string_view text);

// ---- template bodies ------------------------------------------------------------

template <class OnMember>
void TextReader::read_members(OnMember&& on_member) {
  char c = peek();
  if (c == '}') {
    advance();
    return;
  }
  std::string key;
  while (true) {
    if (c == 0) fail("EOF while parsing an object");
    if (c != '"') fail("key must be a string");
    advance();
    key.assign(parse_string_body(scratch_));
    colon_pending_ = true;
    on_member(std::string_view(key));
    c = peek();
    if (c == ',') {
      advance();
      c = peek();
      if (c == '}') fail("trailing comma");
      continue;
    }
    if (c == '}') {
      advance();
      return;
    }
    if (c == 0) fail("EOF while parsing an object");
    fail("expected `,` or `}`");
  }
}

template <class OnElement>
void TextReader::read_elements(OnElement&& on_element) {
  bool first = true;
  while (next_element(first)) {
    on_element();
    first = false;
  }
  advance();  // the closing bracket
}

}  // namespace quesk::json
