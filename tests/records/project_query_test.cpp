/*
 * Checks how a project list query and an asked time range are read from JSON, and which job states
 * each tab shows. Most inputs are first parsed into a JSON value and then handed to a reader, so
 * these errors carry no position and are compared whole. The last test reads from text instead,
 * because a repeated member can be seen there.
 */
#include "records/project_query.h"

#include <gtest/gtest.h>

#include <string>

#include "records/asked_range.h"

namespace quesk::records {
namespace {

// EXPECT is used because ASSERT needs a function that returns void. After a parse failure the
// caller goes on with a default value, so a second failure may follow the first.
json::Value parsed(std::string_view text) {
  auto value = json::parse_value(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? *value : json::Value();
}

constexpr const char* tab_names = "one of `all`, `processing`, `completed`, `failed`";

// A name may stand alone or be the single key of an object whose value is null; 0 or {} in place
// of the null is refused, and so are no keys or two. Names are matched by exact case. Rows that
// read must all mean processing in the first table and name in the second.
TEST(ProjectQueryRecord, TabAndSortComeAsANameOrAsAOneMemberObject) {
  const struct {
    const char* json;
    const char* error;  // nullptr: reads as processing / name
  } tabs[] = {
      {R"("processing")", nullptr},
      {R"({"processing":null})", nullptr},
      {R"("Processing")", "unknown variant `Processing`, expected one of `all`, `processing`, `completed`, `failed`"},
      {R"({"processing":0})", "invalid type: integer `0`, expected unit"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"processing":null,"failed":null})", "invalid value: map, expected map with a single key"},
      {R"(1)", "invalid type: integer `1`, expected string or map"},
      {R"(null)", "invalid type: null, expected string or map"},
      {R"(["processing"])", "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : tabs) {
    auto tab = read_project_status_filter(parsed(c.json));
    if (!c.error) {
      ASSERT_TRUE(tab.ok()) << c.json << ": " << tab.error();
      EXPECT_EQ(*tab, ProjectTab::processing);
      continue;
    }
    ASSERT_FALSE(tab.ok()) << c.json;
    EXPECT_EQ(tab.error(), c.error) << c.json;
  }

  const struct {
    const char* json;
    const char* error;
  } sorts[] = {
      {R"({"name":null})", nullptr},
      {R"({"name":{}})", "invalid type: map, expected unit"},
      {R"({"name":null,"clips":null})", "invalid value: map, expected map with a single key"},
      {R"("newest")", "unknown variant `newest`, expected one of `latest`, `oldest`, `name`, `clips`"},
  };
  for (const auto& c : sorts) {
    auto sort = read_project_sort(parsed(c.json));
    if (!c.error) {
      ASSERT_TRUE(sort.ok()) << sort.error();
      EXPECT_EQ(*sort, ProjectSort::name);
      continue;
    }
    ASSERT_FALSE(sort.ok()) << c.json;
    EXPECT_EQ(sort.error(), c.error) << c.json;
  }
}

// Missing members become tab all, an empty query, sort latest, page 0, per_page 0 and with_clips
// false. The array form fills the members in that same order and may stop early, so
// ["completed","x"] sets just tab and query. Expected records are aggregates, so reordering the
// struct's fields shifts their meaning too.
TEST(ProjectQueryRecord, EveryMemberHasADefaultInBothForms) {
  const struct {
    const char* json;
    ProjectQuery expected;
  } cases[] = {
      {R"({})", {}},
      {R"({"query":"cats","page":2,"extra":[1]})", {ProjectTab::all, "cats", ProjectSort::latest, 2, 0, false}},
      {R"({"tab":{"failed":null},"sort":"clips","per_page":24,"with_clips":true})",
       {ProjectTab::failed, "", ProjectSort::clips, 0, 24, true}},
      {R"([])", {}},
      {R"(["completed","x"])", {ProjectTab::completed, "x", ProjectSort::latest, 0, 0, false}},
      {R"(["all","",{"oldest":null},1,10,true])", {ProjectTab::all, "", ProjectSort::oldest, 1, 10, true}},
  };
  for (const auto& c : cases) {
    auto query = json::read_from_value<ProjectQuery>(parsed(c.json));
    ASSERT_TRUE(query.ok()) << c.json << ": " << query.error();
    EXPECT_EQ(*query, c.expected) << c.json;
  }
}

// The value reader knows an array's full length, so seven elements are reported as length 7, where
// the text reader would say "trailing characters".
TEST(ProjectQueryRecord, RefusesWhatTheListCannotUse) {
  const struct {
    const char* json;
    std::string error;
  } cases[] = {
      {R"({"tab":"Failed"})", std::string("unknown variant `Failed`, expected ") + tab_names},
      {R"({"page":-1})", "invalid value: integer `-1`, expected usize"},
      {R"({"per_page":1.5})", "invalid type: floating point `1.5`, expected usize"},
      {R"({"with_clips":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"(["all","","latest",0,0,false,1])", "invalid length 7, expected fewer elements in array"},
      {R"("all")", "invalid type: string \"all\", expected struct ProjectQuery"},
  };
  for (const auto& c : cases) {
    auto query = json::read_from_value<ProjectQuery>(parsed(c.json));
    ASSERT_FALSE(query.ok()) << c.json;
    EXPECT_EQ(query.error(), c.error) << c.json;
  }
}

// Apart from all, which shows everything, each state belongs to exactly one tab. Cancelled jobs
// are listed under failed, and queued and validating ones already count as processing.
TEST(ProjectTab, GroupsJobStatesByIndex) {
  const struct {
    JobState state;
    bool processing, completed, failed;
  } cases[] = {
      {JobState::queued, true, false, false},    {JobState::validating, true, false, false},
      {JobState::rendering, true, false, false}, {JobState::completed, false, true, false},
      {JobState::failed, false, false, true},    {JobState::cancelled, false, false, true},
  };
  for (const auto& c : cases) {
    const auto name = json::enum_name(c.state);
    EXPECT_TRUE(tab_shows(ProjectTab::all, c.state)) << name;
    EXPECT_EQ(tab_shows(ProjectTab::processing, c.state), c.processing) << name;
    EXPECT_EQ(tab_shows(ProjectTab::completed, c.state), c.completed) << name;
    EXPECT_EQ(tab_shows(ProjectTab::failed, c.state), c.failed) << name;
  }
}

// Unlike a project query, a range has no defaults and refuses unknown members, so [] and a stray
// label both fail. The order of the bounds is not checked: 9000 to 4000 reads as given, so code
// that uses a range cannot assume that the start comes first.
TEST(AskedRangeRecord, ReadsBothFormsAndAdmitsNoOtherMember) {
  const struct {
    const char* json;
    const char* error;  // nullptr: reads as 9000..4000, unchanged though reversed
  } cases[] = {
      {R"({"end_ms":4000,"start_ms":9000})", nullptr},
      {R"([9000,4000])", nullptr},
      {R"({"start_ms":9000,"end_ms":4000,"label":"intro"})", "unknown field `label`, expected `start_ms` or `end_ms`"},
      {R"({"start_ms":9000})", "missing field `end_ms`"},
      {R"({"start_ms":-1,"end_ms":4000})", "invalid value: integer `-1`, expected u64"},
      {R"({"start_ms":0.5,"end_ms":4000})", "invalid type: floating point `0.5`, expected u64"},
      {R"({"start_ms":"0","end_ms":4000})", "invalid type: string \"0\", expected u64"},
      {R"([9000])", "invalid length 1, expected struct AskedRange with 2 elements"},
      {R"([])", "invalid length 0, expected struct AskedRange with 2 elements"},
      {R"([9000,4000,1])", "invalid length 3, expected fewer elements in array"},
      {R"(9000)", "invalid type: integer `9000`, expected struct AskedRange"},
  };
  for (const auto& c : cases) {
    auto range = json::read_from_value<AskedRange>(parsed(c.json));
    if (!c.error) {
      ASSERT_TRUE(range.ok()) << c.json << ": " << range.error();
      EXPECT_EQ(*range, (AskedRange{9000, 4000}));
      continue;
    }
    ASSERT_FALSE(range.ok()) << c.json;
    EXPECT_EQ(range.error(), c.error) << c.json;
  }
}

// The repeat is refused even though both values are 1. Column 24 is the closing quote of the
// second key: 14 characters up to and including the comma, then 10 for the quoted name.
TEST(AskedRangeRecord, RepeatedBoundInTextIsRefused) {
  auto range = json::read_from_bytes<AskedRange>(R"({"start_ms":1,"start_ms":1,"end_ms":2})");
  ASSERT_FALSE(range.ok());
  EXPECT_EQ(range.error(), "duplicate field `start_ms` at line 1 column 24");
}

}  // namespace
}  // namespace quesk::records
