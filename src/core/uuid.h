#pragma once
// 128-bit identifiers for projects, clips and jobs.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace quesk::core {

class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  // The nil UUID (all zero).
  constexpr Uuid() = default;
  constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

  // Random version 4 UUID. Throws std::system_error when the kernel's
  // random source fails, which leaves nothing sensible to continue with.
  static Uuid generate_v4();

  // Accepts 32 hex digits, the hyphenated 8-4-4-4-12 form, that form in
  // braces, or after "urn:uuid:"; hex digits in either case. The error is
  // only the reason, for the caller to put in context.
  static Result<Uuid> parse(std::string_view text);

  // Lowercase hyphenated form, 36 characters.
  std::string to_string() const;

  bool is_nil() const;
  const Bytes& bytes() const { return bytes_; }

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  Bytes bytes_{};
};

}  // namespace quesk::core

template <>
struct std::hash<quesk::core::Uuid> {
  std::size_t operator()(const quesk::core::Uuid& uuid) const noexcept;
};
