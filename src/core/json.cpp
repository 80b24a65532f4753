/*
 * Turns JSON values into text and text back into values, and builds the wording of errors about
 * input that does not fit. Writer appends to a string it does not own and tracks nesting with a
 * level and a first-element flag, so separators come out right only if element or key is called
 * before a value inside a container. TextReader walks the input once with a single position; its
 * methods call peek to skip blanks and choose a branch, then consume what they recognised. A
 * failure is thrown as ReadError without a position, and parse_value adds line and column from
 * where the reader stopped. Strings with escapes are decoded into one shared scratch buffer, so a
 * returned view must be used or copied before the next string is read.
 */
#include "core/json.h"

#include "core/unicode.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quesk::json {

// ---- writing ----------------------------------------------------------------

void append_float(std::string& out, double value) {
  // JSON has no spelling for NaN or the infinities, so they become null and read back as null, not
  // as a number.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // signbit also sees the sign of negative zero, which a comparison with 0 would miss: -0.0 comes
  // out as "-0.0".
  if (std::signbit(value)) out += '-';
  const double magnitude = std::fabs(value);

  // Shortest round-trip digits as d.ddde±x, then laid out again.
  char buffer[64];
  // Without a precision argument to_chars gives the fewest digits that read back to the same
  // double, at most 17, so the buffer has ample room.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  const std::string_view text(buffer, written.ptr - buffer);
  const auto e = text.find('e');
  std::string digits;
  digits.reserve(24);
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int exponent = 0;
  // from_chars refuses a leading plus but takes a minus, so only the plus is stepped over:
  // "1.5e+02" gives digits "15" and exponent 2, "1.5e-03" gives exponent -3.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);

  // Plain notation is kept for magnitudes from 1e-5 up to, but not including, 1e16. Zero is named
  // separately because it lies below that range; it has digit "0" and exponent 0 and becomes
  // "0.0".
  if (magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16)) {
    const int integer_digits = exponent + 1;
    if (integer_digits <= 0) {
      // The point lies before the first digit: 0.0015 has digits "15" and exponent -3, so
      // integer_digits is -2 and two zeros go between "0." and "15".
      out += "0.";
      out.append(static_cast<std::size_t>(-integer_digits), '0');
      out += digits;
    } else if (static_cast<std::size_t>(integer_digits) >= digits.size()) {
      // The digits end at or before the point: 150 has digits "15" and three integer digits, so
      // one zero is added, giving "150.0". The ".0" keeps the number a float when it is read back,
      // since read_number takes bare digits as an integer.
      out += digits;
      out.append(static_cast<std::size_t>(integer_digits) - digits.size(), '0');
      out += ".0";
    } else {
      // The point falls inside the digits: 12.5 has digits "125" and two integer digits, so they
      // split into "12" and "5".
      out.append(digits, 0, static_cast<std::size_t>(integer_digits));
      out += '.';
      out.append(digits, static_cast<std::size_t>(integer_digits));
    }
    return;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  // Going through an integer drops the zero padding to_chars puts in the exponent: 1.5e-07 is
  // written as "1.5e-7", and 1e16 as "1e+16".
  out += std::to_string(std::abs(exponent));
}

std::string format_float(double value) {
  std::string out;
  append_float(out, value);
  return out;
}

// Copies unescaped stretches in one piece and breaks them only at a quote, a backslash or a
// control byte. Bytes from 0x80 up pass through unchecked, so the output is valid UTF-8 only if
// the text was; is_valid_utf8 is the separate test for that.
void append_quoted(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // As a plain char, a byte from 0x80 up may be negative and would then count as a control byte
    // below 0x20.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, run_start, i - run_start);
    run_start = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xf];
    }
  }
  out.append(text, run_start);
  out += '"';
}

// Paths are byte strings that need not be UTF-8, so a bad one is refused by throwing WriteError
// before it can reach the output. The result refers to the path's own text and must not outlive
// the path.
const std::string& checked_path_text(const std::filesystem::path& path) {
  if (!is_valid_utf8(path.native())) throw WriteError{std::string(invalid_path_text)};
  return path.native();
}

// Steps one whole sequence at a time; a length of 0 marks a malformed one and ends the check.
// Empty text is valid.
bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto length = core::utf8_sequence_length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// The longest value has 20 digits, and i64 needs at most 20 characters with its sign, so 24 bytes
// cannot run out. to_chars writes no terminator; its returned pointer marks the end.
void Writer::u64(std::uint64_t v) {
  char buffer[24];
  out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

void Writer::i64(std::int64_t v) {
  char buffer[24];
  out_.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

void Writer::newline_and_indent() {
  out_ += '\n';
  out_.append(static_cast<std::size_t>(level_) * 2, ' ');
}

void Writer::open(char bracket) {
  out_ += bracket;
  ++level_;
  first_ = true;
}

// The level drops first so that the bracket lines up with the line that opened the container. An
// empty container still has first_ set and closes on the same line, as "[]". Clearing first_
// afterwards tells the enclosing container that it now holds something, so its next element gets a
// comma.
void Writer::close(char bracket) {
  --level_;
  if (!first_ && style_ == Style::pretty) newline_and_indent();
  out_ += bracket;
  first_ = false;
}

// Writes what goes before an array element: a comma unless it is the first, then a new line in
// pretty style. Key calls it for object members, so a caller must not call it again between a key
// and its value.
void Writer::element() {
  if (!first_) out_ += ',';
  first_ = false;
  if (style_ == Style::pretty) newline_and_indent();
}

void Writer::key(std::string_view name) {
  element();
  append_quoted(out_, name);
  out_ += style_ == Style::pretty ? ": " : ":";
}

// Recurses into containers, using stack in proportion to their nesting. It writes no separator
// before itself, which is why the array loop calls element and the object loop calls key first.
void Writer::value(const Value& v) {
  switch (v.type()) {
    case Value::value_t::null:
      null();
      break;
    case Value::value_t::boolean:
      boolean(v.get<bool>());
      break;
    case Value::value_t::number_unsigned:
      u64(v.get<std::uint64_t>());
      break;
    case Value::value_t::number_integer:
      i64(v.get<std::int64_t>());
      break;
    case Value::value_t::number_float:
      f64(v.get<double>());
      break;
    case Value::value_t::string:
      string(v.get_ref<const std::string&>());
      break;
    case Value::value_t::array:
      begin_array();
      for (const auto& element_value : v) {
        element();
        value(element_value);
      }
      end_array();
      break;
    case Value::value_t::object:
      begin_object();
      for (const auto& [name, member] : v.items()) {
        key(name);
        value(member);
      }
      end_object();
      break;
    // These two kinds have no JSON form; writing null keeps the surrounding text well formed.
    case Value::value_t::binary:
    case Value::value_t::discarded:
      null();
      break;
  }
}

// Appends to whatever out already holds, while the overload below starts from an empty string.
void write_value(const Value& value, std::string& out, Style style) {
  Writer writer(out, style);
  writer.value(value);
}

std::string write_value(const Value& value, Style style) {
  std::string out;
  write_value(value, out, style);
  return out;
}

// ---- messages ---------------------------------------------------------------

namespace {
std::string quoted_found(std::string_view text) {
  std::string out = "string ";
  append_quoted(out, text);
  return out;
}
}  // namespace

// Describes a value for the "found" half of invalid_type and invalid_value. Scalars show their
// content, while containers are named by kind alone, which keeps the message short however large
// they are.
std::string found_text(const Value& value) {
  switch (value.type()) {
    case Value::value_t::null:
      return "null";
    case Value::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Value::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Value::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Value::value_t::number_float:
      return "floating point `" + format_float(value.get<double>()) + "`";
    case Value::value_t::string:
      return quoted_found(value.get_ref<const std::string&>());
    case Value::value_t::array:
      return "sequence";
    default:
      return "map";
  }
}

// Reads just the field that kind selects, and words it as found_text does, so a number reads the
// same whether it was wrapped in a Value or not.
std::string Number::found() const {
  switch (kind) {
    case Kind::u64:
      return "integer `" + std::to_string(u) + "`";
    case Kind::i64:
      return "integer `" + std::to_string(i) + "`";
    case Kind::f64:
      break;
  }
  return "floating point `" + format_float(f) + "`";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

// The wording depends on the count: none gives "nothing", one gives `a`, two give `a` or `b`, and
// three give one of `a`, `b`, `c`.
std::string name_list(const std::vector<std::string_view>& names) {
  const auto ticked = [](std::string_view name) { return "`" + std::string(name) + "`"; };
  if (names.empty()) return "nothing";
  if (names.size() == 1) return ticked(names[0]);
  if (names.size() == 2) return ticked(names[0]) + " or " + ticked(names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += ticked(names[i]);
  }
  return out;
}

std::string missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }

std::string duplicate_field(std::string_view name) { return "duplicate field `" + std::string(name) + "`"; }

std::string unknown_variant(std::string_view found, const std::vector<std::string_view>& names) {
  return "unknown variant `" + std::string(found) + "`, expected " + name_list(names);
}

std::string unknown_field(std::string_view found, const std::vector<std::string_view>& names) {
  return "unknown field `" + std::string(found) + "`, expected " + name_list(names);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

// ---- reading text -------------------------------------------------------------

void TextReader::fail(std::string message) const { throw ReadError{std::move(message)}; }

std::string TextReader::position() const {
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < pos_ && i < input_.size(); ++i) {
    if (input_[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(pos_ - line_start);
}

// Skips blanks and returns the next byte without consuming it, or 0 at the end of input. While
// colon_pending_ is set, the first non-blank byte must be the colon; it is consumed here and the
// loop goes on to the value behind it. Callers can therefore test the result for a value's first
// byte without handling the colon themselves.
char TextReader::peek() {
  while (pos_ < input_.size()) {
    const char c = input_[pos_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
      if (!colon_pending_) return c;
      // A member's colon is taken only when its value is read, so that a
      // refused member name is reported right after the name.
      if (c != ':') fail("expected `:`");
      colon_pending_ = false;
    }
    ++pos_;
  }
  if (colon_pending_) fail("EOF while parsing an object");
  return 0;
}

// Limits how many containers may be open at once, which bounds the recursion of
// read_value_at_depth. Each successful call needs its leave once the container ends, or containers
// side by side would add up as if nested.
void TextReader::enter() {
  if (++depth_ > max_depth) fail("recursion limit exceeded");
}

void TextReader::finish() {
  // peek also returns 0 for a NUL byte in the text, so the position is compared as well to tell
  // that byte from the real end.
  if (peek() != 0 || pos_ < input_.size()) fail("trailing characters");
}

void TextReader::expect_colon() {
  const char c = peek();
  if (c == ':') {
    advance();
    return;
  }
  fail(c == 0 ? "EOF while parsing an object" : "expected `:`");
}

// Matches the rest of a literal whose first letter the caller has consumed. It reads the input
// directly instead of through peek, so blanks inside the word are refused: "n ull" fails.
void TextReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ >= input_.size()) fail("EOF while parsing a value");
    if (input_[pos_] != expected) fail("expected ident");
    ++pos_;
  }
}

bool TextReader::take_null() {
  if (peek() != 'n') return false;
  advance();
  parse_ident("ull");
  return true;
}

// Expects pos_ on a minus sign or a digit, which callers establish with peek. It checks the JSON
// grammar by hand while scanning, then picks the narrowest kind: u64 for non-negative integers,
// i64 for negative ones, and f64 for a fraction, an exponent or an integer that does not fit.
Number TextReader::read_number() {
  const std::size_t start = pos_;
  const auto digit_at = [&](std::size_t k) { return k < input_.size() && input_[k] >= '0' && input_[k] <= '9'; };
  const bool negative = input_[pos_] == '-';
  if (negative) ++pos_;
  if (!digit_at(pos_)) {
    if (pos_ >= input_.size()) fail("EOF while parsing a value");
    fail("invalid number");
  }
  // Integer part, accumulated while it fits 64 bits.
  std::uint64_t magnitude = 0;
  bool overflow = false;
  // A leading zero must be the whole integer part, so "01" is refused while "0" and "0.5" pass.
  if (input_[pos_] == '0') {
    ++pos_;
    if (digit_at(pos_)) fail("invalid number");
  } else {
    while (digit_at(pos_)) {
      const auto d = static_cast<std::uint64_t>(input_[pos_] - '0');
      // Tests before multiplying, since unsigned arithmetic would wrap silently. With
      // 1844674407370955161 gathered so far, a next digit of 5 gives exactly UINT64_MAX and
      // passes, while 6 overflows. Digits are still consumed after that, because the full literal
      // is converted to a double later.
      if (magnitude > (UINT64_MAX - d) / 10) overflow = true;
      if (!overflow) magnitude = magnitude * 10 + d;
      ++pos_;
    }
  }
  bool is_float = overflow;
  if (pos_ < input_.size() && input_[pos_] == '.') {
    ++pos_;
    if (!digit_at(pos_)) fail(pos_ >= input_.size() ? "EOF while parsing a value" : "invalid number");
    while (digit_at(pos_)) ++pos_;
    is_float = true;
  }
  if (pos_ < input_.size() && (input_[pos_] == 'e' || input_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < input_.size() && (input_[pos_] == '+' || input_[pos_] == '-')) ++pos_;
    if (!digit_at(pos_)) fail(pos_ >= input_.size() ? "EOF while parsing a value" : "invalid number");
    while (digit_at(pos_)) ++pos_;
    is_float = true;
  }

  Number number{};
  if (!is_float) {
    if (!negative) {
      number.kind = Number::Kind::u64;
      number.u = magnitude;
      return number;
    }
    // The negative range reaches one further than the positive one. That last value,
    // 9223372036854775808, has no positive int64_t to negate, so INT64_MIN is given directly;
    // anything larger falls through to a double.
    if (magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
      number.kind = Number::Kind::i64;
      number.i =
          magnitude == static_cast<std::uint64_t>(INT64_MAX) + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
      return number;
    }
  }
  number.kind = Number::Kind::f64;
  const char* first = input_.data() + start;
  const char* last = input_.data() + pos_;
  // Converts the original characters rather than the gathered integer, which stops growing on
  // overflow and never includes the fraction or exponent.
  const auto parsed = std::from_chars(first, last, number.f);
  if (parsed.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on overflow and underflow alike.
    const std::string literal(first, last);
    // strtod tells the two cases apart: overflow gives infinity and is refused, as with 1e400,
    // while underflow gives zero or a tiny value and is accepted, as with 1e-400. It needs a
    // terminated string, hence the copy.
    number.f = std::strtod(literal.c_str(), nullptr);
    if (std::isinf(number.f)) fail("number out of range");
  }
  return number;
}

// Separates a wrong type from a wrong value. A string, or a number with a fraction or exponent, is
// an invalid type, even 1.0; so is an integer beyond 64 bits, because it arrives as f64. A
// negative integer or one above max is an invalid value: with max 255, 256 is reported that way.
std::uint64_t TextReader::read_unsigned(std::uint64_t max, std::string_view expected) {
  const char c = peek();
  if (c != '-' && (c < '0' || c > '9')) fail(invalid_type(take_found(), expected));
  const Number n = read_number();
  if (n.kind == Number::Kind::f64) fail(invalid_type(n.found(), expected));
  if (n.kind == Number::Kind::i64 || n.u > max) fail(invalid_value(n.found(), expected));
  return n.u;
}

std::int64_t TextReader::read_signed() {
  const char c = peek();
  if (c != '-' && (c < '0' || c > '9')) fail(invalid_type(take_found(), "i64"));
  const Number n = read_number();
  if (n.kind == Number::Kind::f64) fail(invalid_type(n.found(), "i64"));
  // Non-negative integers arrive as u64 and may exceed the signed range, so they are checked here;
  // negative ones were already held to it by read_number.
  if (n.kind == Number::Kind::u64 && n.u > static_cast<std::uint64_t>(INT64_MAX)) fail(invalid_value(n.found(), "i64"));
  return n.kind == Number::Kind::u64 ? static_cast<std::int64_t>(n.u) : n.i;
}

// Integers are accepted too, so "3" reads as 3.0; those beyond 53 bits may be rounded by the
// conversion.
double TextReader::read_float() {
  const char c = peek();
  if (c != '-' && (c < '0' || c > '9')) fail(invalid_type(take_found(), "f64"));
  const Number n = read_number();
  switch (n.kind) {
    case Number::Kind::u64:
      return static_cast<double>(n.u);
    case Number::Kind::i64:
      return static_cast<double>(n.i);
    case Number::Kind::f64:
      break;
  }
  return n.f;
}

bool TextReader::read_bool() {
  const char c = peek();
  if (c == 't') {
    advance();
    parse_ident("rue");
    return true;
  }
  if (c == 'f') {
    advance();
    parse_ident("alse");
    return false;
  }
  fail(invalid_type(take_found(), "a boolean"));
}

// The view points into the input when the string has no escapes, and otherwise into scratch_,
// which the next string read clears. A caller that reads on must copy it first.
std::string_view TextReader::read_string(std::string_view expected) {
  if (peek() != '"') fail(invalid_type(take_found(), expected));
  advance();
  return parse_string_body(scratch_);
}

// Shifts in four bits per digit, so "00e9" gives 0xe9. The position moves past a bad digit before
// the failure, so the reported column includes it.
std::uint32_t TextReader::parse_hex4() {
  std::uint32_t value = 0;
  for (int k = 0; k < 4; ++k) {
    if (pos_ >= input_.size()) fail("EOF while parsing a string");
    const char c = input_[pos_++];
    value <<= 4;
    if (c >= '0' && c <= '9') {
      value |= static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      value |= static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      value |= static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      fail("invalid escape");
    }
  }
  return value;
}

// Encodes as one to four UTF-8 bytes, six bits in each continuation byte: 0xe9 becomes c3 a9.
// Surrogate halves must not be passed in; parse_string_body joins or refuses them first.
void TextReader::append_code_point(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

// Starts just after the opening quote and ends just after the closing one. Once an escape has been
// seen, scratch plus the input from run_start to pos_ is the decoded text so far; each escape
// flushes that run, appends its own character and starts a new run behind itself.
std::string_view TextReader::parse_string_body(std::string& scratch) {
  // Fast path: a string without escapes is returned as a view of the input.
  const std::size_t start = pos_;
  bool escaped = false;
  scratch.clear();
  std::size_t run_start = start;
  while (true) {
    if (pos_ >= input_.size()) fail("EOF while parsing a string");
    const auto c = static_cast<unsigned char>(input_[pos_]);
    if (c == '"') {
      if (!escaped) {
        ++pos_;
        return input_.substr(start, pos_ - 1 - start);
      }
      scratch.append(input_, run_start, pos_ - run_start);
      ++pos_;
      return scratch;
    }
    if (c < 0x20) {
      ++pos_;
      fail("control character (\\u0000-\\u001F) found while parsing a string");
    }
    if (c >= 0x80) {
      // Steps over a multi-byte character as a unit, so raw text is checked for valid UTF-8
      // without being copied.
      const auto length = core::utf8_sequence_length(input_, pos_);
      if (length == 0) {
        ++pos_;
        fail("invalid unicode code point");
      }
      pos_ += length;
      continue;
    }
    if (c != '\\') {
      ++pos_;
      continue;
    }
    escaped = true;
    scratch.append(input_, run_start, pos_ - run_start);
    ++pos_;
    if (pos_ >= input_.size()) fail("EOF while parsing a string");
    switch (input_[pos_++]) {
      case '"':
        scratch += '"';
        break;
      case '\\':
        scratch += '\\';
        break;
      case '/':
        scratch += '/';
        break;
      case 'b':
        scratch += '\b';
        break;
      case 'f':
        scratch += '\f';
        break;
      case 'n':
        scratch += '\n';
        break;
      case 'r':
        scratch += '\r';
        break;
      case 't':
        scratch += '\t';
        break;
      case 'u': {
        std::uint32_t cp = parse_hex4();
        // A low half may appear only as the second of a pair, so one that comes first is refused.
        if (cp >= 0xdc00 && cp <= 0xdfff) fail("lone leading surrogate in hex escape");
        if (cp >= 0xd800 && cp <= 0xdbff) {
          if (pos_ + 1 >= input_.size() || input_[pos_] != '\\' || input_[pos_ + 1] != 'u') {
            if (pos_ >= input_.size()) fail("EOF while parsing a string");
            fail("unexpected end of hex escape");
          }
          pos_ += 2;
          const std::uint32_t low = parse_hex4();
          if (low < 0xdc00 || low > 0xdfff) fail("lone leading surrogate in hex escape");
          // Each half carries ten bits above the base 0x10000: d83d and de00 give 0x10000 + 0xf400
          // + 0x200, which is 0x1f600.
          cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
        }
        append_code_point(scratch, cp);
        break;
      }
      default:
        fail("invalid escape");
    }
    run_start = pos_;
  }
}

// Describes the value found where another type was wanted. Scalars are read to show their content,
// but an array or object is named from its bracket and left unread. Input that is no value at all
// fails inside with its own message, so the caller's type error is not raised.
std::string TextReader::take_found() {
  const char c = peek();
  if (c == '[') return "sequence";
  if (c == '{') return "map";
  if (c == '-' || (c >= '0' && c <= '9')) return read_number().found();
  // Anything else is read as a value, which also fails on what is not one.
  return found_text(read_value_at_depth());
}

// Returns true with the position at the start of an element, and false with the closing bracket
// still unconsumed for the caller to take. The comma is handled here, before every element but the
// first, which is how a comma followed by a bracket can be told apart and refused.
bool TextReader::next_element(bool first) {
  char c = peek();
  if (c == ']') return false;
  if (!first) {
    if (c == ',') {
      advance();
      c = peek();
      if (c == ']') fail("trailing comma");
    } else if (c == 0) {
      fail("EOF while parsing a list");
    } else {
      fail("expected `,` or `]`");
    }
  }
  if (c == 0) fail("EOF while parsing a list");
  return true;
}

// Used once the expected elements have been read: just the bracket may follow. A comma before the
// bracket is a trailing comma, and anything more is reported as trailing characters.
void TextReader::end_fixed_array() {
  const char c = peek();
  if (c == ']') {
    advance();
    return;
  }
  if (c == 0) fail("EOF while parsing a list");
  if (c == ',') {
    advance();
    if (peek() == ']') fail("trailing comma");
  }
  fail("trailing characters");
}

Value TextReader::read_value() { return read_value_at_depth(); }

Value TextReader::read_value_at_depth() {
  const char c = peek();
  switch (c) {
    case 0:
      fail("EOF while parsing a value");
    case 'n':
      take_null();
      return Value(nullptr);
    case 't':
    case 'f':
      return Value(read_bool());
    case '"':
      advance();
      // Copied into the Value, since the view may point into scratch_ and would not survive the
      // next string.
      return Value(std::string(parse_string_body(scratch_)));
    case '[': {
      advance();
      enter();
      Value array = Value::array();
      read_elements([&] { array.push_back(read_value_at_depth()); });
      leave();
      return array;
    }
    case '{': {
      advance();
      enter();
      Value object = Value::object();
      read_members([&](std::string_view name) {
        // The name may be a view of scratch_, which any string inside the member's value
        // overwrites, so it is copied before that value is read. Assigning through the index
        // replaces an earlier value of the same name.
        std::string key(name);
        object[std::move(key)] = read_value_at_depth();
      });
      leave();
      return object;
    }
    default:
      break;
  }
  if (c != '-' && (c < '0' || c > '9')) fail("expected value");
  const Number n = read_number();
  switch (n.kind) {
    case Number::Kind::u64:
      return Value(n.u);
    case Number::Kind::i64:
      return Value(n.i);
    case Number::Kind::f64:
      break;
  }
  return Value(n.f);
}

// Checks the skipped value's syntax as strictly as reading it would, but builds nothing. The
// vector holds the brackets still open, so nesting costs heap rather than stack and is not counted
// against max_depth. The outer loop reads the start of a value; the inner one deals with what
// follows a finished value.
void TextReader::skip_value() {
  // Iterative: a deeply nested unknown member must not exhaust the stack.
  std::vector<char> open;
  while (true) {
    const char c = peek();
    switch (c) {
      case 0:
        fail("EOF while parsing a value");
      case '[':
        advance();
        // An empty container is complete at once and is never pushed; the break leads to the inner
        // loop, as for a scalar.
        if (peek() == ']') {
          advance();
          break;
        }
        open.push_back('[');
        continue;
      case '{':
        advance();
        if (peek() == '}') {
          advance();
          break;
        }
        if (peek() != '"') fail(peek() == 0 ? "EOF while parsing an object" : "key must be a string");
        advance();
        parse_string_body(scratch_);
        expect_colon();
        open.push_back('{');
        continue;
      case '"':
        advance();
        parse_string_body(scratch_);
        break;
      case 'n':
        take_null();
        break;
      case 't':
      case 'f':
        read_bool();
        break;
      default:
        if (c != '-' && (c < '0' || c > '9')) fail("expected value");
        read_number();
    }
    // A value is complete: close containers or move to the next element.
    while (true) {
      if (open.empty()) return;
      const char next = peek();
      const char close = open.back() == '[' ? ']' : '}';
      if (next == close) {
        advance();
        open.pop_back();
        // Closing a container finishes a value in the one around it, so the same check runs again:
        // after "[[1" two closing brackets are taken in a row.
        continue;
      }
      if (next != ',') expect_close(close);  // neither the end nor a comma: fails
      advance();
      if (close == ']') {
        if (peek() == ']') fail("trailing comma");
        break;
      }
      // In an object the comma must be followed by a name and its colon, which are consumed here
      // so that the outer loop again starts on a value.
      const char key = peek();
      if (key == '}') fail("trailing comma");
      if (key != '"') fail(key == 0 ? "EOF while parsing an object" : "key must be a string");
      advance();
      parse_string_body(scratch_);
      expect_colon();
      break;
    }
  }
}

// Consumes the bracket or fails with wording that fits the container, telling input that ended
// early from a wrong character.
void TextReader::expect_close(char bracket) {
  const char c = peek();
  if (c == bracket) {
    advance();
    return;
  }
  if (bracket == '}') fail(c == 0 ? "EOF while parsing an object" : "expected `,` or `}`");
  fail(c == 0 ? "EOF while parsing a list" : "expected `,` or `]`");
}

Result<Value> parse_value(std::string_view text) {
  TextReader reader(text);
  try {
    Value value = reader.read_value();
    reader.finish();
    return value;
  } catch (const ReadError& error) {
    return Error{error.message + reader.position()};
  }
}

}  // namespace quesk::json
