#pragma once
// Unicode text rules of the store (inside this module only): lowercasing for
// search and sorting, white space for trimming, letters and digits for file names.

#include <string>
#include <string_view>

namespace quesk::repository::text {

// Code points of UTF-8 text; a byte that starts no valid sequence gives U+FFFD.
std::u32string decode(std::string_view text);
void append_utf8(std::string& out, char32_t code_point);

// The full lowercase mapping, independent of any language.
std::string lowercase(std::string_view text);

// The Unicode White_Space property.
bool is_white_space(char32_t code_point);
// Without White_Space characters at either end.
std::string_view trim(std::string_view text);
bool contains_white_space(std::string_view text);

// A letter or digit of any script.
bool is_letter_or_digit(char32_t code_point);

}  // namespace quesk::repository::text
