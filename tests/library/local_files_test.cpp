// Deleting documents, and the files that documents point at.

#include <cmath>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace quesk::library::testing {
namespace {

using Deletes = StoreTest;

TEST_F(Deletes, KeepUnreadableRowsAndUnprotectedOnesGo) {
  // A body that is no object cannot be checked for protection, so the delete fails and the row has
  // to be there still.
  for (const char* collection : {"brand-kits", "media"}) {
    put(collection, "bad", "[1]");
    EXPECT_EQ(repository_delete(store(), std::string(collection) + "/bad").error(), "The local record is invalid.");
    EXPECT_TRUE(body_of(collection, "bad").has_value());
  }
  // Only a true `built_in` protects a document.
  put("templates", "flagged", R"({"built_in":"yes"})");
  EXPECT_TRUE(repository_delete(store(), "templates/flagged").ok());
  EXPECT_FALSE(body_of("templates", "flagged").has_value());
}

TEST_F(Deletes, AFolderLeavesItsItemsInTheLibrary) {
  put("media-folders", "f", R"({"id":"f","name":"F"})");
  put("media", "one", R"({"folder_id":"f","name":"one"})");
  // Folder "g" has no document of its own; its entry shows that only items of the deleted folder
  // are changed.
  put("media", "two", R"({"folder_id":"f","name":"two"})");
  put("media", "three", R"({"folder_id":"g","name":"three"})");
  auto deleted = repository_delete(store(), "media-folders/f");
  ASSERT_TRUE(deleted.ok()) << deleted.error();
  // The member stays and becomes null; it is not taken out of the body, which a comparison as text
  // makes visible.
  EXPECT_EQ(*body_of("media", "one"), R"({"folder_id":null,"name":"one"})");
  EXPECT_EQ(*body_of("media", "two"), R"({"folder_id":null,"name":"two"})");
  EXPECT_EQ(*body_of("media", "three"), R"({"folder_id":"g","name":"three"})");
  EXPECT_FALSE(body_of("media-folders", "f").has_value());
}

using LocalFiles = StoreTest;

TEST_F(LocalFiles, BrandKitAssetPaths) {
  // Five bytes of 'L', so the content read back through the asset path below can be recognised as
  // "LLLLL".
  const fs::path logo = make_file("mark.png", 5, 'L');
  auto kit = repository_write(store(), "brand-kits", parse(R"({"name":"K"})"), std::vector<LocalFile>{{"logo", logo}});
  ASSERT_TRUE(kit.ok()) << kit.error();
  const std::string id = std::to_string((*kit)["id"].get<std::int64_t>());

  // The first four are wrong in the path itself: another word for `file`, an unknown field, a
  // trailing slash, another collection. `music` is a field that kits do have, but this kit has no
  // file for it, and 404 is a well-formed path to a kit that does not exist.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"brand-kits/" + id + "/files/logo", "Unknown local asset."},
      {"brand-kits/" + id + "/file/cover", "Unknown local asset."},
      {"brand-kits/" + id + "/file/logo/", "Unknown local asset."},
      {"templates/" + id + "/file/logo", "Unknown local asset."},
      {"brand-kits/" + id + "/file/music", "The file is unavailable."},
      {"brand-kits/404/file/logo", "The brand kit was not found."},
  };
  for (const auto& [path, error] : refused) EXPECT_EQ(resolve_local_asset(store(), path).error(), error) << path;

  const std::string path = "brand-kits/" + id + "/file/logo";
  EXPECT_EQ(resolve_local_asset(store(), path).value(), "LLLLL");
  // Only the file goes, the record stays, so the error now comes from reading the disk and names
  // the path.
  fs::remove((*kit)["logo_path"].get<std::string>());
  EXPECT_EQ(resolve_local_asset(store(), path).error(),
            "could not read " + (*kit)["logo_path"].get<std::string>() + ": No such file or directory");

  // The body names a file that was never recorded, and the database's own text for an empty result
  // comes through.
  put("brand-kits", "stray", R"({"logo_uuid":"not-recorded"})");
  EXPECT_EQ(resolve_local_asset(store(), "brand-kits/stray/file/logo").error(), "Query returned no rows");
}

TEST_F(LocalFiles, ImportedMediaAndItsFile) {
  struct Case {
    std::string file;
    std::string kind;
  };
  // The kind follows from the ending after the last dot, in any case: "Clip.MP4" is a video and
  // "a.b.webp" an image. Whatever is not recognised counts as video, which covers "song.ogg", a
  // name without an ending, a bare trailing dot, and ".wav", which is all name and no ending.
  const std::vector<Case> cases = {{"Clip.MP4", "video"}, {"Photo.JPG", "image"}, {"voice.M4A", "audio"},
                                   {"song.ogg", "video"}, {"README", "video"},    {".wav", "video"},
                                   {"a.b.webp", "image"}, {"trail.", "video"}};
  for (const Case& c : cases) {
    const fs::path file = make_file(c.file, 7);
    // The extra "." makes the given path differ from the canonical one that must be stored.
    auto media = insert_library_media(store(), root_ / "chosen" / "." / c.file, 61'000, 29.97);
    ASSERT_TRUE(media.ok()) << media.error();
    EXPECT_TRUE(matches(*media, {{"kind", c.kind},
                                 {"name", c.file},
                                 {"local_path", fs::canonical(file).string()},
                                 {"durationMs", 61'000},
                                 {"sizeBytes", 7},
                                 {"frame_rate", 29.97},
                                 {"favorited", false},
                                 {"state", "ready"},
                                 {"width", nullptr},
                                 {"height", nullptr}}))
        << c.file;
    const std::string id = (*media)["id"].get<std::string>();
    // The answer has to equal the stored body as a whole, beyond the members compared above.
    EXPECT_EQ(parse(*body_of("media", id)), *media);
    EXPECT_EQ(resolve_media_file(store(), id).value(), fs::canonical(file));
  }

  // JSON has no form for NaN, so an unusable frame rate is kept as null and the import still
  // succeeds. A duration of 0 is accepted too.
  auto no_rate = insert_library_media(store(), make_file("x.mp4", 1), 0, std::nan(""));
  ASSERT_TRUE(no_rate.ok());
  EXPECT_TRUE((*no_rate)["frame_rate"].is_null());
  EXPECT_EQ(insert_library_media(store(), root_ / "chosen", 0, std::nullopt).error(), "Choose a media file.");
  EXPECT_EQ(insert_library_media(store(), root_ / "gone.mp4", 0, std::nullopt).error(), "No such file or directory");
  // The byte 0xff never occurs in UTF-8. The file is really created, so the refusal is about its
  // name and not about a missing file.
  const std::string broken = "bad\xff.mp4";
  make_file(broken, 1);
  EXPECT_EQ(insert_library_media(store(), root_ / "chosen" / broken, 0, std::nullopt).error(),
            "The file's path is not valid text. Rename the file or its folder and import it again.");

  // A file that went away, a folder, no path at all.
  const std::string id = (*no_rate)["id"].get<std::string>();
  fs::remove(root_ / "chosen" / "x.mp4");
  const std::string moved = "This file was moved or removed. Import it again from its current location.";
  EXPECT_EQ(resolve_media_file(store(), id).error(), moved);
  // The root folder exists, so a path that merely exists is not enough: it has to lead to a file.
  put("media", "folder", R"({"local_path":")" + root_.string() + "\"}");
  EXPECT_EQ(resolve_media_file(store(), "folder").error(), moved);
  // A path that is not text counts as no path, which has a sentence different from that of a file
  // gone missing.
  put("media", "pathless", R"({"local_path":5})");
  EXPECT_EQ(resolve_media_file(store(), "pathless").error(), "This media has no local file.");
  EXPECT_EQ(resolve_media_file(store(), "unknown").error(), "The media was not found.");
}

}  // namespace
}  // namespace quesk::library::testing
