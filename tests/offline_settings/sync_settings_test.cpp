/*
 * Checks with tables how trim_host cleans both credential texts, and how the sync settings are
 * written as compact JSON.
 */
#include <gtest/gtest.h>

#include <string>

#include "offline_settings/offline_settings.h"

namespace quesk::offline_settings {
namespace {

TEST(TrimHost, TakesWhiteSpaceOffBothEndsAndEverySlashOffTheHost) {
  const struct {
    Credentials given;
    Credentials trimmed;
  } cases[] = {
      {{" \u00a0https://example.com///\n", "\t tok en \u2003"}, {"https://example.com", "tok en"}},
      {{"///", "t"}, {"", "t"}},
      {{"https://example.com/ /", ""}, {"https://example.com/ ", ""}},
      {{"https://example.com/path", "  "}, {"https://example.com/path", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_host(c.given), c.trimmed) << c.given.host;
}

TEST(SyncSettings, AnswersTheSessionHostAndTheLastPassInDeclaredOrder) {
  // paired tells whether a host was given, not whether it has text: no host and an empty host are
  // both written as "", but only the latter is paired.
  const struct {
    SyncSettings settings;
    std::string answer;
  } cases[] = {
      {sync_settings(std::nullopt, std::nullopt, std::nullopt),
       R"({"host":"","paired":false,"last_synced_at_ms":null,"last_error":null})"},
      {sync_settings("", std::nullopt, std::nullopt),
       R"({"host":"","paired":true,"last_synced_at_ms":null,"last_error":null})"},
      {sync_settings("https://example.com", 1700000000000, "The site did not answer."),
       R"({"host":"https://example.com","paired":true,"last_synced_at_ms":1700000000000,)"
       R"("last_error":"The site did not answer."})"},
  };
  for (const auto& c : cases) {
    std::string answer;
    ASSERT_TRUE(json::write_compact(c.settings, answer).ok());
    // Comparing the text, not parsed values, makes the member order part of the check.
    EXPECT_EQ(answer, c.answer);
  }
}

}  // namespace
}  // namespace quesk::offline_settings
