// Every route, one step after another against one store: what it answers and
// what it refuses.

#include <map>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace quesk::library::testing {
namespace {

using M = Method;

// Sends requests through answer_route against a store that lives for one test and compares each
// result with a JSON pattern or an exact error text. One row of steps() is one request with its
// expected outcome; rows run from top to bottom and later ones rely on what earlier ones stored,
// so their order is part of the test. Ids handed out on the way are captured and put into later
// rows in place of {kit} and {folder}. Two further tests cover refusals that must leave the disk
// untouched, and ids made of quotes, dots or SQL.
struct Step {
  Method method;
  std::string path;
  // An empty object rather than empty text, because the body of a row is parsed as JSON even when
  // the route takes none.
  std::string body = "{}";
  std::vector<QueryPair> query = {};
  std::string answer = "";  // a pattern (see matches); empty when an error is expected
  // A text here decides how the row is judged: the request must then fail with exactly this
  // message, and the answer pattern is not looked at.
  std::string error = "";
  // Rows are filled by position, so this stands last and the many rows without files can leave it
  // out.
  std::vector<std::pair<std::string, std::string>> files = {};  // slot, file name under chosen/
};

// Compared as a whole with the error of a route, so a change of wording in the library has to be
// made here too.
constexpr std::string_view unavailable = "This account service is unavailable in Offline Edition.";

// Fills the placeholders of a row with captured ids: with {kit} captured as 3, "brand-kits/{kit}"
// becomes "brand-kits/3". In JSON text the quotes around a placeholder stay, so "id":{kit} turns
// into a number and "id":"{folder}" into a string. A placeholder that has not been captured yet is
// left as it stands.
std::string replace_all(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values) {
    // The search goes on behind the inserted value, so a value that contains its own placeholder
    // is not replaced again and the loop comes to an end.
    for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
      text.replace(at, name.size(), value);
    }
  }
  return text;
}

// The table is built once, on the first call, and handed out by reference. When adding a row,
// check what it leaves behind for those below: posting my-template raises the template count from
// 8 to 9, and the patch of media/m1 creates the media row that the folder and favourite rows work
// on. Deleting the folder then clears the folder_id of m1 but keeps its favourite mark, which a
// later row reads back.
const std::vector<Step>& steps() {
  // Stands above the table because the rows copy it while the table is being built.
  static const std::string u(unavailable);
  // Category and search act differently on the counts. With category gaming one template is
  // listed, yet "all" stays at 8; with q set to SHORTS, "all" drops to 1. That row also passes q
  // twice, and only youtube-shorts comes back although "bold" would fit bold-social, so the first
  // q applies, and upper or lower case does not matter.
  static const std::vector<Step> table = {
      // A fresh store: the seeded templates and nothing else.
      {M::get, "templates", "{}", {}, R"({
        "assets": [{"slug":"bold-social","id":"bold-social","built_in":true,"included":[]},
                   {"slug":"podcast-highlights"},
                   {"slug":"gaming-moments"},{"slug":"product-showcase"},{"slug":"motivational"},
                   {"slug":"youtube-shorts","layout":"<absent>","options":{"layout":"<absent>"}},
                   {"slug":"educational"},{"slug":"cinematic","subject_tracking":false}],
        "caption_styles": ["spotlight","bold_social","clean","karaoke","reveal","neon","boxed","contrast","headline",
                           "subtitle","warm","centred","ticker"],
        "corners": ["top_left","top_right","bottom_left","bottom_right"],
        "counts": {"all":8,"business":1,"education":1,"gaming":1,"marketing":2,"podcast":1,"social":2},
        "folders": [], "limits": {"logo_kb":4096,"music_kb":40960}, "next_cursor": null})"},
      {M::get,
       "templates",
       "{}",
       {{"category", "gaming"}},
       R"({"assets":[{"slug":"gaming-moments"}],"counts":{"all":8,"social":2}})"},
      {M::get,
       "templates",
       "{}",
       {{"category", "all"}, {"q", "SHORTS"}, {"q", "bold"}},
       R"({"assets":[{"slug":"youtube-shorts"}],"counts":{"all":1,"marketing":1}})"},
      {M::get, "templates", "{}", {{"q", "nothing like it"}}, R"({"assets":[],"counts":{"all":0}})"},
      {M::get, "templates/bold-social", "{}", {}, R"({"related":[],"template":{"id":"bold-social","built_in":true}})"},
      {M::get, "templates/cinematic/extra", "{}", {}, R"({"template":{"id":"cinematic"}})"},
      {M::get, "templates/", "{}", {}, "", "The local item was not found."},
      {M::get,
       "preferences",
       "{}",
       {},
       R"({"accent":"violet","auto_delete_source":false,"defaults":{},"locale":"en","notifications_enabled":true,
           "notifications_seen_at":null,"theme":"system","id":"<absent>"})"},
      {M::get, "preferences/anything", "{}", {}, R"({"theme":"system"})"},
      {M::get, "media-folders", "{}", {}, R"({"folders":[]})"},
      {M::get, "media-folders/x", "{}", {}, R"({"folders":[]})"},
      {M::get, "media-folder", "{}", {}, R"({"assets":[],"counts":{"all":0},"folders":[],"next_cursor":null})"},
      {M::get,
       "media",
       "{}",
       {{"purpose", "timeline"}},
       R"({"assets":[],"counts":{"all":0,"favorites":0,"recent":0},"folders":[],"next_cursor":null})"},
      {M::get, "brand-kits", "{}", {}, R"({"assets":[],"counts":{"all":0}})"},
      {M::get, "brand-kits/choices", "{}", {}, R"({"kits":[]})"},
      {M::get, "brand-kits/1", "{}", {}, "", "The local item was not found."},
      {M::get, "analytics", "{}", {{"days", "30"}}, "", u},
      {M::get, "Templates", "{}", {}, "", u},
      {M::get, "", "{}", {}, "", u},

      // Templates: the user's own, and the built-in ones that stay as they are.
      {M::post,
       "templates/my-template",
       R"({"name":"My template","category":"talk","built_in":true,"id":"x"})",
       {},
       R"({"template":{"id":"my-template","built_in":false,"name":"My template","category":"talk","included":[],
           "options":{"built_in":true,"category":"talk","id":"x","name":"My template"},"projects_count":0,
           "platforms":[],"accent":"violet"}})"},
      {M::patch,
       "templates/my-template",
       R"({"description":"Short."})",
       {},
       R"({"template":{"name":"My template","description":"Short.","options":{"description":"Short."}}})"},
      {M::get,
       "templates",
       "{}",
       {{"category", "talk"}},
       R"({"assets":[{"id":"my-template"}],"counts":{"all":9,"talk":1}})"},
      {M::patch,
       "templates/bold-social",
       R"({"name":"Mine now","built_in":false})",
       {},
       "",
       "Built-in templates cannot be changed. Duplicate it first."},
      {M::post, "templates", R"({"category":"talk"})", {}, "", "Enter a name of at most 120 characters."},
      {M::post, "templates", R"({"name":" \t "})", {}, "", "Enter a name of at most 120 characters."},
      {M::post, "templates", R"({"name":5})", {}, "", "Enter a name of at most 120 characters."},
      {M::post, "templates", "[]", {}, "", "The local record is invalid or too large."},
      {M::post, "templates", R"("text")", {}, "", "The local record is invalid or too large."},

      // Brand kits: stored under their row id, with the logo copied into the store.
      {M::post,
       "brand-kits",
       R"({"name":"Kit","caption_style":"  neon\t","logo_url":"/etc/passwd","logo_uuid":"x"})",
       {},
       R"({"id":"<integer>","name":"Kit","caption_style":"neon","logo_name":"logo.png","logo_corner":"top_right",
               "has_music":false,"music_uuid":null,"logo_scale":0.12,"music_gain":-18.0})",
       "",
       {{"logo", "logo.png"}}},
      {M::get, "brand-kits/{kit}", "{}", {}, R"({"kit":{"id":{kit},"name":"Kit","logo_name":"logo.png"}})"},
      {M::get, "brand-kits/choices", "{}", {{"q", "KI"}}, R"({"kits":[{"id":{kit}}]})"},
      {M::get, "brand-kits", "{}", {}, R"({"assets":[{"id":{kit}}],"counts":{"all":1,"custom":1}})"},
      {M::patch,
       "brand-kits/{kit}",
       R"({"remove_music":true,"hook_card":true})",
       {},
       R"({"id":{kit},"hook_card":true,"logo_name":"logo.png","music_uuid":null,"music_name":null,"music_path":null,
           "music_url":null,"has_music":false,"remove_music":true})"},
      {M::post,
       "brand-kits",
       R"({"name":"Big"})",
       {},
       "",
       "The selected asset exceeds the file size limit.",
       {{"logo", "big.png"}}},
      {M::post, "brand-kits", R"({"name":"Odd"})", {}, "", "Unsupported local asset.", {{"cover", "logo.png"}}},

      // Preferences: one document whatever the id; storage settings never come in this way.
      {M::patch,
       "preferences/anything",
       R"({"theme":"dark","processing":{"workspace":"/"},"id":"x"})",
       {},
       R"({"theme":"dark","processing":"<absent>","id":"<integer>","accent":"violet","name":"<absent>"})"},
      {M::get, "preferences", "{}", {}, R"({"theme":"dark","id":"<integer>","processing":"<absent>"})"},

      // Media folders, moves and favourites.
      {M::post, "media-folders", R"({"name":"  Clips  "})", {}, R"({"folder":{"name":"Clips"}})"},
      {M::post, "media-folders", R"({"name":"clips"})", {}, "", "A folder with that name already exists."},
      {M::patch, "media-folders/{folder}", R"({"name":"CLIPS"})", {}, R"({"folder":{"id":"{folder}","name":"CLIPS"}})"},
      {M::patch, "media-folders/", R"({"name":"Other"})", {}, "", "The folder was not found."},
      {M::post, "media-folders", R"({"name":"   "})", {}, "", "Enter a folder name of at most 120 characters."},
      {M::get, "media-folders", "{}", {}, R"({"folders":[{"id":"{folder}","name":"CLIPS"}]})"},
      {M::patch,
       "media/m1",
       R"({"name":"m1.mp4","local_path":"/etc/passwd","kind":"image","sizeBytes":5})",
       {},
       R"({"id":"<integer>","name":"m1.mp4","local_path":"<absent>","kind":"<absent>","sizeBytes":"<absent>"})"},
      {M::post, "media-folder", R"({"source":"upload","id":"m1","folder":"{folder}"})", {}, R"({"saved":true})"},
      {M::get, "media", "{}", {{"folder", "{folder}"}}, R"({"assets":[{"name":"m1.mp4","folder_id":"{folder}"}],
       "folders":[{"name":"CLIPS"}]})"},
      {M::post, "media-folder", R"({"source":"upload","id":"m1"})", {}, "", "Choose a folder."},
      {M::post, "media-folder", R"({"source":"upload","id":"m1","folder":7})", {}, "", "Choose a folder."},
      {M::post,
       "media-folder",
       R"({"source":"upload","id":"m1","folder":"nope"})",
       {},
       "",
       "The folder was not found."},
      {M::post, "media-folder", R"({"id":"m1","folder":null})", {}, "", "Choose a library file."},
      {M::post, "media-folder", R"({"source":"upload","id":5,"folder":null})", {}, "", "Choose a file."},
      {M::post, "media-folder", R"({"source":"upload","id":"nope","folder":null})", {}, "", "The media was not found."},
      {M::post,
       "media/favorite",
       R"({"source":"upload","id":"m1","favorited":"yes"})",
       {},
       "",
       "Choose a favorite state."},
      {M::post, "media/favorite", R"({"source":"upload","id":"m1","favorited":true})", {}, R"({"saved":true})"},
      {M::get,
       "media",
       "{}",
       {{"filter", "favorites"}},
       R"({"assets":[{"favorited":true}],"counts":{"all":1,"favorites":1,"recent":0}})"},
      {M::delete_, "media-folders/{folder}", "{}", {}, R"({"deleted":true})"},
      {M::get, "media/m1", "{}", {}, R"({"kit":{"folder_id":null,"favorited":true}})"},
      {M::delete_, "media-folders/{folder}", "{}", {}, "", "The folder was not found."},
      {M::post, "media-folder", R"({"source":"upload","id":"m1","folder":null})", {}, R"({"saved":true})"},

      // Deletions.
      {M::delete_, "templates", "{}", {}, "", "Choose an item."},
      {M::delete_, "templates/bold-social", "{}", {}, "", "Built-in templates cannot be deleted."},
      {M::delete_, "templates/my-template", "{}", {}, R"({"deleted":true})"},
      {M::get, "templates/my-template", "{}", {}, "", "The local item was not found."},
      {M::delete_, "templates/never-stored", "{}", {}, R"({"deleted":true})"},
      {M::delete_, "brand-kits/{kit}", "{}", {}, R"({"deleted":true})"},
      {M::delete_, "media/m1", "{}", {}, R"({"deleted":true})"},
      {M::delete_, "preferences/settings", "{}", {}, R"({"deleted":true})"},
      {M::get, "preferences", "{}", {}, R"({"theme":"system","id":"<absent>"})"},
      {M::delete_, "analytics/x", "{}", {}, "", u},

      // The account service's routes.
      {M::post, "credits/quote", "{}", {}, "", u},
      {M::post, "intelligence/prompt", "{}", {}, "", u},
      {M::post, "intelligence/suggestions", "[]", {}, "", u},
      {M::patch, "intelligence/key-words", "{}", {}, "", u},
      {M::post, "intelligence/translate", "{}", {}, "", u},
      {M::get, "templates", "{}", {}, R"({"counts":{"all":8}})"},
  };
  // The last row counts 8 templates again, which shows that my-template is gone. Deleting differs
  // by collection: a template that was never stored still answers deleted, while deleting the same
  // media folder a second time is an error.
  return table;
}

// Adds nothing to StoreTest but the suite name. Each test gets its own object and its own SetUp,
// so rows stored in one test are not there in the next.
class RouteTable : public StoreTest {};

// Walks the table with one store for all rows. A row with the wrong kind of outcome, an answer
// instead of an error or the reverse, ends the test at once, since later rows build on it; a wrong
// message or a wrong member is only recorded, and the walk goes on.
TEST_F(RouteTable, EveryRouteAnswersInTurn) {
  make_file("logo.png", 1000);
  // One byte over the limit for a logo: logo_kb is 4096, which makes 4194304 bytes, and this file
  // has 4194305. The 1000 bytes of logo.png are well within it.
  make_file("big.png", 4 * 1024 * 1024 + 1);
  // Maps a placeholder, braces included, to the latest id seen for it. It starts empty, so the
  // first rows are sent as written.
  std::map<std::string, std::string> captured;
  for (const Step& step : steps()) {
    const std::string label = "step " + step.path + " " + step.body;
    RouteRequest request{step.method, replace_all(step.path, captured), step.query};
    // The query in the request is a copy, so filling in ids here leaves the shared table as it
    // was.
    for (QueryPair& pair : request.query) pair.value = replace_all(pair.value, captured);
    std::vector<LocalFile> files;
    // Files are named relative to the folder that make_file writes to, so a name in a row needs a
    // matching make_file call at the top of this test.
    for (const auto& [slot, name] : step.files) files.push_back({slot, root_ / "chosen" / name});

    // Placeholders are filled in before parsing, because a bare {kit} is not valid JSON until a
    // number has taken its place.
    const auto answer = answer_route(store(), request, parse(replace_all(step.body, captured)), files);

    if (!step.error.empty()) {
      ASSERT_FALSE(answer.ok()) << label << " answered " << json::write_value(*answer);
      EXPECT_EQ(answer.error(), step.error) << label;
      // Skips the capture below, so the refused brand kit posts, the one with the large logo and
      // the one with the unknown slot, leave {kit} pointing at the first kit.
      continue;
    }
    ASSERT_TRUE(answer.ok()) << label << ": " << answer.error();
    // The pattern names only the members a row cares about, so an answer may hold more than is
    // written in the table.
    EXPECT_TRUE(matches(*answer, parse(replace_all(step.answer, captured)))) << label;
    // Applies to an answer with a member named exactly "folder", as creating and renaming a media
    // folder give. The lists have "folders" instead and leave the captured id alone.
    if (answer->contains("folder")) captured["{folder}"] = (*answer)["folder"]["id"].get<std::string>();
    // Compares the path as written in the row, so only creating a kit is caught here and not the
    // patch of "brand-kits/{kit}". The id arrives as an integer and becomes text, as it has to fit
    // into paths as well as JSON.
    if (step.method == M::post && step.path == "brand-kits") {
      captured["{kit}"] = std::to_string((*answer)["id"].get<std::int64_t>());
    }
  }
}

// Checks the order of work inside answer_route: a missing id, an unavailable route and a body that
// is not an object must each be refused from the request alone. The store object is made directly
// instead of through open_document_store, so nothing has been written for it beforehand.
TEST_F(RouteTable, RefusalsComeBeforeTheDatabaseIsOpened) {
  // Opening would create the database file in this folder.
  const DocumentStore nowhere(root_ / "empty");
  // The folder has to exist for the check at the end, as is_empty throws for a path that is
  // missing.
  fs::create_directory(nowhere.folder());
  // None of these refusals depends on a stored row. One that does, such as a media folder that is
  // not found, would need the database and does not belong in this list.
  const std::vector<Step> refused = {
      {M::delete_, "templates", "{}", {}, "", "Choose an item."},
      {M::delete_, "credits/x", "{}", {}, "", std::string(unavailable)},
      {M::get, "analytics", "{}", {{"days", "7"}}, "", std::string(unavailable)},
      {M::post, "intelligence/prompt", R"({"text":"x"})", {}, "", std::string(unavailable)},
      {M::patch, "templates/t", "[1]", {}, "", "The local record is invalid or too large."},
  };
  for (const Step& step : refused) {
    const auto answer = answer_route(nowhere, {step.method, step.path, step.query}, parse(step.body));
    ASSERT_FALSE(answer.ok()) << step.path;
    EXPECT_EQ(answer.error(), step.error) << step.path;
  }
  // Checked once after all rows, so a failure here tells that one of them created something but
  // not which.
  EXPECT_TRUE(fs::is_empty(nowhere.folder()));
}

// Ids come from the user; whatever they hold, they only ever name a row.
TEST_F(RouteTable, HostileIdsAreJustIds) {
  const std::vector<std::string> ids = {"a'b", "x' OR '1'='1", "..", "a?b=c", "100%", "; DROP TABLE documents"};
  const auto count_entries = [&] {
    // Counts files and folders at every depth below root_, including those of the database, which
    // SetUp has already opened.
    return std::distance(fs::recursive_directory_iterator(root_), fs::recursive_directory_iterator());
  };
  // Taken before the first id is used. An id that was treated as a path, such as "..", could show
  // up as an extra entry when this is compared at the end.
  const auto entries = count_entries();

  // Each id is written, read back through the repository and then looked up by its exact slug in
  // the table, so an id that was altered the same way on writing and reading would still be
  // noticed.
  for (const std::string& id : ids) {
    const std::string path = "templates/" + id;
    auto written = repository_write(store(), path, parse(R"({"name":"T"})"));
    ASSERT_TRUE(written.ok()) << id << ": " << written.error();
    EXPECT_EQ((*written)["template"]["id"], id);
    auto read = repository_read(store(), path, {});
    ASSERT_TRUE(read.ok()) << id << ": " << read.error();
    EXPECT_EQ((*read)["template"]["id"], id);
    EXPECT_EQ(body_of("templates", id).has_value(), true) << id;
    EXPECT_TRUE(matches(repository_read(store(), "media-folders/" + id, {}).value(), parse(R"({"folders":[]})")));
    // Unlike a template, a media folder is not created by writing to an id that does not exist, so
    // each of these ids must be refused.
    EXPECT_EQ(repository_write(store(), "media-folders/" + id, parse(R"({"name":"F"})")).error(),
              "The folder was not found.");
    // The id sits in the middle of the path here. The answer is about the kit and not about the
    // path, so the route was still recognised with the id in it.
    EXPECT_EQ(resolve_local_asset(store(), "brand-kits/" + id + "/file/logo").error(), "The brand kit was not found.");
    EXPECT_EQ(resolve_media_file(store(), id).error(), "The media was not found.");
  }
  // The 8 built-in templates plus one row for each of the 6 ids make 14, so no two ids ended up in
  // the same row.
  EXPECT_EQ(rows("templates").size(), 8 + ids.size());
  for (const std::string& id : ids) {
    // If an id were pasted into the SQL text, "x' OR '1'='1" could match every row. The count of 8
    // after this loop shows that each call removed one row and left the built-in ones.
    auto deleted = repository_delete(store(), "templates/" + id);
    ASSERT_TRUE(deleted.ok()) << deleted.error();
  }
  EXPECT_EQ(rows("templates").size(), 8u);
  EXPECT_EQ(count_entries(), entries);

  // A slash ends the id of a route; a folder id takes the whole rest of the path.
  ASSERT_TRUE(repository_write(store(), "templates/a/../../b", parse(R"({"name":"T"})")).ok());
  // Everything after the first slash is dropped, so the row is stored under "a", and the ".."
  // parts are not used to walk to "b".
  EXPECT_TRUE(body_of("templates", "a").has_value());
  EXPECT_EQ(repository_write(store(), "media-folders/../x", parse(R"({"name":"F"})")).error(),
            "The folder was not found.");
  // Only the extra "/x" differs from the path tried in the loop with "..", and it changes the
  // error: a path with a part too many is refused for its form, before any kit is looked for.
  EXPECT_EQ(resolve_local_asset(store(), "brand-kits/../file/logo/x").error(), "Unknown local asset.");
}

}  // namespace
}  // namespace quesk::library::testing
