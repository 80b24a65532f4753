#pragma once
// Unicode text rules shared by every module: lowercasing for search, sorting
// and name clashes, white space for trimming, letters and digits for file names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quesk::core {

// The full lowercase mapping, independent of any language: İ becomes i and a
// combining dot, a word-final Σ becomes ς. Ill-formed sequences stay as they are.
std::string lowercase(std::string_view text);
// The full uppercase mapping, independent of any language, as a browser's
// toUpperCase gives it: ß becomes SS, é É, and i stays I whatever the locale.
std::string uppercase(std::string_view text);

// Without the characters of the Unicode White_Space property at either end.
std::string_view trim_white_space(std::string_view text);
// The lines of a text split at line feeds, a carriage return before one dropped.
std::vector<std::string_view> split_lines(std::string_view text);
bool contains_white_space(std::string_view text);

// The bytes as UTF-8 text, each ill-formed sequence replaced by U+FFFD.
std::string valid_text(std::string_view bytes);
// The code points of the bytes, each ill-formed sequence given as U+FFFD.
std::u32string code_points(std::string_view bytes);
// A value that is not a Unicode scalar value is written as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);
// Bytes in the well-formed UTF-8 sequence at text[i] (1 for ASCII), or 0 when
// it is ill-formed. Inline: the JSON reader calls it for every non-ASCII byte.
inline std::size_t utf8_sequence_length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length;
  std::uint32_t min;
  std::uint32_t code;
  if (lead < 0x80) return 1;
  if ((lead & 0xe0) == 0xc0) {
    length = 2, min = 0x80, code = lead & 0x1f;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, min = 0x800, code = lead & 0x0f;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, min = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3f);
  }
  if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
  return length;
}

// Unicode scalar values in valid UTF-8 text.
std::size_t count_characters(std::string_view text);

// Alphabetic (letters and the marks that belong to them) or a decimal digit, of any script.
bool is_letter_or_digit(char32_t code_point);

}  // namespace quesk::core
