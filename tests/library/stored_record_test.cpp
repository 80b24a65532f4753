/*
 * Checks how the text of a stored body becomes a JSON value. Brand kits get defaults for absent
 * members, trimmed style texts and a has_music worked out from music_uuid; templates come back as
 * they were stored. Text that is not one JSON object is an error, and one such text fails a whole
 * list. All of this runs on plain strings, without a database.
 */
#include "library/stored_record.h"

#include <string>
#include <vector>

#include "store_fixture.h"

namespace quesk::library::testing {
namespace {

// The name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
struct KitCase {
  std::string name;
  std::string stored;
  std::string expected;  // a pattern
};

class BrandKitShape : public ::testing::TestWithParam<KitCase> {};

TEST_P(BrandKitShape, ReadsBackComplete) {
  auto kit = parse_stored_body(Collection::brand_kits, GetParam().stored);
  ASSERT_TRUE(kit.ok()) << kit.error();
  EXPECT_TRUE(matches(*kit, parse(GetParam().expected)));
}

// Defaults fill only members that are absent: a logo_scale stored as null stays null and does not
// become 0.12. Trimming covers wide Unicode spaces too, turns a text of nothing but spaces into
// null and leaves a number such as 5 alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrandKitShape,
    ::testing::Values(
        KitCase{"EmptyGetsEveryDefault", "{}",
                R"({"is_default":false,"highlight":null,"text":null,"outline":null,"uppercase":null,"scale":null,
                    "caption_style":null,"logo_url":null,"logo_uuid":null,"logo_name":null,"logo_corner":"top_right",
                    "logo_scale":0.12,"logo_opacity":1.0,"music_uuid":null,"music_name":null,"music_gain":-18.0,
                    "ducking":true,"hook_card":false,"hook_seconds":2.0,"projects_count":0,"has_music":false})"},
        KitCase{"StyleTextsAreTrimmed",
                "{\"caption_style\":\"  neon\\t\",\"highlight\":\"   \",\"text\":5,"
                "\"outline\":\"\\u3000 red\\u2003\"}",
                R"({"caption_style":"neon","highlight":null,"text":5,"outline":"red"})"},
        KitCase{"PresentMembersKeepTheirValues", R"({"logo_scale":null,"ducking":"yes","name":"Kit","id":3})",
                R"({"logo_scale":null,"ducking":"yes","name":"Kit","id":3})"},
        KitCase{"MusicIsDerivedFromItsFileId", R"({"music_uuid":""})", R"({"has_music":true})"},
        KitCase{"StoredHasMusicIsNotTrusted", R"({"has_music":true})", R"({"has_music":false})"}),
    [](const auto& info) { return info.param.name; });

// Compares the full written text, which the pattern cases do not: an unexpected extra member would
// show up here, and so would 2.0 written as 2.
TEST(StoredBody, ComesBackWrittenWithFloatsKeptAsFloats) {
  auto kit = parse_stored_body(Collection::brand_kits, "{}");
  ASSERT_TRUE(kit.ok());
  EXPECT_EQ(json::write_value(*kit),
            R"({"caption_style":null,"ducking":true,"has_music":false,"highlight":null,"hook_card":false,)"
            R"("hook_seconds":2.0,"is_default":false,"logo_corner":"top_right","logo_name":null,"logo_opacity":1.0,)"
            R"("logo_scale":0.12,"logo_url":null,"logo_uuid":null,"music_gain":-18.0,"music_name":null,)"
            R"("music_uuid":null,"outline":null,"projects_count":0,"scale":null,"text":null,"uppercase":null})");
}

// The spaces around "neon" survive and no member is added, although the same member would be
// trimmed in a brand kit.
TEST(StoredBody, OnlyBrandKitsAreCompleted) {
  auto other = parse_stored_body(Collection::templates, R"({"caption_style":" neon "})");
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(json::write_value(*other), R"({"caption_style":" neon "})");
}

// The first two texts are valid JSON of the wrong kind and get the record message; the other two
// fail in the parser, whose own message is passed on with its position.
TEST(StoredBody, RefusesWhatIsNotOneObject) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[]", "The local record is invalid."},
      {"7", "The local record is invalid."},
      {"{} x", "trailing characters at line 1 column 3"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
  };
  for (const auto& [body, error] : cases) {
    auto read = parse_stored_body(Collection::templates, body);
    ASSERT_FALSE(read.ok()) << body;
    EXPECT_EQ(read.error(), error) << body;
  }
  // Spaces and line ends after the object are accepted, unlike the trailing "x" above.
  EXPECT_TRUE(parse_stored_body(Collection::templates, "{}  \n").ok());
}

TEST(StoredBody, AListFailsAsAWhole) {
  // Two bodies are bad, and the message belongs to "[]", the first of them, not to the parse error
  // of the third.
  auto all = parse_stored_bodies(Collection::brand_kits, {"{}", "[]", "not json"});
  ASSERT_FALSE(all.ok());
  EXPECT_EQ(all.error(), "The local record is invalid.");
  auto fine = parse_stored_bodies(Collection::brand_kits, {"{}", R"({"name":"b"})"});
  ASSERT_TRUE(fine.ok());
  EXPECT_EQ(fine->size(), 2u);
}

}  // namespace
}  // namespace quesk::library::testing
