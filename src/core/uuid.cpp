/*
 * Makes, reads, prints and hashes UUIDs. Parsing takes off a URN prefix or braces, checks every
 * remaining character, then checks the lengths, so that from_hex_digits receives exactly 32 hex
 * digits and needs no checks itself. Failures come back as sentences that quote the offending
 * character or count, while a failing random source throws.
 */
#include "core/uuid.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/unicode.h"

namespace quesk::core {
namespace {

constexpr std::string_view urn_prefix = "urn:uuid:";
constexpr std::array<std::size_t, 5> group_lengths = {8, 4, 4, 4, 12};

// The -1 lets parse tell a character that is no hex digit from the digit 0.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Everything before `at` is ASCII, so the byte offset is also the character
// position. Bytes that cannot be shown as they are appear as \xNN so that
// the reason stays valid, printable UTF-8.
std::string invalid_character(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  std::string found;
  if (byte >= 0x20 && byte < 0x7F) {
    found = std::string(1, text[at]);
  } else if (const auto length = utf8_sequence_length(text, at); length > 0) {
    found = std::string(text.substr(at, length));
  } else {
    // Four characters, such as \xff, and the terminating zero.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
    found = escaped;
  }
  // Positions count from 1 in the whole input: for "{12g" without a closing brace the `{` itself
  // is reported, at 1.
  return "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found `" + found +
         "` at " + std::to_string(at + 1);
}

// Needs 32 hex digits. Each pair gives one byte, high digit first: "4f" is 4 << 4 | 15, which is
// 79.
Uuid from_hex_digits(std::string_view digits) {
  Uuid::Bytes bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<std::uint8_t>(hex_value(digits[2 * i]) << 4 | hex_value(digits[2 * i + 1]));
  }
  return Uuid(bytes);
}

}  // namespace

Uuid Uuid::generate_v4() {
  Bytes bytes;
  std::size_t filled = 0;
  // getrandom may be interrupted or return fewer bytes than asked for, so the loop goes on from
  // what is already filled.
  while (filled < bytes.size()) {
    const auto got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "could not read random bytes");
    }
    filled += static_cast<std::size_t>(got);
  }
  // The high half of byte 6 holds the version: 0xAB becomes 0x4B.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  // The top two bits of byte 8 are the variant, binary 10: 0xFF becomes 0xBF.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  return Uuid(bytes);
}

Result<Uuid> Uuid::parse(std::string_view text) {
  std::string_view body = text;
  std::size_t offset = 0;
  bool wrapped = true;
  if (body.starts_with(urn_prefix)) {
    offset = urn_prefix.size();
  } else if (body.size() >= 2 && body.front() == '{' && body.back() == '}') {
    // Only the closing brace goes here. The opening one is cut below through offset, which also
    // turns positions in body back into positions in text.
    offset = 1;
    body.remove_suffix(1);
  } else {
    wrapped = false;
  }
  body.remove_prefix(offset);

  // Runs before the length checks, so a wrong character is reported ahead of a wrong length.
  // Afterwards body holds nothing but hex digits and hyphens.
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (hex_value(body[i]) < 0 && body[i] != '-') return Error{invalid_character(text, offset + i)};
  }

  // Only the bare form may leave out the hyphens.
  if (!wrapped && body.find('-') == std::string_view::npos) {
    if (body.size() != 32) {
      return Error{"invalid length: expected 32 hex digits without hyphens, found " + std::to_string(body.size())};
    }
    return from_hex_digits(body);
  }

  const auto group_count = static_cast<std::size_t>(std::count(body.begin(), body.end(), '-')) + 1;
  if (group_count != group_lengths.size()) {
    return Error{"invalid group count: expected 5, found " + std::to_string(group_count)};
  }
  std::string digits;
  std::size_t start = 0;
  for (std::size_t group = 0; group < group_lengths.size(); ++group) {
    // The last group has no hyphen after it; min turns npos into the end of body.
    const auto end = std::min(body.find('-', start), body.size());
    if (end - start != group_lengths[group]) {
      return Error{"invalid group length in group " + std::to_string(group + 1) + ": expected " +
                   std::to_string(group_lengths[group]) + ", found " + std::to_string(end - start)};
    }
    digits.append(body.substr(start, end - start));
    start = end + 1;
  }
  return from_hex_digits(digits);
}

std::string Uuid::to_string() const {
  constexpr std::string_view hex = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36 characters
    // in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(hex[bytes_[i] >> 4]);
    text.push_back(hex[bytes_[i] & 0x0F]);
  }
  return text;
}

bool Uuid::is_nil() const {
  return std::all_of(bytes_.begin(), bytes_.end(), [](std::uint8_t byte) { return byte == 0; });
}

}  // namespace quesk::core

std::size_t std::hash<quesk::core::Uuid>::operator()(const quesk::core::Uuid& uuid) const noexcept {
  std::uint64_t high;
  std::uint64_t low;
  // Copying avoids reading the byte array through a pointer to a wider type, which alignment and
  // aliasing rules forbid.
  std::memcpy(&high, uuid.bytes().data(), sizeof high);
  std::memcpy(&low, uuid.bytes().data() + sizeof high, sizeof low);
  // Multiplying by an odd constant spreads the low half before folding.
  return static_cast<std::size_t>(high ^ (low * 0x9E3779B97F4A7C15ULL));
}
