#pragma once
// Unicode text rules shared by every module: lowercasing for search, sorting
// and name clashes, white space for trimming, letters and digits for file names.

#include <cstddef>
#include <string>
#include <string_view>

namespace quesk::core {

// The full lowercase mapping, independent of any language: İ becomes i and a
// combining dot, a word-final Σ becomes ς. Ill-formed sequences stay as they are.
std::string lowercase(std::string_view text);

// Without the characters of the Unicode White_Space property at either end.
std::string_view trim_white_space(std::string_view text);
bool contains_white_space(std::string_view text);

// The bytes as UTF-8 text, each ill-formed sequence replaced by U+FFFD.
std::string valid_text(std::string_view bytes);
// The code points of the bytes, each ill-formed sequence given as U+FFFD.
std::u32string code_points(std::string_view bytes);
// A value that is not a Unicode scalar value is written as U+FFFD.
void append_utf8(std::string& out, char32_t code_point);
// Unicode scalar values in valid UTF-8 text.
std::size_t count_characters(std::string_view text);

// Alphabetic (letters and the marks that belong to them) or a decimal digit, of any script.
bool is_letter_or_digit(char32_t code_point);

}  // namespace quesk::core
