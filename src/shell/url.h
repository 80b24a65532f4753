#pragma once
// Decoding of the parts of a request target that come from the page.

#include <optional>
#include <string>
#include <string_view>

namespace quesk::shell {

// "%" and two hexadecimal digits become the byte they spell; every other
// byte, a "%" not so followed included, is copied unchanged.
std::string percent_decode(std::string_view text);

// Reads the code point at the start of non-empty `bytes` and answers its
// length; when the sequence is invalid, the length of its longest valid
// prefix (at least one byte), negated.
int decode_code_point(std::string_view bytes, char32_t& code_point);

// The bytes read as UTF-8, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The target split at its first "?".
struct Target {
  std::string_view path;
  std::string_view query;
};
Target split_target(std::string_view target);

// The decoded value of the first `name=value` pair of a query, if any.
std::optional<std::string> query_value(std::string_view query, std::string_view name);

}  // namespace quesk::shell
