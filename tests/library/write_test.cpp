// The write routes' limits, brand kit files and what a failed write leaves.

#include <string>
#include <vector>

#include "core/uuid.h"
#include "store_fixture.h"

namespace quesk::library::testing {
namespace {

// The tests write through the store's routes and then look at three places where a write can leave
// something: the record's row, the files table and the assets folder. On failure these differ: the
// rows are undone, while a file that was already copied stays on disk.
class Writes : public StoreTest {
 protected:
  Result<json::Value> write(std::string_view path, const json::Value& body, std::vector<LocalFile> files = {}) {
    return repository_write(store(), path, body, files);
  }

  // Counts the rows that record copied files, not the copies on disk, which copies() counts. The
  // check is an EXPECT because an ASSERT cannot return from a function that has a result.
  std::size_t kept_files() {
    auto db = connect();
    auto statement = db.prepare("SELECT count(*) FROM files");
    EXPECT_TRUE(statement.ok() && statement->step().value());
    return static_cast<std::size_t>(statement->column_int64(0).value());
  }

  // The recursive iterator visits folders as well as files, so one stored copy counts as 2: its
  // uuid folder and the file inside. A missing assets folder is answered as 0 first, because
  // iterating over it would throw.
  std::size_t copies() {
    if (!fs::exists(local() / "assets")) return 0;
    return static_cast<std::size_t>(
        std::distance(fs::recursive_directory_iterator(local() / "assets"), fs::recursive_directory_iterator()));
  }
};

TEST_F(Writes, BodyAndNameLimits) {
  // {"name":"n","x":"..."} written compactly, padded to the byte.
  const auto body_of_size = [](std::size_t size) {
    json::Value body = {{"name", "n"}, {"x", ""}};
    // The padding is the wanted size less the size of the unpadded JSON, and each p adds exactly
    // one byte because it needs no escaping. The wanted size must not be smaller than the unpadded
    // one, or the unsigned subtraction would wrap round.
    body["x"] = std::string(size - json::write_value(body).size(), 'p');
    return body;
  };
  // The limit is inclusive: 128,000 bytes pass and one byte more is refused.
  EXPECT_TRUE(write("templates/full", body_of_size(128'000)).ok());
  EXPECT_EQ(write("templates/over", body_of_size(128'001)).error(), "The local record is invalid or too large.");

  std::string name;
  // Each round adds three characters in 1 + 2 + 3 bytes. A limit counted in bytes would refuse the
  // 240, so the accepted write shows that characters are counted.
  for (int i = 0; i < 40; ++i) name += "aé片";  // 120 characters, 240 bytes
  auto stored = write("templates/long", {{"name", name}});
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ((*stored)["template"]["name"], name);
  EXPECT_EQ(write("templates/longer", {{"name", name + "x"}}).error(), "Enter a name of at most 120 characters.");
  // An em space, a plain space and a no-break space: a name made of Unicode white space counts as
  // missing and gets the same message as one that is too long.
  EXPECT_EQ(write("templates/blank", {{"name", "\u2003 \u00A0"}}).error(), "Enter a name of at most 120 characters.");
  EXPECT_FALSE(body_of("templates", "longer").has_value());

  // A folder name is trimmed first and stored trimmed.
  const std::string folder_name(120, 'f');
  // 123 characters arrive and 120 are left after trimming, so this passes only if the trimming
  // comes before the length check.
  auto folder = write("media-folders", {{"name", folder_name + "   "}});
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_EQ((*folder)["folder"]["name"], folder_name);
  EXPECT_EQ(write("media-folders", {{"name", folder_name + "g"}}).error(),
            "Enter a folder name of at most 120 characters.");
}

TEST_F(Writes, ANewBrandKitLivesUnderItsRowIdWithItsFilesCopied) {
  // Exactly 4 MiB, the largest logo accepted; the "too big" case in the next test is one byte
  // larger.
  const fs::path logo = make_file("logo.png", 4 * 1024 * 1024);
  const fs::path music = make_file("bed.mp3", 3000, 'm');
  // Paths and file ids come only from the store's own copies, never from the body.
  const json::Value body = {
      {"name", "Kit"},         {"logo_url", "/etc/passwd"},  {"logo_path", "/etc/passwd"}, {"music_uuid", "forged"},
      {"file_uuid", "forged"}, {"file_path", "/etc/passwd"}, {"music_path", "/etc/passwd"}};
  auto kit = write("brand-kits", body, {{"logo", logo}, {"music", music}});
  ASSERT_TRUE(kit.ok()) << kit.error();

  const json::Value& id = (*kit)["id"];
  ASSERT_TRUE(id.is_number_integer());
  // The path named no kit, so the row id from the answer becomes the slug that later writes and
  // asset reads must use.
  const std::string slug = std::to_string(id.get<std::int64_t>());
  ASSERT_TRUE(body_of("brand-kits", slug).has_value());
  EXPECT_EQ(parse(*body_of("brand-kits", slug)), *kit);

  const std::string logo_uuid = (*kit)["logo_uuid"].get<std::string>();
  const fs::path logo_copy = local() / "assets" / logo_uuid / "logo.png";
  EXPECT_TRUE(core::Uuid::parse(logo_uuid).ok());
  // The forged logo and music members must give way to the values of the store's own copies. The
  // forged file_uuid and file_path must be gone, since no file of that kind came with this write.
  EXPECT_TRUE(matches(
      *kit, {{"logo_name", "logo.png"},
             {"logo_path", logo_copy.string()},
             {"logo_url", logo_copy.string()},
             {"music_name", "bed.mp3"},
             {"music_path", (local() / "assets" / (*kit)["music_uuid"].get<std::string>() / "bed.mp3").string()},
             {"has_music", true},
             {"file_uuid", "<absent>"},
             {"file_path", "<absent>"}}));
  EXPECT_EQ(fs::file_size(logo_copy), 4u * 1024 * 1024);
  EXPECT_EQ(kept_files(), 2u);
  auto bytes = resolve_local_asset(store(), "brand-kits/" + slug + "/file/music");
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(*bytes, std::string(3000, 'm'));

  // Saved again without files, it keeps them; a removal clears the members, not the copy.
  auto renamed = write("brand-kits/" + slug, {{"name", "Renamed"}});
  ASSERT_TRUE(renamed.ok()) << renamed.error();
  // The uuid is unchanged, so a save without files neither drops the logo nor copies it again
  // under a new one.
  EXPECT_EQ((*renamed)["logo_uuid"], logo_uuid);
  EXPECT_EQ((*renamed)["id"], id);
  auto removed = write("brand-kits/" + slug, {{"remove_logo", true}});
  ASSERT_TRUE(removed.ok()) << removed.error();
  EXPECT_TRUE(matches(*removed, {{"logo_uuid", nullptr},
                                 {"logo_name", nullptr},
                                 {"logo_path", nullptr},
                                 {"logo_url", nullptr},
                                 {"has_music", true}}));
  EXPECT_TRUE(fs::exists(logo_copy));
  // The rename and the removal both updated the first row instead of adding rows.
  EXPECT_EQ(rows("brand-kits").size(), 1u);
}

TEST_F(Writes, AFailedFileLeavesTheKitAsItWas) {
  auto kit = write("brand-kits", {{"name", "Kit"}});
  ASSERT_TRUE(kit.ok());
  const std::string path = "brand-kits/" + std::to_string((*kit)["id"].get<std::int64_t>());
  // The first 11 characters are "brand-kits/", so what is left is the row id under which the body
  // is stored.
  const std::string before = *body_of("brand-kits", path.substr(11));
  const fs::path good = make_file("good.png", 10);

  struct Case {
    std::string name;
    std::vector<LocalFile> files;
    std::string error;
    // Adds up over the cases, as nothing clears the assets folder between them. In the second case
    // the logo is copied before the cover is refused, which leaves 1; the two cases after it fail
    // without leaving another copy, so they expect 1 as well.
    std::size_t copies_left;
  };
  const std::vector<Case> cases = {
      {"too big",
       {{"logo", make_file("big.png", 4 * 1024 * 1024 + 1)}},
       "The selected asset exceeds the file size limit.",
       0},
      {"second unsupported", {{"logo", good}, {"cover", good}}, "Unsupported local asset.", 1},
      {"missing", {{"music", root_ / "chosen" / "gone.mp3"}}, "No such file or directory", 1},
      {"no file name", {{"file", root_ / "chosen" / ".."}}, "Choose a file.", 1},
  };
  for (const Case& c : cases) {
    auto failed = write(path, {{"name", "Changed"}}, c.files);
    ASSERT_FALSE(failed.ok()) << c.name;
    EXPECT_EQ(failed.error(), c.error) << c.name;
    EXPECT_EQ(*body_of("brand-kits", path.substr(11)), before) << c.name;
    // The row recorded for a file that was copied before the failure must be undone together with
    // the changed name.
    EXPECT_EQ(kept_files(), 0u) << c.name;
    // A copy made before the failure stays on disk (its folder and the file).
    EXPECT_EQ(copies(), 2 * c.copies_left) << c.name;
  }
}

TEST_F(Writes, StorageSettingsComeOnlyThroughTheirOwnWrite) {
  ASSERT_TRUE(write("preferences", {{"theme", "dark"}}).ok());
  const json::Value settings = {{"workspace", "/data"}, {"custom_threads", 4}};
  auto written = write_processing_settings(store(), settings);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ((*written)["processing"], settings);
  EXPECT_EQ((*written)["theme"], "dark");

  // The null would wipe the processing settings if this route let it through. It is dropped
  // without an error, and the locale next to it is still saved.
  auto ignored = write("preferences/settings", {{"processing", nullptr}, {"locale", "de"}});
  ASSERT_TRUE(ignored.ok()) << ignored.error();
  EXPECT_EQ((*ignored)["processing"], settings);
  EXPECT_EQ((*ignored)["locale"], "de");
  // "preferences" and "preferences/settings" reach the same row, which also holds the processing
  // settings.
  EXPECT_EQ(rows("preferences").size(), 1u);
}

TEST_F(Writes, AFailedWriteUndoesItsEarlierStatements) {
  // The row reserved before a failing file step goes with the rest.
  auto failed = write("brand-kits/new", {{"name", "Kit"}}, {{"cover", make_file("c.png", 1)}});
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(rows("brand-kits").empty());
  EXPECT_EQ(write("templates", {{"category", "x"}}).error(), "Enter a name of at most 120 characters.");
  // The refused write added no ninth row; the eight here do not come from this test.
  EXPECT_EQ(rows("templates").size(), 8u);
}

}  // namespace
}  // namespace quesk::library::testing
