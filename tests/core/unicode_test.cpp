/*
 * Tables of UTF-8 text check case mapping, white space, decoding, encoding and counting, with
 * results compared exactly. Ill-formed bytes are part of the input: case mapping and trimming
 * leave them as they are, while valid_text and code_points put U+FFFD in their place. Two tests
 * change ICU's default locale, which is shared by the whole process, to show that the case mapping
 * does not depend on it, and they put the old one back before they compare.
 */
#include "core/unicode.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace quesk::core {
namespace {

TEST(Lowercase, FullMappingIndependentOfLanguage) {
  // A mapping may change the length of the text, so a result cannot be written over its input.
  // Capital sigma becomes `ς` when a letter stands before it and none follows in the word, and `σ`
  // otherwise; a full stop or a combining mark after it does not hide the end of the word.
  const struct {
    std::string text;
    std::string lower;
  } cases[] = {
      {"", ""},
      {"My Clip.MP4", "my clip.mp4"},
      {"ÉCOLE d'ÉTÉ ÞÆ Œ Ÿ", "école d'été þæ œ ÿ"},
      {"ПРИВЕТ ЁЛКА Ґ ԱՐԱՄ", "привет ёлка ґ արամ"},
      {"İSTANBUL", "i\u0307stanbul"},  // one capital, two code points
      {"STRASSE ẞ", "strasse ß"},
      {"ǄEMAL ǅ", "ǆemal ǆ"},
      {"ＦＵＬＬ", "ｆｕｌｌ"},
      {"\U00010400\U0001E900", "\U00010428\U0001E922"},
      {"ΟΔΟΣ", "οδος"},
      {"ΟΔΟΣ.", "οδος."},
      {"ΣΟΦΟΣ'Σ", "σοφοσ'ς"},        // the apostrophe stands inside the word
      {"ΑΣ\u0301 Β", "ας\u0301 β"},  // a combining mark after the final sigma
      {"Σ", "σ"},                    // no letter before: not the end of a word
      {"Σ1", "σ1"},
      {"Q\xFFR\xE2\x82", "q\xFFr\xE2\x82"},  // bytes that are not UTF-8 stay
  };
  for (const auto& c : cases) EXPECT_EQ(lowercase(c.text), c.lower) << c.text;
}

TEST(Lowercase, IgnoresTheDefaultLocale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale before = icu::Locale::getDefault();
  // Under Turkish rules `I` would become the dotless `ı` and `İ` a plain `i`. The expected text
  // has a dotted `i` for the first and `i` with U+0307 for the second, as in the table above.
  icu::Locale::setDefault(icu::Locale("tr"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  const std::string lower = lowercase("DIŞ İÇ");
  icu::Locale::setDefault(before, status);
  EXPECT_EQ(lower, "diş i\u0307ç");
}

TEST(Uppercase, FullMappingIndependentOfLanguage) {
  // Capitals can take more letters than the input: `ß` gives SS, the ligature `ﬁ` gives FI and `ŉ`
  // gives two characters. Both small sigmas end up as the same capital, so lowering the result
  // need not bring the first text back.
  const struct {
    std::string text;
    std::string upper;
  } cases[] = {
      {"", ""},
      {"café naïve straße señor", "CAFÉ NAÏVE STRASSE SEÑOR"},  // one letter may become two
      {"ﬁn ŉ", "FIN ʼN"},
      {"привет ǆ", "ПРИВЕТ Ǆ"},
      {"οδος ς", "ΟΔΟΣ Σ"},
      {"istanbul", "ISTANBUL"},  // no dotted capital İ outside Turkish
      {"日本語 🎉", "日本語 🎉"},
      {"q\xFFr", "Q\xFFR"},
  };
  for (const auto& c : cases) EXPECT_EQ(uppercase(c.text), c.upper) << c.text;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale before = icu::Locale::getDefault();
  icu::Locale::setDefault(icu::Locale("tr"), status);
  ASSERT_TRUE(U_SUCCESS(status));
  // Turkish rules would put a dotted `İ` at the front.
  const std::string upper = uppercase("istanbul");
  icu::Locale::setDefault(before, status);
  EXPECT_EQ(upper, "ISTANBUL") << "the default locale is not asked";
}

TEST(TrimWhiteSpace, RemovesWhiteSpaceAtBothEndsOnly) {
  // Spaces between words stay as they are. The long row holds white space from far outside ASCII,
  // and the cut-off bytes E2 80 are also how U+2000 and U+2028 begin, so a check of the leading
  // bytes alone would trim them wrongly.
  const struct {
    std::string text;
    std::string trimmed;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"name", "name"},
      {"  two  words  ", "two  words"},
      {"\t\n\v\f\r\u0085\u00A0\u1680name\u2000\u2009\u200A\u2028\u2029\u202F\u205F\u3000", "name"},
      {"\u200Bname\u200B", "\u200Bname\u200B"},  // zero width space is not white space
      {"\u00A0caf\u00E9\u00A0", "caf\u00E9"},
      {" \xFF ", "\xFF"},  // an ill-formed byte is kept and ends the trimming
      {" \xE2\x80 ", "\xE2\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

TEST(ContainsWhiteSpace, AnyWhiteSpaceCharacter) {
  // The same notion of white space as in trimming: no-break and ideographic spaces count, while a
  // zero width space and bytes that are not UTF-8 do not.
  const struct {
    std::string text;
    bool contains;
  } cases[] = {
      {"", false},        {"word", false}, {"two words", true}, {"a\u00A0b", true},
      {"a\u3000b", true}, {"end\n", true}, {"a\u200Bb", false}, {"\xFF\xFE", false},
  };
  for (const auto& c : cases) EXPECT_EQ(contains_white_space(c.text), c.contains) << c.text;
}

TEST(ValidText, ReplacesEachIllFormedSequence) {
  // Bytes that could still have begun a valid sequence are replaced together, and a byte that
  // could not is replaced alone. So E2 82 gives one U+FFFD, while C0 AF gives two and the
  // surrogate ED A0 80 gives three.
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"", ""},
      {"caf\xC3\xA9 \xE6\x9D\xB1 \xF0\x90\x90\x80", "café 東 \U00010400"},
      {"x\xFFy", "x\uFFFDy"},
      {"\xE2\x82x", "\uFFFDx"},                          // a sequence cut short is one replacement
      {"\xC0\xAF", "\uFFFD\uFFFD"},                      // an overlong form
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      {"\x80", "\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(valid_text(c.bytes), c.text) << c.bytes;
}

TEST(CodePoints, DecodesAndReplacesIllFormedSequences) {
  // Ill-formed input is replaced as in valid_text, so E2 82, `x`, FF comes out as three code
  // points.
  const struct {
    std::string bytes;
    std::u32string codes;
  } cases[] = {
      {"", U""},
      {"a\u00E9\u6771\U00010400", U"a\u00E9\u6771\U00010400"},
      {"\xE2\x82x\xFF", U"\uFFFDx\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(code_points(c.bytes), c.codes) << c.bytes;
}

TEST(AppendUtf8, EncodesScalarValuesAndReplacesTheRest) {
  // The values sit on both sides of the points where the length grows: 7F takes one byte and 80
  // two, 7FF two and 800 three, FFFF three and 10000 four. Surrogates and values past 10FFFF
  // cannot be encoded and become U+FFFD.
  const struct {
    char32_t code_point;
    std::string bytes;
  } cases[] = {
      {U'a', "a"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {U'\u00E9', "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {U'\u6771', "\xE6\x9D\xB1"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\uFFFD"},
      {0x110000, "\uFFFD"},
  };
  for (const auto& c : cases) {
    // Starting with a character already in the string shows that the bytes are added and the
    // earlier content is kept.
    std::string out = "x";
    append_utf8(out, c.code_point);
    // The cast prints the code point as a number; C++20 has no stream output for char32_t.
    EXPECT_EQ(out, "x" + c.bytes) << static_cast<std::uint32_t>(c.code_point);
  }
}

TEST(CountCharacters, CountsCodePointsNotBytes) {
  // The third row takes 2, 3 and 4 bytes, 9 in all, and counts as 3. A letter with a separate
  // combining mark counts as 2, though a reader sees one character.
  const struct {
    std::string text;
    std::size_t count;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"\u00E9\u6771\U00010400", 3},
      {"i\u0307", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(count_characters(c.text), c.count) << c.text;
}

TEST(IsLetterOrDigit, LettersAndDigitsOfAnyScript) {
  // The function sees one code point without its neighbours. That is why a combining accent is
  // refused even though it may stand within a word, and why the fraction `½` does not pass as a
  // digit.
  const struct {
    char32_t code_point;
    bool kept;
  } cases[] = {
      {U'a', true},       {U'Z', true},       {U'7', true},       {U'\u00E9', true},
      {U'\u0416', true},  {U'\u6771', true},  {U'\u0663', true},  // an Arabic-Indic digit
      {U'\u093F', true},                                          // a Devanagari vowel sign, part of its word
      {U' ', false},      {U'-', false},      {U'_', false},      {U'!', false},
      {U'/', false},      {U'\u0301', false},  // a combining accent belongs to no letter by itself
      {U'\u00BD', false}, {U'\u3000', false}, {U'\uFFFD', false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_letter_or_digit(c.code_point), c.kept) << static_cast<std::uint32_t>(c.code_point);
}

}  // namespace
}  // namespace quesk::core
