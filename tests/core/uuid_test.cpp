/*
 * Checks that UUIDs are read, written and generated correctly. Different spellings of one UUID
 * must all parse to the same bytes and the same text, while refused text must give an exact
 * message. Generated values are tested for their fixed bits, for distinctness and for surviving a
 * trip through text and back.
 */
#include "core/uuid.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace quesk::core {
namespace {

struct GoodForm {
  std::string text;
};

class UuidParseGood : public ::testing::TestWithParam<GoodForm> {};

TEST_P(UuidParseGood, GivesTheLowercaseHyphenatedForm) {
  const auto parsed = Uuid::parse(GetParam().text);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  EXPECT_EQ(parsed->to_string(), "67e55044-10b1-426f-9247-bb680e5fe0c8");
  // The first and last bytes match the first and last pairs of digits, so the bytes are held in
  // the order in which they are written.
  EXPECT_EQ(parsed->bytes().front(), 0x67);
  EXPECT_EQ(parsed->bytes().back(), 0xC8);
}

// Hyphens may be missing altogether, and the digits may be in either letter case. Braces or the
// lowercase prefix `urn:uuid:` may surround the hyphenated form.
INSTANTIATE_TEST_SUITE_P(Forms, UuidParseGood,
                         ::testing::Values(GoodForm{"67e55044-10b1-426f-9247-bb680e5fe0c8"},
                                           GoodForm{"67E55044-10B1-426F-9247-BB680E5FE0C8"},
                                           GoodForm{"67e55044-10B1-426f-9247-Bb680e5fE0c8"},
                                           GoodForm{"67e5504410b1426f9247bb680e5fe0c8"},
                                           GoodForm{"67E5504410B1426F9247BB680E5FE0C8"},
                                           GoodForm{"{67e55044-10b1-426f-9247-bb680e5fe0c8}"},
                                           GoodForm{"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"},
                                           GoodForm{"urn:uuid:67E55044-10B1-426F-9247-BB680E5FE0C8"}));

struct BadForm {
  std::string text;
  std::string reason;
};

class UuidParseBad : public ::testing::TestWithParam<BadForm> {};

TEST_P(UuidParseBad, NamesTheReason) {
  const auto parsed = Uuid::parse(GetParam().text);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error(), GetParam().reason);
}

// The common start of the messages about a character; a row adds the character and its position.
const std::string expected_characters =
    "invalid character: expected an optional prefix of `urn:uuid:` followed by [0-9a-fA-F-], found ";

// Characters are judged first, then the number of groups, then their lengths from the left, and
// the first fault found is the one reported. Text without hyphens is judged by its digit count,
// but in braces it counts as a single group. Positions start at 1 and include the prefix: 9
// characters of prefix and 36 of UUID put the `z` at 45. A character of several bytes is quoted
// whole, and its literal is split in two because the escape would otherwise swallow the `0c8` that
// follows.
INSTANTIATE_TEST_SUITE_P(
    Failures, UuidParseBad,
    ::testing::Values(
        BadForm{"", "invalid length: expected 32 hex digits without hyphens, found 0"},
        BadForm{"67e5504410b1426f9247bb680e5fe0c", "invalid length: expected 32 hex digits without hyphens, found 31"},
        BadForm{"67e5504410b1426f9247bb680e5fe0c8a",
                "invalid length: expected 32 hex digits without hyphens, found 33"},
        BadForm{"67g55044-10b1-426f-9247-bb680e5fe0c8", expected_characters + "`g` at 3"},
        BadForm{"67e55044 10b1-426f-9247-bb680e5fe0c8", expected_characters + "` ` at 9"},
        BadForm{"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0cz", expected_characters + "`z` at 45"},
        BadForm{"URN:UUID:67e55044-10b1-426f-9247-bb680e5fe0c8", expected_characters + "`U` at 1"},
        BadForm{"{67e55044-10b1-426f-9247-bb680e5fe0c8", expected_characters + "`{` at 1"},
        BadForm{"67e55044-10b1-426f-9247-bb680e5f\xC3\xA9"
                "0c8",
                expected_characters + "`\xC3\xA9` at 33"},
        BadForm{"67e55044\xFF", expected_characters + "`\\xff` at 9"},
        BadForm{"67e55044-10b1-426f-9247", "invalid group count: expected 5, found 4"},
        BadForm{"67e55044-10b1-426f-9247-bb68-0e5fe0c8", "invalid group count: expected 5, found 6"},
        BadForm{"{67e5504410b1426f9247bb680e5fe0c8}", "invalid group count: expected 5, found 1"},
        BadForm{"67e5504-410b1-426f-9247-bb680e5fe0c8", "invalid group length in group 1: expected 8, found 7"},
        BadForm{"67e55044-10b-1426f-9247-bb680e5fe0c8", "invalid group length in group 2: expected 4, found 3"},
        BadForm{"67e55044-10b1-426f-9247-bb680e5fe0c", "invalid group length in group 5: expected 12, found 11"},
        BadForm{"urn:uuid:67e55044-10b1-426f-92477-bb680e5fe0c",
                "invalid group length in group 4: expected 4, found 5"}));

TEST(Uuid, NilIsAllZero) {
  EXPECT_TRUE(Uuid().is_nil());
  EXPECT_EQ(Uuid().to_string(), "00000000-0000-0000-0000-000000000000");
  // With just the lowest bit of the last byte set, this fails if is_nil leaves out the end of the
  // value.
  const auto parsed = Uuid::parse("00000000-0000-0000-0000-000000000001");
  ASSERT_TRUE(parsed.ok());
  EXPECT_FALSE(parsed->is_nil());
}

TEST(Uuid, GeneratedAreVersion4VariantOneAndDistinct) {
  std::unordered_set<Uuid> seen;
  for (int i = 0; i < 64; ++i) {
    const auto uuid = Uuid::generate_v4();
    // The upper half of byte 6 is the version and the top two bits of byte 8 are the variant. In
    // `67e55044-10b1-426f-9247-bb680e5fe0c8` these bytes are 42 and 92, which give 4 and binary
    // 10.
    EXPECT_EQ(uuid.bytes()[6] >> 4, 4);
    EXPECT_EQ(uuid.bytes()[8] >> 6, 0b10);
    EXPECT_EQ(Uuid::parse(uuid.to_string()).value(), uuid);
    // insert reports false for a value that is already in the set. A version 4 UUID has 122 random
    // bits, so a repeat among 64 points to the generator and not to chance.
    EXPECT_TRUE(seen.insert(uuid).second) << uuid.to_string();
  }
}

}  // namespace
}  // namespace quesk::core
