#pragma once
// Unicode text rules for names: case folding for search and sort, white space
// trimming and length in characters.

#include <cstddef>
#include <string>
#include <string_view>

namespace quesk::library {

// The full lowercase mapping (İ becomes two code points, a word-final Σ becomes ς).
std::string unicode_lower(std::string_view text);
// Without the characters of the Unicode White_Space property at both ends.
std::string_view trim_unicode(std::string_view text);
// The bytes as UTF-8 text, each ill-formed sequence replaced by U+FFFD.
std::string valid_text(std::string_view bytes);
// Unicode scalar values in valid UTF-8 text.
std::size_t count_characters(std::string_view text);

}  // namespace quesk::library
