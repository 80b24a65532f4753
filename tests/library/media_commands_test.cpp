// The media library commands over a real store, called as the page calls them.

#include <string>
#include <string_view>

#include "core/paths.h"
#include "core/uuid.h"
#include "library/commands.h"
#include "store_fixture.h"

namespace quesk::library::testing {
namespace {

// Runs commands by name against a library of three imported files, a video, a sound and an image.
// The commands open the store themselves from `context`, so a test that points `app_data`
// elsewhere gives them another store, while `store()` reaches the fixture's own.
class MediaCommands : public StoreTest {
 protected:
  void SetUp() override {
    // Has to come first: root_ and the store used below belong to the base fixture.
    StoreTest::SetUp();
    context.app_data = root_ / "data";
    context.previews = root_ / "media" / "library";
    // The order of import fixes the indexes of `ids`, and the default listing shows the same
    // entries in reverse.
    for (const char* name : {"talk.mp4", "final mix.wav", "photo.png"}) {
      auto entry = insert_library_media(store(), make_file(name, 10), 1000, std::nullopt);
      ASSERT_TRUE(entry.ok()) << entry.error();
      ids.push_back((*entry)["id"].get<std::string>());
    }
  }

  // "ok:<json>" or "error:<sentence>", as the page receives it.
  std::string call(std::string_view name, const std::string& args) {
    for (const auto& command : commands()) {
      if (command.name != name) continue;
      // Arguments are checked before the handler runs, and a failure in either step gets the same
      // "error:" prefix.
      auto checked = command::Args::check(command.name, command.args, parse(args));
      if (!checked) return "error:" + checked.error();
      auto answer = command.handler(context, *checked);
      return answer ? "ok:" + *answer : "error:" + answer.error();
    }
    // Begins with neither prefix, so a misspelt name fails any comparison and the check in
    // answer().
    return "no command " + std::string(name);
  }
  json::Value answer(std::string_view name, const std::string& args) {
    const std::string got = call(name, args);
    EXPECT_TRUE(got.starts_with("ok:")) << name << " " << args << " -> " << got;
    return got.starts_with("ok:") ? parse(got.substr(3)) : json::Value();
  }
  std::vector<std::string> listed(const std::string& args) {
    std::vector<std::string> names;
    const json::Value page = answer("list_account_media", args);
    for (const auto& asset : page["assets"]) names.push_back(asset["name"]);
    return names;
  }
  std::string new_folder(const std::string& name) {
    return answer("save_media_folder", R"({"name":")" + name + R"("})")["folder"]["id"].get<std::string>();
  }

  CommandContext context;
  std::vector<std::string> ids;  // talk.mp4, final mix.wav, photo.png
};

// For refusals by the store's own rules, such as an unknown folder. Badly formed ids and a store
// that does not open are answered without this lead-in.
std::string refused(std::string_view sentence) {
  return "error:the site refused this project: " + std::string(sentence);
}

using Names = std::vector<std::string>;

TEST_F(MediaCommands, ListingSendsOnlyThePairsThatSaySomething) {
  const std::string folder = new_folder("B-roll");
  ASSERT_EQ(call("move_library_media", R"({"id":")" + ids[0] + R"(","folder":")" + folder + R"("})"),
            R"(ok:{"saved":true})");
  // Null, an empty string and a string of spaces all list the same as leaving the argument out. "
  // MIX " is trimmed and matched without regard to case, purpose "run" leaves only the video here,
  // and page 2 of three entries is empty without being an error.
  const struct {
    std::string args;
    Names names;
  } cases[] = {
      {"{}", {"photo.png", "final mix.wav", "talk.mp4"}},  // no purpose is the timeline's: every kind
      {R"({"purpose":"run"})", {"talk.mp4"}},
      {R"({"query":"   "})", {"photo.png", "final mix.wav", "talk.mp4"}},  // spaces send no `q`
      {R"({"query":"  MIX "})", {"final mix.wav"}},
      {R"({"purpose":null,"cursor":"","filter":"","folder":"","sort":""})", {"photo.png", "final mix.wav", "talk.mp4"}},
      {R"({"sort":"name"})", {"final mix.wav", "photo.png", "talk.mp4"}},
      {R"({"folder":")" + folder + R"("})", {"talk.mp4"}},
      {R"({"cursor":"2"})", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(listed(c.args), c.names) << c.args;

  // An "a" is in "talk.mp4" and "final mix.wav" but not in "photo.png", hence 2; both were
  // imported a moment ago and count as recent.
  const json::Value page = answer("list_account_media", R"({"query":"A"})");
  EXPECT_TRUE(matches(page, parse(R"({"counts":{"all":2,"favorites":0,"recent":2,"custom":2},"next_cursor":null,
                                       "folders":[{"name":"B-roll"}]})")));
  EXPECT_EQ(answer("list_media_folders", "{}"), parse(R"({"folders":[{"id":")" + folder + R"(","name":"B-roll"}]})"));
}

TEST_F(MediaCommands, FoldersTakeEveryUuidFormAndRefuseOtherIds) {
  // The spaces around the name are dropped before it is stored, as the next check shows.
  const std::string id = new_folder("  Clips  ");
  EXPECT_EQ(answer("list_media_folders", "{}")["folders"][0]["name"], "Clips");
  // Names that differ only in case are the same name, so "CLIPS" collides with the stored "Clips".
  EXPECT_EQ(call("save_media_folder", R"({"name":"CLIPS"})"), refused("A folder with that name already exists."));

  std::string upper = id;
  // The cast matters because std::toupper is undefined for a negative char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string bare = id;
  std::erase(bare, '-');
  const std::pair<std::string, std::string> forms[] = {
      {id, "Plain"}, {"{" + id + "}", "Braced"}, {"urn:uuid:" + id, "Urn"}, {upper, "Upper"}, {bare, "Bare"}};
  // Every form renames the same folder, and the answer gives the id in its plain lower-case form
  // with hyphens. A new name each time shows that the write took place.
  for (const auto& [form, name] : forms) {
    EXPECT_EQ(call("save_media_folder", R"({"name":")" + name + R"(","id":")" + form + R"("})"),
              R"(ok:{"folder":{"id":")" + id + R"(","name":")" + name + R"("}})")
        << form;
  }

  // Ids that are no UUID are refused before the store is opened.
  context.app_data = root_ / "fresh";
  const std::pair<std::string, std::string> bad[] = {
      {"save_media_folder", R"({"name":"Clips","id":"abc"})"},
      {"delete_media_folder", R"({"id":"abc"})"},
      {"offline_remove_library_media", R"({"id":"abc"})"},
  };
  for (const auto& [command, args] : bad) {
    EXPECT_EQ(call(command, args),
              command == "offline_remove_library_media" ? "error:Choose a valid file." : "error:Choose a valid folder.")
        << command;
  }
  // Unlike the three commands above, an id that is no UUID gets null here and not an error. The
  // next check then shows that none of these calls created a store folder.
  EXPECT_EQ(call("library_media_thumbnail", R"({"id":"anything"})"), "ok:null");
  EXPECT_FALSE(fs::exists(context.app_data));
}

TEST_F(MediaCommands, EntriesAreFiledFavouredAndRemovedWithoutTouchingTheirFiles) {
  const std::string folder = new_folder("B-roll");
  // A well-formed id that belongs to nothing, so it passes the check of its form and the store has
  // to answer.
  const std::string other = core::Uuid::generate_v4().to_string();
  // The cases run in order on the same entries: the second is filed and then taken out again by
  // leaving `folder` out. An empty folder is refused when moving, though the same value in a
  // listing means no filter.
  const struct {
    const char* command;
    std::string args;
    std::string answer;
  } cases[] = {
      {"move_library_media", R"({"id":")" + ids[0] + R"(","folder":")" + folder + R"("})", R"(ok:{"saved":true})"},
      {"move_library_media", R"({"id":")" + ids[1] + R"(","folder":")" + folder + R"("})", R"(ok:{"saved":true})"},
      {"move_library_media", R"({"id":")" + ids[1] + R"("})", R"(ok:{"saved":true})"},
      {"move_library_media", R"({"id":")" + ids[2] + R"(","folder":""})", refused("The folder was not found.")},
      {"move_library_media", R"({"id":")" + other + R"(","folder":null})", refused("The media was not found.")},
      {"favorite_library_media", R"({"id":")" + ids[2] + R"(","favorited":true})", R"(ok:{"saved":true})"},
      {"favorite_library_media", R"({"id":")" + other + R"(","favorited":true})", refused("The media was not found.")},
      {"delete_media_folder", R"({"id":")" + other + R"("})", refused("The folder was not found.")},
      {"save_media_folder", R"({"name":"x","id":")" + other + R"("})", refused("The folder was not found.")},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.command, c.args), c.answer) << c.command << " " << c.args;

  EXPECT_EQ(listed(R"({"filter":"favorites"})"), Names{"photo.png"});
  const json::Value page = answer("list_account_media", R"({"sort":"oldest"})");
  // Oldest first, so the positions match `ids`. The first entry is filed, the second was filed and
  // cleared and so holds null, and the third has no member at all, because its refused move wrote
  // nothing.
  EXPECT_EQ(page["assets"][0]["folder_id"], folder);
  EXPECT_TRUE(page["assets"][1]["folder_id"].is_null());
  EXPECT_FALSE(page["assets"][2].contains("folder_id"));

  // The id is sent in braces, so deleting accepts the other UUID forms as well.
  EXPECT_EQ(call("delete_media_folder", R"({"id":"{)" + folder + R"(}"})"), R"(ok:{"deleted":true})");
  EXPECT_TRUE(answer("list_account_media", R"({"sort":"oldest"})")["assets"][0]["folder_id"].is_null());

  std::string upper = ids[2];
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The second round finds nothing left to remove and still answers as the first did, so a
  // repeated request does no harm. The id is in upper case here, though the entry was stored under
  // its lower-case form.
  for (int time = 0; time < 2; ++time) {
    EXPECT_EQ(call("offline_remove_library_media", R"({"id":")" + upper + R"("})"), R"(ok:{"deleted":true})");
  }
  EXPECT_EQ(listed(R"({"sort":"oldest"})"), (Names{"talk.mp4", "final mix.wav"}));
  // Only the library entry is gone; the user's own file stays where it was.
  EXPECT_TRUE(fs::is_regular_file(root_ / "chosen" / "photo.png"));
}

// A thumbnail is answered only for a sheet that is a file among the entries' own prepared files.
TEST_F(MediaCommands, AThumbnailIsAnsweredOnlyForASheetAmongThePreparedFiles) {
  const fs::path sheet = context.previews / "a" / "thumbnails.jpg";
  quesk::testing::write_text(sheet, "jpeg");
  quesk::testing::write_text(root_ / "elsewhere" / "secret.jpg", "not ours");
  fs::create_directories(context.previews / "b");
  // By its name the link lies among the prepared files, but it leads out of them, so a check of
  // the path's text alone would let it through.
  fs::create_symlink(root_ / "elsewhere" / "secret.jpg", context.previews / "b" / "link.jpg");
  const struct {
    const char* what;
    json::Value stored;  // the entry's `thumbnails_path`
    std::string answer;
  } cases[] = {
      {"its sheet", (context.previews / "b" / ".." / "a" / "thumbnails.jpg").string(), "ok:\"" + sheet.string() + "\""},
      {"no sheet", json::Value(), "ok:null"},
      {"a number", 7, "ok:null"},
      {"a sheet gone", (context.previews / "a" / "gone.jpg").string(), "ok:null"},
      {"a folder", context.previews.string(), "ok:null"},
      {"a file elsewhere", (root_ / "elsewhere" / "secret.jpg").string(), "ok:null"},
      {"a link out", (context.previews / "b" / "link.jpg").string(), "ok:null"},
      {"a way out", (context.previews / ".." / ".." / "elsewhere" / "secret.jpg").string(), "ok:null"},
  };
  const json::Value entry = parse(body_of("media", ids[0]).value());
  for (const auto& c : cases) {
    // Each case starts from the body as it was imported, so none builds on the one before.
    json::Value body = entry;
    body["thumbnails_path"] = c.stored;
    put("media", ids[0], json::write_value(body));
    EXPECT_EQ(call("library_media_thumbnail", R"({"id":")" + ids[0] + R"("})"), c.answer) << c.what;
  }
  // An entry that does not exist is answered like one without a sheet.
  const std::string nobody = core::Uuid::generate_v4().to_string();
  EXPECT_EQ(call("library_media_thumbnail", R"({"id":")" + nobody + R"("})"), "ok:null");
}

// Removing an entry takes its prepared files along, never the file it names.
TEST_F(MediaCommands, RemovingAnEntryRemovesItsPreparedFiles) {
  // Prepared files lie in a folder named after the entry's id, and the second entry's folder is
  // there to show that only the removed entry loses its own.
  quesk::testing::write_text(context.previews / ids[0] / "proxy.mp4", "proxy");
  quesk::testing::write_text(context.previews / ids[1] / "thumbnails.jpg", "sheet");
  EXPECT_EQ(call("offline_remove_library_media", R"({"id":")" + ids[0] + R"("})"), R"(ok:{"deleted":true})");
  EXPECT_FALSE(fs::exists(context.previews / ids[0]));
  EXPECT_TRUE(fs::exists(context.previews / ids[1] / "thumbnails.jpg"));
  EXPECT_TRUE(fs::is_regular_file(root_ / "chosen" / "talk.mp4"));
}

TEST_F(MediaCommands, AStoreThatCannotOpenAnswersItsOwnSentence) {
  const fs::path blocked = root_ / "blocked";
  // A file now stands where the folder `local` would have to be made, so opening fails.
  quesk::testing::write_text(blocked / "local", "a file where the store's folder belongs");
  // The expected text is taken from opening the store directly, so the commands must pass it on
  // word for word, without the lead-in that refused() adds.
  const auto opened = open_document_store(blocked / "local");
  ASSERT_FALSE(opened.ok());
  context.app_data = blocked;
  EXPECT_EQ(call("list_account_media", "{}"), "error:" + opened.error());
  EXPECT_EQ(call("save_media_folder", R"({"name":"B-roll"})"), "error:" + opened.error());
}

TEST_F(MediaCommands, ADamagedStoreFileIsRefusedWithASentenceAndKeptAsItIs) {
  const fs::path damaged = root_ / "damaged";
  // SQLite looks for its own header at the start of the file and finds other bytes. The content
  // matters: an empty file would be taken for a new database.
  const std::string garbage(4096, '\x5a');
  quesk::testing::write_text(damaged / "local" / std::string(database_file_name), garbage);
  context.app_data = damaged;
  // One command reads and the other writes, and both have to stop at the opening with the same
  // sentence.
  for (const auto& [name, args] :
       {std::pair{"list_account_media", "{}"}, {"save_media_folder", R"({"name":"B-roll"})"}}) {
    const auto got = call(name, args);
    EXPECT_EQ(got, "error:The library file " + core::display_path(damaged / "local" / std::string(database_file_name)) +
                       " could not be read (file is not a database). If it is damaged, move it out of its folder and "
                       "QueskCut starts a new, empty library.")
        << name;
  }
  // Byte for byte the same, so neither command repaired, replaced or emptied a file the user may
  // still want to rescue.
  EXPECT_EQ(quesk::testing::read_text(damaged / "local" / std::string(database_file_name)), garbage);
}

}  // namespace
}  // namespace quesk::library::testing
