// The list pages: search, counts, category and media filters, order, paging.

#include <string>
#include <vector>

#include "core/clock.h"
#include "store_fixture.h"

namespace quesk::library::testing {
namespace {

constexpr std::uint64_t day_ms = 86'400'000;

class Lists : public StoreTest {
 protected:
  // The `name` of every listed document, in the order answered.
  std::vector<std::string> names(const json::Value& page, const char* member = "assets") {
    std::vector<std::string> found;
    for (const json::Value& document : page.at(member)) {
      // A document without a text name shows as "-", so it still takes its place in the compared
      // order.
      found.push_back(document.contains("name") && document["name"].is_string() ? document["name"].get<std::string>()
                                                                                : "-");
    }
    return found;
  }

  json::Value read(std::string_view path, const std::vector<QueryPair>& query = {}) {
    auto answer = repository_read(store(), path, query);
    // Not an ASSERT, because that cannot be used in a function returning a value; the failure is
    // recorded and the caller goes on with null.
    EXPECT_TRUE(answer.ok()) << answer.error();
    return answer.ok() ? *answer : json::Value();
  }
};

TEST_F(Lists, PagesHoldTwentyFourAndAnyUnreadableCursorIsTheFirst) {
  // One more than a page holds, so "kit 25" is alone on page 2.
  for (int i = 1; i <= 25; ++i) put("brand-kits", std::to_string(i), R"({"name":"kit )" + std::to_string(i) + "\"}");

  struct Case {
    std::string cursor;
    std::size_t count;
    std::string first;
    json::Value next;
  };
  // Text that is no whole number, zero, a negative and a number too large for 64 bits all mean
  // page 1, while "+2" still reads as 2. The last case is the largest unsigned 64-bit value: it is
  // a valid page far past the end, and the row offset worked out from it must not wrap round onto
  // real rows.
  const std::vector<Case> cases = {
      {"", 24, "kit 1", "2"},
      {"1", 24, "kit 1", "2"},
      {"0", 24, "kit 1", "2"},
      {"-1", 24, "kit 1", "2"},
      {"abc", 24, "kit 1", "2"},
      {"2x", 24, "kit 1", "2"},
      {"99999999999999999999", 24, "kit 1", "2"},
      {"2", 1, "kit 25", nullptr},
      {"+2", 1, "kit 25", nullptr},
      {"3", 0, "", nullptr},
      {"18446744073709551615", 0, "", nullptr},
  };
  for (const Case& c : cases) {
    std::vector<QueryPair> query;
    // An empty cursor in the table stands for a request that sends none.
    if (!c.cursor.empty()) query.push_back({"cursor", c.cursor});
    const json::Value page = read("brand-kits", query);
    const auto listed = names(page);
    ASSERT_EQ(listed.size(), c.count) << c.cursor;
    if (c.count) {
      EXPECT_EQ(listed.front(), c.first) << c.cursor;
    }
    EXPECT_EQ(page["next_cursor"], c.next) << c.cursor;
    EXPECT_EQ(page["counts"], parse(R"({"all":25,"custom":25})")) << c.cursor;
  }

  // "kit 25" belongs to page 2, yet a request for page 1 fails: one unreadable row spoils the
  // whole list, whichever page is asked for.
  put("brand-kits", "25", "[]");
  EXPECT_EQ(repository_read(store(), "brand-kits", {}).error(), "The local record is invalid.");
}

TEST_F(Lists, ExactlyOneFullPageHasNoNextCursor) {
  for (int i = 1; i <= 24; ++i) put("brand-kits", std::to_string(i), R"({"name":"k"})");
  EXPECT_TRUE(read("brand-kits")["next_cursor"].is_null());
}

TEST_F(Lists, SearchLowercasesWholeUnicodeNames) {
  put("brand-kits", "1", R"({"name":"My clip.mp4"})");
  put("brand-kits", "2", R"({"name":"ÉCOLE d'été"})");
  put("brand-kits", "3", R"({"name":"ΟΔΟΣ"})");
  put("brand-kits", "4", R"({"name":5})");
  // A capital sigma at the end of a word lowercases to the final form, so "ΟΔΟΣ" must be lowered
  // as a whole to match the typed "οδος"; letter by letter it would end in the other sigma. A name
  // that is a number is not found by its digits, and an empty search finds every kit, the nameless
  // one included.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"CLIP", {"My clip.mp4"}},
      {"école", {"ÉCOLE d'été"}},
      {"ΟΔΟΣ", {"ΟΔΟΣ"}},
      {"οδος", {"ΟΔΟΣ"}},
      {"5", {}},
      {"", {"My clip.mp4", "ÉCOLE d'été", "ΟΔΟΣ", "-"}},
  };
  for (const auto& [q, expected] : cases) {
    EXPECT_EQ(names(read("brand-kits", {{"q", q}})), expected) << q;
    EXPECT_EQ(names(read("brand-kits/choices", {{"q", q}}), "kits"), expected) << q;
  }
}

TEST_F(Lists, CountsComeFromTheSearchAndTheCategoryFilterComesAfter) {
  put("templates", "u1", R"({"name":"Mine","category":"all"})");
  put("templates", "u2", R"({"name":"Plain","category":""})");
  put("templates", "u3", R"({"name":"Odd","category":7})");
  const json::Value all = read("templates", {{"category", "all"}});
  // Eleven documents give 12 under `all`, because the category of u1 is itself called "all" and
  // adds to the same count. u2 is counted under the empty name, and u3, whose category is no text,
  // under `custom`.
  EXPECT_EQ(all["counts"], parse(R"({"all":12,"business":1,"custom":1,"education":1,"gaming":1,"marketing":2,
                                     "podcast":1,"social":2,"":1})"));
  // As a filter, "all" means no filter, so the list has all eleven and not just u1.
  EXPECT_EQ(names(all).size(), 11u);
  const json::Value gaming = read("templates", {{"category", "gaming"}});
  EXPECT_EQ(names(gaming), std::vector<std::string>{"Gaming Moments"});
  EXPECT_EQ(gaming["counts"]["all"], 12);
  // The filter looks at the stored category, so u3 is counted as custom above but not listed here.
  EXPECT_EQ(names(read("templates", {{"category", "custom"}})), std::vector<std::string>{});
}

TEST_F(Lists, MediaFiltersOrderAndCounts) {
  const std::uint64_t now = core::now_ms();
  const auto media = [&](const std::string& slug, const std::string& members) {
    put("media", slug, "{" + members + "}");
  };
  // The entries at 29 and 31 days lie on either side of the limit for `recent`; a missing time and
  // a negative one do not count as recent either.
  media("b", R"("name":"b","kind":"video","added_at_ms":)" + std::to_string(now - 29 * day_ms));
  media("A", R"("name":"A","kind":"image","favorited":true,"folder_id":"f1","added_at_ms":)" +
                 std::to_string(now - 31 * day_ms));
  media("a", R"("name":"a","kind":"video","favorited":"yes","folder_id":"f2")");
  media("c", R"("name":"c","kind":"video","favorited":true,"added_at_ms":-5,"folder_id":1)");
  put("media-folders", "f1", R"({"id":"f1","name":"One"})");

  struct Case {
    std::vector<QueryPair> query;
    std::vector<std::string> names;
    std::string counts;
  };
  const std::string all = R"({"all":4,"custom":4,"favorites":2,"recent":1})";
  // "latest" is the reverse of the order of insertion, not of added_at_ms: b has the newest time
  // and still comes last. Only a true `favorited` counts, so the "yes" of a does not, and folder
  // "1" does not match the number 1 stored in c.
  const std::vector<Case> cases = {
      {{}, {"c", "a", "A", "b"}, all},
      {{{"sort", "latest"}}, {"c", "a", "A", "b"}, all},
      {{{"sort", "oldest"}}, {"b", "A", "a", "c"}, all},
      {{{"sort", "name"}}, {"A", "a", "b", "c"}, all},
      {{{"filter", "recent"}}, {"b"}, all},
      {{{"filter", "favorites"}, {"sort", "name"}}, {"A", "c"}, all},
      {{{"filter", "everything"}}, {"c", "a", "A", "b"}, all},
      {{{"folder", "f1"}}, {"A"}, all},
      {{{"folder", "1"}}, {}, all},
      {{{"purpose", "run"}}, {"c", "a", "b"}, R"({"all":3,"custom":4,"favorites":1,"recent":1})"},
      {{{"purpose", "run"}, {"q", "A"}}, {"a"}, R"({"all":1,"custom":2,"favorites":0,"recent":0})"},
  };
  for (const Case& c : cases) {
    const json::Value page = read("media", c.query);
    EXPECT_EQ(names(page), c.names) << json::write_value(page["counts"]);
    // `custom` is counted before the purpose is applied and the others after it. With purpose
    // "run" and the search "A", both A and a match, giving custom 2, but the image A then drops
    // out, leaving all 1.
    EXPECT_EQ(page["counts"], parse(c.counts));
    // The folders come with every page, whatever the filter, search or purpose.
    EXPECT_EQ(names(page, "folders"), std::vector<std::string>{"One"});
  }
}

}  // namespace
}  // namespace quesk::library::testing
