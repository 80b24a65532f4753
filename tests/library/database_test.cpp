// Opening the store, the built-in templates, the shared reads and two
// connections at once.

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "store_fixture.h"

namespace quesk::library::testing {
namespace {

// Listed in the order the rows are created: the slug at index i gets id i + 1, so "cinematic" is
// row 8. Tests below rely on these positions.
const std::vector<std::string> built_in_slugs = {"bold-social",      "podcast-highlights", "gaming-moments",
                                                 "product-showcase", "motivational",       "youtube-shorts",
                                                 "educational",      "cinematic"};

using Opening = StoreTest;

TEST_F(Opening, CreatesTheFolderTheDatabaseInWalModeAndTheBuiltInTemplates) {
  EXPECT_TRUE(fs::is_regular_file(local() / "library.sqlite3"));
  auto db = connect();
  auto mode = db.prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode.ok());
  // SQLite records WAL mode in the database file, so a connection made later reports it as well.
  EXPECT_EQ(mode->first_text(0).value(), "wal");

  const auto templates = rows("templates");
  ASSERT_EQ(templates.size(), built_in_slugs.size());
  for (std::size_t i = 0; i < templates.size(); ++i) {
    EXPECT_EQ(templates[i].id, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(templates[i].slug, built_in_slugs[i]);
  }
  // Compared as text and not as parsed JSON, so a change in member order or spacing shows up too.
  EXPECT_EQ(templates[0].body,
            R"({"aspect_ratios":["9:16"],"built_in":true,"caption_style":"bold_social","captions":true,)"
            R"("category":"social","clip_length":"short","description":"Short, engaging clips for TikTok, Reels and )"
            R"(Shorts. Built to hold attention in the first three seconds.","id":"bold-social","included":[],)"
            R"("layout":"active_speaker","name":"Bold Social","options":{"aspect_ratios":["9:16"],"built_in":true,)"
            R"("caption_style":"bold_social","captions":true,"category":"social","clip_length":"short",)"
            R"("description":"Short, engaging clips for TikTok, Reels and Shorts. Built to hold attention in the )"
            R"(first three seconds.","id":"bold-social","layout":"active_speaker","name":"Bold Social","pace":"fast",)"
            R"("platforms":["TikTok","Reels","Shorts"],"preset":"podcast","slug":"bold-social","subject_tracking":)"
            R"(true},"pace":"fast","platforms":["TikTok","Reels","Shorts"],"preset":"podcast","slug":"bold-social",)"
            R"("subject_tracking":true})");
  EXPECT_EQ(templates[0].body.size(), 893u);
  // Index 5 is "youtube-shorts", the built-in that names no layout, neither at the top nor among
  // its options.
  EXPECT_TRUE(matches(parse(templates[5].body), parse(R"({"layout":"<absent>","options":{"layout":"<absent>"}})")));
}

TEST_F(Opening, AgainKeepsRowsAndPutsBackBuiltInsThatAreStillBuiltIn) {
  const auto first = rows("templates");
  // What decides is the `built_in` value of the stored body: true and the number 1 let the opening
  // rewrite the row, while false, a missing member and the string "true" leave it alone.
  const std::vector<std::pair<std::string, std::string>> changed = {
      {"bold-social", R"({"built_in":false,"name":"Mine"})"},   // the user's now: stays
      {"podcast-highlights", R"({"name":"No flag"})"},          // stays
      {"gaming-moments", R"({"built_in":true,"name":"Old"})"},  // rewritten
      {"product-showcase", R"({"built_in":1})"},                // rewritten
      {"motivational", R"({"built_in":"true"})"},               // stays
  };
  for (const auto& [slug, body] : changed) put("templates", slug, body);
  {
    auto db = connect();
    // With the row gone, the next opening has to insert it and not merely compare it.
    ASSERT_TRUE(db.run("DELETE FROM documents WHERE collection=?1 AND slug=?2", {"templates", "cinematic"}).ok());
  }

  ASSERT_TRUE(open_document_store(local()).ok());

  const auto again = rows("templates");
  // Eight rows again: seven kept their place and id, and the deleted one came back at the end. The
  // loop therefore stops before index 7, whose id is checked separately.
  ASSERT_EQ(again.size(), 8u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(again[i].id, first[i].id);
  EXPECT_EQ(again[0].body, changed[0].second);
  EXPECT_EQ(again[1].body, changed[1].second);
  EXPECT_EQ(again[2].body, first[2].body);
  EXPECT_EQ(again[3].body, first[3].body);
  EXPECT_EQ(again[4].body, changed[4].second);
  EXPECT_EQ(again[5].body, first[5].body);
  EXPECT_EQ(again[7].slug, "cinematic");
  EXPECT_EQ(again[7].body, first[7].body);
  // Compared with the last surviving row and not with its own former id, because a deleted id may
  // or may not be handed out again.
  EXPECT_GT(again[7].id, first[6].id);
}

TEST_F(Opening, FailsWithTheFileSystemsTextWhenTheFolderCannotBeMade) {
  make_file("plain", 1);
  // "plain" is a regular file, so no folder can be made beneath it, and the system's own wording
  // for that error is passed on.
  auto opened = open_document_store(root_ / "chosen" / "plain" / "local");
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), "Not a directory");
}

using SharedReads = StoreTest;

TEST_F(SharedReads, DocumentsFoldersRowIdsAndFilePaths) {
  auto db = connect();
  // A document that does not exist is a success without a value; only a stored body that is no
  // object, such as the array below, is an error.
  auto missing = get_document(db, Collection::templates, "nothing");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());

  put("templates", "array", "[]");
  EXPECT_EQ(get_document(db, Collection::templates, "array").error(), "The local record is invalid.");

  put("media-folders", "1", R"({"name":"b"})");
  put("media-folders", "2", R"({"name":"B"})");
  put("media-folders", "3", R"([1])");
  put("media-folders", "4", R"({"name":"a"})");
  put("media-folders", "5", R"({"name":7})");
  auto folders = read_media_folders(db);
  ASSERT_TRUE(folders.ok()) << folders.error();
  // This is SQLite's sort order: [1] has no name and sorts as NULL, then come numbers, then text
  // byte by byte, which puts "B" before "a". The array is listed as it stands, although
  // get_document refuses such a body.
  EXPECT_EQ(json::write_value(json::Value(*folders)), R"([[1],{"name":7},{"name":"B"},{"name":"a"},{"name":"b"}])");
  // The order itself reads every name, so the database refuses a body that is not JSON.
  put("media-folders", "6", "{");
  EXPECT_EQ(read_media_folders(db).error(), "malformed JSON");

  auto id = read_document_id(db, Collection::templates, "cinematic");
  ASSERT_TRUE(id.ok());
  // The store is fresh, so the last of the eight built-ins still has id 8.
  EXPECT_EQ(*id, std::optional<std::int64_t>(8));
  EXPECT_FALSE(read_document_id(db, Collection::templates, "none").value().has_value());

  EXPECT_EQ(read_file_path(db, "no-such-file").error(), "Query returned no rows");
}

TEST_F(SharedReads, DefaultDocuments) {
  EXPECT_EQ(json::write_value(default_preferences()),
            R"({"accent":"violet","auto_delete_source":false,"defaults":{},"locale":"en","notifications_enabled":true,)"
            R"("notifications_seen_at":null,"theme":"system"})");
  // The seven preferences appear here again with the same values, joined by five members that a
  // written document starts with: built_in, included, options, platforms and projects_count.
  EXPECT_EQ(json::write_value(default_write_document()),
            R"({"accent":"violet","auto_delete_source":false,"built_in":false,"defaults":{},"included":[],)"
            R"("locale":"en","notifications_enabled":true,"notifications_seen_at":null,"options":{},"platforms":[],)"
            R"("projects_count":0,"theme":"system"})");
}

using TwoConnections = StoreTest;

TEST_F(TwoConnections, ReadersGoOnWhileAWriteIsOpenAndWritersWaitForIt) {
  auto writer = connect();
  auto transaction = Transaction::begin(writer);
  ASSERT_TRUE(transaction.ok()) << transaction.error();
  // The new body has no `built_in`, which matters at the end: the opening that runs later in this
  // test would otherwise put the built-in text back over it.
  ASSERT_TRUE(writer
                  .run("UPDATE documents SET body=?1 WHERE collection=?2 AND slug=?3",
                       {R"({"name":"Changing"})", "templates", "cinematic"})
                  .ok());

  // The journal lets another connection read the last committed state meanwhile.
  auto during = repository_read(store(), "templates/cinematic", {});
  ASSERT_TRUE(during.ok()) << during.error();
  EXPECT_EQ((*during)["template"]["name"], "Cinematic");

  // An opening (with its seed) and a route write wait for the open write and then run.
  auto opening = std::async(std::launch::async, [&] { return open_document_store(local()); });
  // Both tasks need SQLite's single write lock, which `transaction` still holds, so neither can
  // finish before the commit.
  auto writing = std::async(std::launch::async,
                            [&] { return repository_write(store(), "templates/mine", parse(R"({"name":"Mine"})")); });
  // Gives both threads time to run into the lock. If they start late the test still passes, but
  // then it shows no waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Must come before the two get() calls: waiting for the tasks while holding the lock they need
  // would leave them to run out of patience and fail.
  ASSERT_TRUE(transaction->commit().ok());
  auto opened = opening.get();
  EXPECT_TRUE(opened.ok()) << opened.error();
  auto written = writing.get();
  EXPECT_TRUE(written.ok()) << written.error();

  auto after = repository_read(store(), "templates/cinematic", {});
  ASSERT_TRUE(after.ok());
  EXPECT_EQ((*after)["template"]["name"], "Changing");
}

TEST_F(TwoConnections, ManyThreadsOpenReadWriteAndDeleteAtOnce) {
  constexpr int threads = 8;
  std::vector<std::future<std::string>> done;
  for (int t = 0; t < threads; ++t) {
    // Each task returns its first error as text and the main thread does the checking, since a
    // fatal gtest assertion cannot be used in a function that returns a value.
    done.push_back(std::async(std::launch::async, [this, t]() -> std::string {
      for (int i = 0; i < 5; ++i) {
        auto opened = open_document_store(local());
        if (!opened) return opened.error();
        // Thread and round are both in the slug, so no two tasks ever write the same document.
        const std::string path = "templates/t" + std::to_string(t) + "-" + std::to_string(i);
        auto written = repository_write(*opened, path, parse(R"({"name":"Social"})"));
        if (!written) return written.error();
        auto read = repository_read(*opened, "templates", {{"q", "social"}});
        if (!read) return read.error();
        if (i % 2 == 0) {
          auto deleted = repository_delete(*opened, path);
          if (!deleted) return deleted.error();
        }
      }
      return "";
    }));
  }
  for (auto& result : done) EXPECT_EQ(result.get(), "");
  // Rounds 0, 2 and 4 delete what they wrote, so 1 and 3 leave two documents per thread: 8
  // built-ins + 8 * 2 = 24.
  EXPECT_EQ(rows("templates").size(), 8u + threads * 2);
}

}  // namespace
}  // namespace quesk::library::testing
