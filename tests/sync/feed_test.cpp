/*
 * Checks how a page of the site's change feed is read and how a cursor is written back as a query.
 * The tables pair raw JSON with either the value it must give or a part of the error text. Clip
 * cases are wrapped by page() into a whole feed, so they pass through read_change_feed like the
 * full bodies do.
 */
#include <gtest/gtest.h>

#include "sync/feed.h"

namespace quesk::sync {
namespace {

// Kept in the lower-case hyphenated form, because a test compares it with what to_string gives
// back.
constexpr const char* id = "67e55044-10b1-426f-9247-bb680e5fe0c8";

// A feed page holding one remote project with these clips, the given cursor and `now`.
std::string page(const std::string& clips, const std::string& cursor = "{}") {
  // Clips and cursor are pasted in as raw JSON, so a case can hold values of the wrong type.
  // `more` is left out on purpose of no case: it then reads as false.
  return R"({"projects":[{"uuid":")" + std::string(id) + R"(","clips":)" + clips + R"(}],"deleted":[],"cursor":)" +
         cursor + R"(,"now":"n"})";
}

// All other fields keep their defaults, so comparing with this also shows that nothing else was
// filled in.
RemoteClip ranked(std::uint64_t rank) {
  RemoteClip clip;
  clip.rank = rank;
  return clip;
}

TEST(FeedRecords, RemoteClipsReadByTheirRules) {
  using records::ClipVerdict;
  // A null verdict equals an absent one, while null hashtags are refused. Unknown fields are
  // skipped whatever they hold, but a repeated known one is an error. A clip may also be an array
  // in field order: three elements are enough, two are not. Times stay plain text here, so even
  // "word" reads.
  const struct {
    std::string clips;
    std::optional<RemoteClip> read;  // none: the page does not read
    const char* message = "";        // part of the reader's message
  } cases[] = {
      {R"([{"rank":3}])", ranked(3)},
      {R"([{"rank":3,"verdict":null}])", ranked(3)},
      {R"([{"rank":3,"verdict":"rejected","verdict_at":"t","title":"T","description":null,"hashtags":["a"],)"
       R"("edited_at":"e"}])",
       RemoteClip{3, ClipVerdict::rejected, "t", "T", std::nullopt, {"a"}, "e"}},
      {R"([{"rank":3,"verdict":{"approved":null}}])", RemoteClip{3, ClipVerdict::approved, {}, {}, {}, {}, {}}},
      {R"([{"rank":3,"verdict":"Approved"}])", std::nullopt,
       "unknown variant `Approved`, expected `approved` or `rejected`"},
      {R"([{"rank":-1}])", std::nullopt, "invalid value"},
      {R"([{"rank":1.5}])", std::nullopt, "invalid type"},
      {R"([{"rank":18446744073709551615}])", ranked(UINT64_MAX)},
      {R"([{"rank":3,"hashtags":null}])", std::nullopt, "invalid type"},
      {R"([{"rank":3,"hashtags":["a",1]}])", std::nullopt, "invalid type"},
      {R"([{"rank":3,"hashtags":[]}])", ranked(3)},
      {R"([{"rank":3,"title":null,"title":null}])", std::nullopt, "duplicate field `title`"},
      {R"([{"rank":3,"score":{"x":[1]}}])", ranked(3)},
      {R"([{"rank":3,"verdict_at":"","edited_at":"word"}])", RemoteClip{3, std::nullopt, "", {}, {}, {}, "word"}},
      {R"([{"verdict":null}])", std::nullopt, "missing field `rank`"},
      {R"([[3,null,null]])", ranked(3)},
      {R"([[3,null]])", std::nullopt, "struct RemoteClip with 7 elements"},
      {R"([5])", std::nullopt, "struct RemoteClip"},
  };
  for (const auto& c : cases) {
    auto feed = read_change_feed(page(c.clips));
    // Fatal on a mismatch, because the branch below dereferences c.read whenever the feed reads.
    ASSERT_EQ(feed.ok(), c.read.has_value()) << c.clips << (feed ? "" : ": " + feed.error());
    if (feed) {
      ASSERT_EQ(feed->projects.at(0).clips.size(), 1u);
      EXPECT_EQ(feed->projects[0].clips[0], *c.read) << c.clips;
    } else {
      EXPECT_NE(feed.error().find(c.message), std::string::npos) << c.clips << ": " << feed.error();
    }
  }
}

TEST(FeedRecords, ProjectsCursorsAndPages) {
  // A UUID reads with hyphens, without them, in braces or as a urn, but `clips` may be absent and
  // not null. `after` is a signed 64-bit integer: 9223372036854775808 is one too large, and 2.0 is
  // refused though it is whole.
  const struct {
    std::string body;
    const char* message;  // nullptr: reads
  } cases[] = {
      {R"({"projects":[{"uuid":"67e55044-10b1-426f-9247-bb680e5fe0c8"}],"deleted":[],"now":"n"})", nullptr},
      {R"({"projects":[["{67E55044-10B1-426F-9247-BB680E5FE0C8}"]],"deleted":[],"now":"n"})", nullptr},
      {R"({"projects":[{"uuid":"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8"}],"deleted":[],"now":"n"})", nullptr},
      {R"({"projects":[{"uuid":"67e5504410b1426f9247bb680e5fe0c8"}],"deleted":[],"now":"n"})", nullptr},
      {R"({"projects":[{"uuid":"67e55044-10b1-426f-9247-bb680e5fe0c8","clips":null}],"deleted":[],"now":"n"})",
       "invalid type"},
      {R"({"projects":[{"clips":[]}],"deleted":[],"now":"n"})", "missing field `uuid`"},
      {R"({"projects":[{"uuid":"nope"}],"deleted":[],"now":"n"})", "UUID parsing failed"},
      {R"({"projects":[],"deleted":[],"cursor":[null,null,null],"now":"n"})", "struct FeedCursor with 4 elements"},
      {R"({"projects":[],"deleted":[],"cursor":{"after":9223372036854775808},"now":"n"})", "invalid value"},
      {R"({"projects":[],"deleted":[],"cursor":{"after":2.0},"now":"n"})", "invalid type"},
      {R"({"projects":[],"deleted":[]})", "missing field `now`"},
      {"{}", "missing field `projects`"},
      {"", ""},
      {"  ", ""},
      {R"([[],[],{},true,"n"])", nullptr},
  };
  for (const auto& c : cases) {
    auto feed = read_change_feed(c.body);
    EXPECT_EQ(feed.ok(), c.message == nullptr) << c.body << (feed ? "" : ": " + feed.error());
    if (!feed && c.message) {
      // An empty message is found in every text, so the two blank bodies only have to fail.
      EXPECT_NE(feed.error().find(c.message), std::string::npos) << feed.error();
    }
  }
  // The keys come in another order than the struct's fields, so they must be matched by name; a
  // negative `after` is allowed.
  auto with_cursor = read_change_feed(page("[]", R"({"after":-5,"since":"s"})"));
  ASSERT_TRUE(with_cursor.ok());
  EXPECT_EQ(with_cursor->cursor, (FeedCursor{"s", -5, std::nullopt, std::nullopt}));
  EXPECT_FALSE(with_cursor->more);
  EXPECT_EQ(with_cursor->projects.at(0).uuid.to_string(), id);
}

TEST(FeedRecords, TheCursorGoesOutFormEncoded) {
  // Unset fields are left out, and the rest keep the order of the struct. A space becomes a plus,
  // the characters * - . _ stay as they are, and é goes out as its two UTF-8 bytes, %C3%A9.
  const struct {
    FeedCursor cursor;
    const char* query;
  } cases[] = {
      {{}, ""},
      {{std::nullopt, 42, std::nullopt, std::nullopt}, "after=42"},
      {{"2024-05-01 10:00+02:00", -7, "a*b-c.d_e~é", 3},
       "since=2024-05-01+10%3A00%2B02%3A00&after=-7&deleted_since=a*b-c.d_e%7E%C3%A9&deleted_after=3"},
  };
  for (const auto& c : cases) EXPECT_EQ(cursor_query(c.cursor), c.query);
}

}  // namespace
}  // namespace quesk::sync
