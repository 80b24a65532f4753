/*
 * Works on text one code point at a time: bytes are decoded, a rule is applied to the code points,
 * and the result is encoded again or mapped back to byte positions. Case and letter rules ask the
 * C library through one shared locale and fall back to ASCII when it cannot be made. White space
 * comes from a fixed table instead, so trimming gives the same answer with or without that locale.
 */
#include "repository/text.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

#include "core/json.h"
#include "core/log.h"

namespace quesk::repository::text {
namespace {

constexpr char32_t replacement = U'\uFFFD';

// The C library's Unicode tables, through the locale every glibc ships.
locale_t unicode_locale() {
  // Made on first use and kept for the life of the program. A failure is kept too, so the warning
  // is logged once, and callers must test for null before using an "_l" function.
  static const locale_t locale = [] {
    const locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (made == nullptr)
      core::log_warn("quesk_desktop::repository", "no C.UTF-8 locale, so only ASCII letters change case");
    return made;
  }();
  return locale;
}

char32_t simple_lower(char32_t c) {
  if (const locale_t locale = unicode_locale()) return static_cast<char32_t>(::towlower_l(static_cast<wint_t>(c), locale));
  return c >= U'A' && c <= U'Z' ? c + 32 : c;
}

bool is_letter(char32_t c) {
  const locale_t locale = unicode_locale();
  return locale ? ::iswalpha_l(static_cast<wint_t>(c), locale) != 0
                : (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

// A capital sigma that ends a word lowercases to the final form.
bool ends_word(const std::u32string& codes, std::size_t at) {
  // Looks only at the direct neighbours: the last letter of "ΟΔΟΣ" takes the final form, while a
  // sigma standing alone does not, since no letter comes before it.
  return at > 0 && is_letter(codes[at - 1]) && (at + 1 == codes.size() || !is_letter(codes[at + 1]));
}

}  // namespace

std::u32string decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence and gives
    // 0.
    const std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3
                               : (lead & 0xF8) == 0xF0 ? 4 : 0;
    const std::string_view sequence = length ? text.substr(i, length) : std::string_view{};
    // substr stops at the end of the text, so a sequence cut off there is shorter than its lead
    // byte promises.
    if (length == 0 || sequence.size() < length || !json::is_valid_utf8(sequence)) {
      out.push_back(replacement);
      // Skips one byte only, so a good character after a bad byte survives: C3 41 gives U+FFFD,
      // then "A".
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. C3
    // A9 gives 3, then (3 << 6) | 0x29 = U+00E9.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(sequence[k]) & 0x3F);
    out.push_back(code);
    i += length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string lowercase(std::string_view text) {
  const std::u32string codes = decode(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const char32_t c = codes[i];
    if (c == U'\u0130') {
      out += "i\u0307";  // the one letter whose lowercase is two code points
    } else if (c == U'\u03A3') {
      out += ends_word(codes, i) ? "\u03C2" : "\u03C3";
    } else {
      append_utf8(out, simple_lower(c));
    }
  }
  return out;
}

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim(std::string_view text) {
  // White space is always a valid sequence, so its byte length follows from the code point.
  const auto bytes = [](char32_t c) -> std::size_t { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; };
  const std::u32string codes = decode(text);
  std::size_t first = 0;
  std::size_t start = 0;
  for (; first < codes.size() && is_white_space(codes[first]); ++first) start += bytes(codes[first]);
  std::size_t end = text.size();
  // Stopping at first keeps all-white text from being counted from both ends: two spaces give
  // start 2 and end 2, an empty view.
  for (std::size_t last = codes.size(); last > first && is_white_space(codes[last - 1]); --last)
    end -= bytes(codes[last - 1]);
  return text.substr(start, end - start);
}

bool contains_white_space(std::string_view text) {
  const std::u32string codes = decode(text);
  return std::any_of(codes.begin(), codes.end(), is_white_space);
}

bool is_letter_or_digit(char32_t c) {
  const locale_t locale = unicode_locale();
  if (locale) return ::iswalnum_l(static_cast<wint_t>(c), locale) != 0;
  return is_letter(c) || (c >= U'0' && c <= U'9');
}

}  // namespace quesk::repository::text
