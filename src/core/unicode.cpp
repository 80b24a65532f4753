/*
 * Works on UTF-8 bytes through ICU. Case mapping writes into a string by way of a byte sink,
 * trimming walks inward from both ends, and code_points is the shared decoder: valid_text encodes
 * its result again with append_utf8, and contains_white_space searches it. Trimming and line
 * splitting return views into the caller's text, which must outlive them.
 */
#include "core/unicode.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace quesk::core {

std::string lowercase(std::string_view text) {
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(text.size()));
  // ICU functions return at once when the status passed in already holds a failure, so it has to
  // start as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale: no language's own rules, whatever the user's locale.
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), sink, nullptr,
                            status);
  return out;
}

std::string uppercase(std::string_view text) {
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<std::int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToUpper("", 0, icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())), sink, nullptr,
                            status);
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t start = 0;
  // c is negative for an ill-formed sequence, which ends the trimming and stays in the text. start
  // moves only once the character has proved to be white space.
  while (start < length) {
    std::int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    start = next;
  }
  std::int32_t end = length;
  while (end > start) {
    std::int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !u_isUWhiteSpace(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool contains_white_space(std::string_view text) {
  const std::u32string codes = code_points(text);
  return std::any_of(codes.begin(), codes.end(), [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); });
}

std::string valid_text(std::string_view bytes) {
  std::string out;
  // One bad byte becomes the three bytes of U+FFFD, so out can outgrow this.
  out.reserve(bytes.size());
  for (const char32_t c : code_points(bytes)) append_utf8(out, c);
  return out;
}

std::u32string code_points(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const auto length = static_cast<std::int32_t>(bytes.size());
  std::u32string out;
  out.reserve(bytes.size());
  // U8_NEXT moves `at` past what it read, so the loop has no step of its own.
  for (std::int32_t at = 0; at < length;) {
    UChar32 c;
    U8_NEXT(data, at, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  std::uint8_t bytes[U8_MAX_LENGTH];
  std::int32_t length = 0;
  UBool failed = false;
  U8_APPEND(bytes, length, U8_MAX_LENGTH, static_cast<UChar32>(code_point), failed);
  if (failed) {
    out += "\uFFFD";
  } else {
    out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  }
}

std::size_t count_characters(std::string_view text) {
  // Continuation bytes have the form 10xxxxxx and are not counted: é, the bytes C3 A9, counts
  // once.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool is_letter_or_digit(char32_t code_point) {
  return u_hasBinaryProperty(static_cast<UChar32>(code_point), UCHAR_POSIX_ALNUM);
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final line feed adds no empty line: "a\n\nb\n" gives "a", "" and "b". Empty text gives no
  // lines.
  while (!text.empty()) {
    const auto end = text.find('\n');
    auto line = text.substr(0, end);
    // The last line loses its carriage return even when no line feed follows it.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace quesk::core
