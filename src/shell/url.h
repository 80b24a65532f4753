#pragma once
// Decoding of the parts of a request target that come from the page.

#include <optional>
#include <string>
#include <string_view>

namespace quesk::shell {

// "%" and two hexadecimal digits become the byte they spell; every other
// byte, a "%" not so followed included, is copied unchanged.
std::string percent_decode(std::string_view text);

// The target split at its first "?".
struct Target {
  std::string_view path;
  std::string_view query;
};
Target split_target(std::string_view target);

// The decoded value of the first `name=value` pair of a query, if any.
std::optional<std::string> query_value(std::string_view query, std::string_view name);

}  // namespace quesk::shell
