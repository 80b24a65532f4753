// Library entries lent to projects: found where they lie, previewed through
// the asset route, and prepared by the real engine into a project.

#include "source/lending.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "job_fixture.h"
#include "library/database.h"
#include "engine/probe.h"
#include "library/store.h"
#include "support.h"

namespace quesk::source {
namespace {

namespace fs = std::filesystem;
using jobs::test::JobsTest;

// Follows a library entry on its way into use: looked up by id, previewed, given a playable copy,
// or imported into a project. Entries come from two helpers, one using the store's own insert and
// one writing the row directly so that odd paths can be stored. All four routes share the lookup
// and its refusals, which is why the tests run the same bad entries through each. Grants are
// passed in as callbacks, so a test can accept, record or refuse them. The last test holds the
// update gate and then runs imports in parallel.
class Lending : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    project = create(engine_test::media().talk);
    ASSERT_EQ(queue.pop_next_queued(), project.id);  // the worker never runs here
  }

  fs::path app_data() const { return context->paths.app_data; }

  // Stores an entry's body as it is, for entries the import would never write.
  std::string put_entry(const json::Value& local_path) {
    const std::string id = core::Uuid::generate_v4().to_string();
    // Nothing is written through the store, but opening it comes first because the insert below
    // needs the documents table to exist.
    auto store = library::open_document_store(app_data() / "local");
    EXPECT_TRUE(store.ok()) << store.error();
    auto db = library::open_database(app_data() / "local");
    json::Value body = {{"id", id}, {"kind", "video"}, {"name", "entry"}, {"local_path", local_path}};
    // The id goes into both the slug and the body, and the two must agree. The written body is a
    // temporary that lives until this statement ends, so its view must not be kept for later.
    auto done = db->run("INSERT INTO documents(collection,slug,body) VALUES ('media',?1,?2)",
                        {std::string_view(id), std::string_view(json::write_value(body))});
    EXPECT_TRUE(done.ok()) << done.error();
    return id;
  }
  std::string import_entry(const fs::path& file) {
    auto store = library::open_document_store(app_data() / "local");
    // This insert does not judge the content: a text file named .mp4 gets an entry too, which the
    // proxy test relies on.
    auto entry = library::insert_library_media(*store, file, 1000, std::nullopt);
    EXPECT_TRUE(entry.ok()) << entry.error();
    return (*entry)["id"].get<std::string>();
  }

  records::Project project;
};

// A video the page cannot play gets a copy that it can, made once; what is no video gets a sentence.
TEST_F(Lending, AnEntryThePageCannotPlayGetsACopyThatPlaysMadeOnce) {
  const fs::path avi = root / "old camera.avi";
  // The clip is re-encoded to MPEG-4 and MP3 in an AVI file to get a video that needs a playable
  // copy.
  engine_test::ffmpeg({"-i", engine_test::media().short_clip.string(), "-c:v", "mpeg4", "-c:a", "mp3", avi.string()});
  const std::string entry = import_entry(avi);
  const fs::path own = context->paths.engine.tools.media_dir / "library" / entry;

  auto made = library_media_proxy(*context, entry);
  ASSERT_TRUE(made.ok()) << made.error();
  EXPECT_EQ(fs::path(*made), own / "proxy.mp4");
  // Finding a picture stream shows that the copy is a real video and not just a file at the right
  // path.
  EXPECT_TRUE(engine::probe_stream_kinds(context->paths.engine, *made).value().picture);
  // The time is taken before the second call; if that call wrote the copy again, the comparison
  // below would show it.
  const auto written = fs::last_write_time(*made);
  EXPECT_EQ(library_media_proxy(*context, entry).value(), *made);
  EXPECT_EQ(fs::last_write_time(*made), written) << "made once";
  // A name starting with making- marks a copy still in progress, and none may remain beside the
  // finished one.
  for (const auto& file : fs::directory_iterator(own))
    EXPECT_FALSE(file.path().filename().string().starts_with("making-")) << file.path();

  // The entry and its file both exist here, so the failure comes from the content and gets the
  // proxy's own sentence.
  const fs::path words = root / "notes.mp4";
  std::ofstream(words) << "no video at all";
  EXPECT_EQ(library_media_proxy(*context, import_entry(words)).error(), no_proxy_text);
}

TEST_F(Lending, EntriesWithoutTheirFileAreRefusedWithTheStoresSentence) {
  // The file has to exist while it is imported and can only be removed afterwards.
  const fs::path gone = root / "gone.mp4";
  std::ofstream(gone) << "soon gone";
  const std::string deleted = import_entry(gone);
  fs::remove(gone);
  const fs::path folder = root / "now-a-folder.mp4";
  std::ofstream(folder) << "soon a folder";
  const std::string replaced = import_entry(folder);
  fs::remove(folder);
  // The path exists again but is now a folder, so checking for existence alone would not catch it.
  fs::create_directories(folder);

  const std::string moved = "This file was moved or removed. Import it again from its current location.";
  // An unknown id, a path that is a number, a path that is null, a deleted file and a file
  // replaced by a folder. The last two share a sentence, since in both the file is no longer where
  // it was.
  const std::pair<std::string, std::string> cases[] = {
      {core::Uuid::generate_v4().to_string(), "The media was not found."},
      {put_entry(json::Value(42)), "This media has no local file."},
      {put_entry(json::Value()), "This media has no local file."},
      {deleted, moved},
      {replaced, moved},
  };
  // This grant accepts every file, so a refusal below has to come from the lookup.
  const GrantFile grant = [](const fs::path&) -> Status { return {}; };
  for (const auto& [asset, sentence] : cases) {
    EXPECT_EQ(fetch_account_media(app_data(), asset).error(), sentence) << asset;
    EXPECT_EQ(preview_account_media(app_data(), asset, grant).error(), sentence) << asset;
    EXPECT_EQ(import_account_media(*context, grant, project.id, asset).error(), sentence) << asset;
    EXPECT_EQ(library_media_proxy(*context, asset).error(), sentence) << asset;
  }
  // Text that is no id gets a different sentence from an unknown id.
  EXPECT_EQ(library_media_proxy(*context, "../../etc").error(), "Choose a valid file.");
  EXPECT_TRUE(load(project.id).media.empty());
  EXPECT_EQ(context->gate->active_work(), 0u);
}

TEST_F(Lending, APreviewThroughALinkServesTheTargetAndNothingBesideIt) {
  // The folder is resolved first, because the preview answers with the real path and is compared
  // with it.
  const fs::path folder = fs::canonical(root) / "lent";
  fs::create_directories(folder);
  std::string bytes(4000, 'v');
  std::ofstream(folder / "take.mp4", std::ios::binary) << bytes;
  std::ofstream(folder / "neighbour.mp4") << "not lent";
  fs::create_symlink(folder / "take.mp4", root / "take-link.mp4");
  // The link's own path is stored, so that the preview has something to resolve.
  const std::string asset = put_entry(json::Value((root / "take-link.mp4").string()));

  shell::testing::RunningServer running([](const std::string&, json::Value, const shell::Reply&) { return false; });
  // The grant goes to the running server, which links the preview to what the asset route will
  // serve.
  const GrantFile grant = [&](const fs::path& file) { return running.assets().grant_file(file); };
  // A plain lookup returns the path as stored; only the preview turns the link into its target.
  EXPECT_EQ(*fetch_account_media(app_data(), asset), (root / "take-link.mp4").string());
  auto previewed = preview_account_media(app_data(), asset, grant);
  ASSERT_TRUE(previewed.ok()) << previewed.error();
  EXPECT_EQ(*previewed, (folder / "take.mp4").string());

  const auto whole = running.page_call("GET", shell::testing::asset_target(*previewed));
  EXPECT_EQ(whole.status, 200u);
  EXPECT_EQ(whole.body, bytes);
  // A range includes both ends, so bytes 10-19 are ten bytes and match substr(10, 10); the status
  // becomes 206 instead of 200.
  const auto part = running.page_call("GET", shell::testing::asset_target(*previewed), {}, {{"Range", "bytes=10-19"}});
  EXPECT_EQ(part.status, 206u);
  EXPECT_EQ(part.body, bytes.substr(10, 10));
  const auto neighbour = running.page_call("GET", shell::testing::asset_target((folder / "neighbour.mp4").string()));
  // The grant covers one file and not its folder, so the neighbour is refused though it exists.
  EXPECT_EQ(neighbour.status, 403u);
}

TEST_F(Lending, AnEntryImportedTwiceGivesTwoPreparedItemsOnTheSameFile) {
  const std::string asset = import_entry(engine_test::media().talk);
  std::vector<fs::path> granted;
  const GrantFile grant = [&](const fs::path& file) -> Status {
    granted.push_back(file);
    return {};
  };
  auto first = import_account_media(*context, grant, project.id, asset);
  ASSERT_TRUE(first.ok()) << first.error();
  // A refused grant is no failure: the item is in the project already.
  auto second = import_account_media(
      *context, [](const fs::path&) -> Status { return Error{"no"}; }, project.id, asset);
  ASSERT_TRUE(second.ok()) << second.error();

  std::vector<std::string> names;
  for (const auto& [name, value] : first->items()) names.push_back(name);
  // The full key list is pinned. source_url is listed although this entry came from a local file,
  // so a reader finds the key in either case.
  EXPECT_EQ(names, (std::vector<std::string>{"audio_channels",
                                             "audio_codec",
                                             "audio_sample_rate",
                                             "beats_ms",
                                             "duration_ms",
                                             "frame_rate",
                                             "height",
                                             "id",
                                             "kind",
                                             "name",
                                             "path",
                                             "peaks",
                                             "proxy_path",
                                             "size_bytes",
                                             "source_url",
                                             "thumbnail_columns",
                                             "thumbnail_rows",
                                             "thumbnails_path",
                                             "video_codec",
                                             "width"}));
  // Each import makes a new item with its own id and prepared files, while both point at the one
  // original.
  EXPECT_NE((*first)["id"], (*second)["id"]);
  EXPECT_EQ((*first)["path"], engine_test::media().talk.string());
  EXPECT_EQ((*second)["path"], (*first)["path"]);
  EXPECT_EQ((*first)["kind"], "video");
  // Only the first import used the recording grant, so one path is expected, and it is the
  // original file, not the proxy.
  EXPECT_EQ(granted, std::vector<fs::path>{engine_test::media().talk});
  for (const auto& item : {*first, *second}) {
    const fs::path prepared = item["proxy_path"].get<std::string>();
    EXPECT_EQ(prepared.parent_path(), context->paths.engine.tools.media_dir / project.id.to_string() /
                                          item["id"].get<std::string>() / "prepared");
    // A width above zero means the file could be decoded, which its existence alone would not
    // show.
    EXPECT_GT(engine_test::video_facts(prepared).width, 0);
    EXPECT_GT(engine_test::video_facts(item["thumbnails_path"].get<std::string>()).width, 0);
  }
  const auto stored = load(project.id).media;
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[1].id.to_string(), (*second)["id"]);
}

TEST_F(Lending, ImportsWaitForNoUpdateAndNoneIsLostWhenManyRunAtOnce) {
  const std::string asset = import_entry(engine_test::media().still);
  const GrantFile grant = [](const fs::path&) -> Status { return {}; };
  {
    // The guard lasts until the closing brace; the parallel imports below could not start while it
    // is held.
    auto updating = context->gate->refuse_update_while_busy();
    ASSERT_TRUE(updating.ok());
    auto refused = import_account_media(*context, grant, project.id, asset);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "An update is being installed. Try again after it finishes.");
    EXPECT_TRUE(load(project.id).media.empty());
  }

  std::vector<std::future<Result<json::Value>>> imports;
  for (int i = 0; i < 8; ++i) {
    imports.push_back(
        std::async(std::launch::async, [&] { return import_account_media(*context, grant, project.id, asset); }));
  }
  std::vector<std::string> ids;
  for (auto& import : imports) {
    // get() waits for that import, so once the loop ends all eight have finished and the project
    // can be read.
    auto done = import.get();
    ASSERT_TRUE(done.ok()) << done.error();
    ids.push_back((*done)["id"]);
  }
  const auto stored = load(project.id).media;
  // If two imports loaded the same record and saved one after the other, the later save would drop
  // the earlier item and fewer than eight would remain.
  ASSERT_EQ(stored.size(), 8u);
  // Imports may finish in any order, so each stored id is looked up among those returned and
  // positions are not compared.
  for (const auto& item : stored) EXPECT_NE(std::find(ids.begin(), ids.end(), item.id.to_string()), ids.end());
}

}  // namespace
}  // namespace quesk::source
