/*
 * Tests three helpers: the canonical path of a file, the "key" members read from JSON values, and
 * the new name of a fetched sound in its project. The path and sound tests each work in a fresh
 * folder under the system's temporary one and remove it at the end. The sound test saves a
 * project, renames through the helper and loads the project again, so both the returned record and
 * the stored one are checked.
 */
#include "app/command_helpers.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include <gtest/gtest.h>

#include "repository/project_store.h"

namespace quesk::app {
namespace {

namespace fs = std::filesystem;

json::Value parse(std::string_view text) { return json::parse_value(text).value(); }

TEST(FileNames, OnlyAnExistingRegularFileHasACanonicalPath) {
  auto pattern = (fs::temp_directory_path() / "quesk-helpers-XXXXXX").string();
  // mkdtemp overwrites the six X in place, so the string must be writable and holds the real
  // folder name afterwards.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  // Canonical from the start, because the temporary folder may itself be reached through a link
  // and the expected paths below would then not match.
  const fs::path root = fs::canonical(pattern);
  fs::create_directories(root / "folder");
  std::ofstream(root / "folder" / "sound.mp3") << "sound";
  fs::create_symlink(root / "folder" / "sound.mp3", root / "link.mp3");
  fs::create_symlink(root / "gone.mp3", root / "dangling.mp3");

  const std::pair<fs::path, std::optional<fs::path>> cases[] = {
      {root / "folder" / ".." / "folder" / "sound.mp3", root / "folder" / "sound.mp3"},
      {root / "link.mp3", root / "folder" / "sound.mp3"},
      {root / "folder", std::nullopt},
      {root / "dangling.mp3", std::nullopt},
      {root / "missing.mp3", std::nullopt},
  };
  for (const auto& [path, canonical] : cases) EXPECT_EQ(canonicalize_path(path), canonical) << path;
  fs::remove_all(root);
}

TEST(DocumentValues, KeysAreReadLeniently) {
  const std::vector<json::Value> entries = {parse(R"({"key":"a1"})"), parse(R"({"key":7})"), parse(R"("key")"),
                                            parse(R"({})"), parse(R"({"key":"b2","rank":1})")};
  // One result per entry, in the same order. A number, a bare string and a missing key each give
  // an empty string instead of being skipped, so positions still match the input.
  EXPECT_EQ(collect_key_members(entries), (std::vector<std::string>{"a1", "", "", "", "b2"}));
}

TEST(FetchedSound, IsNamedInItsProject) {
  auto pattern = (fs::temp_directory_path() / "quesk-helpers-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path library = pattern;

  records::Project project;
  project.id = core::Uuid::generate_v4();
  project.name = "Talk";
  project.options.preset = "podcast";
  project.options.caption_style = "spotlight";
  project.options.pace = "natural";
  project.job.engine_job_id = core::Uuid::generate_v4();
  records::ProjectMedia sound, other;
  sound.id = core::Uuid::generate_v4();
  sound.kind = other.kind = "audio";
  sound.name = "track.mp3";
  other.id = core::Uuid::generate_v4();
  other.name = "other.mp3";
  // The sound to rename comes second, after another of the same kind, so a match by kind or by
  // first place would rename the wrong one.
  project.media = {other, sound};
  ASSERT_TRUE(repository::save_project_record(library, project).ok());

  const std::string name = "Morning light \u2014 Ann Example";
  auto named = update_project_for_sound(library, project.id, sound, name);
  ASSERT_TRUE(named.ok()) << named.error();
  EXPECT_EQ(named->name, name);
  const auto saved = repository::load_project(library, project.id);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->media[0].name, "other.mp3");
  EXPECT_EQ(saved->media[1].name, name);

  // A sound the project does not hold changes nothing; a missing project is an error.
  records::ProjectMedia stranger = sound;
  stranger.id = core::Uuid::generate_v4();
  ASSERT_TRUE(update_project_for_sound(library, project.id, stranger, "Other").ok());
  EXPECT_EQ(repository::load_project(library, project.id)->media, saved->media);
  const auto missing = core::Uuid::generate_v4();
  const auto refused = update_project_for_sound(library, missing, sound, "Other");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "no project with the id " + missing.to_string());
  fs::remove_all(library);
}

}  // namespace
}  // namespace quesk::app
