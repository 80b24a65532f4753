// Brand kits saved with real files, and their files prepared for a run.

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/files.h"
#include "template_fixture.h"
#include "templates/brand_files.h"

namespace quesk::templates::testing {
namespace {

// Builds real media files under the test's folder and wraps the save and prepare commands, so a
// test deals in paths and JSON.
class BrandKits : public CommandsTest {
 protected:
  // A magenta PNG padded after its end to exactly `bytes`.
  fs::path picture(const std::string& name, std::size_t bytes = 0) {
    const fs::path file = root / name;
    // The format and codec are given outright, so the file holds PNG data whatever its name ends
    // in: named.gif below is a PNG under a .gif name.
    engine_test::make({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=magenta:s=64x64", "-frames:v", "1",
                       "-f", "image2", "-c:v", "png", file.string()});
    // Zero leaves the picture at its natural size. A size smaller than that would cut the PNG
    // short, so callers pass one well above it.
    if (bytes) {
      std::string content = engine_test::read_text(file);
      content.resize(bytes, '\0');
      EXPECT_FALSE(core::write_whole(file, content));
    }
    return file;
  }
  fs::path tone(const std::string& name) {
    const fs::path file = root / name;
    engine_test::make({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=d=1", file.string()});
    return file;
  }
  // A null kit makes a new one. An empty path leaves its argument out altogether instead of
  // sending an empty string.
  std::string save(const std::string& fields, const fs::path& logo = {}, const fs::path& music = {}) {
    json::Value args = {{"kit", nullptr}, {"fields", parse(fields)}};
    if (!logo.empty()) args["logo"] = logo.string();
    if (!music.empty()) args["music"] = music.string();
    return call("save_brand_kit", json::write_value(args));
  }
  // For saves that must succeed. A refusal is recorded as a failure and gives a null value, since
  // the error sentence is not JSON to be parsed.
  json::Value saved(const std::string& fields, const fs::path& logo = {}, const fs::path& music = {}) {
    const std::string got = save(fields, logo, music);
    EXPECT_TRUE(got.starts_with("ok:")) << got;
    return got.starts_with("ok:") ? parse(got.substr(3)) : json::Value();
  }
  std::string prepare(std::uint64_t kit, const json::Value& files) {
    return call("prepare_brand_kit", json::write_value(json::Value{{"kit", kit}, {"files", files}}));
  }
};

TEST_F(BrandKits, FilesAreCopiedIntoTheStoreUpToTheirLimit) {
  // 4'194'304 bytes is 4 x 1024 x 1024, the largest watermark accepted; one byte more is refused
  // further down.
  const json::Value kit =
      saved(R"({"name":"Studio","highlight":"#ff00ff"})", picture("logo.png", 4'194'304), tone("bed.wav"));
  const fs::path copy = kit["logo_path"].get<std::string>();
  // The copy lies in a folder named by its uuid and keeps the chosen file's name, so two files of
  // the same name cannot collide.
  EXPECT_EQ(copy, app_data / "local" / "assets" / kit["logo_uuid"].get<std::string>() / "logo.png");
  EXPECT_EQ(fs::file_size(copy), 4'194'304u);
  EXPECT_EQ(kit["logo_url"], kit["logo_path"]);
  EXPECT_EQ(kit["has_music"], true);
  EXPECT_EQ(kit["music_name"], "bed.wav");

  // Counted after the good save and before the refused one, so a record or file row left behind by
  // the refusal would show up as a difference.
  const auto kits = count_rows("SELECT count(*) FROM documents WHERE collection='brand-kits'");
  const auto files = count_rows("SELECT count(*) FROM files");
  EXPECT_EQ(save(R"({"name":"Too big"})", picture("large.png", 4'194'305)),
            "error:" + std::string("The selected asset exceeds the file size limit."));
  EXPECT_EQ(count_rows("SELECT count(*) FROM documents WHERE collection='brand-kits'"), kits);
  EXPECT_EQ(count_rows("SELECT count(*) FROM files"), files);

  // A removal wins over a file given in the same save.
  const json::Value removed = saved(R"({"name":"Plain","remove_logo":true})", picture("again.png"));
  for (const char* member : {"logo_uuid", "logo_name", "logo_path", "logo_url"})
    EXPECT_TRUE(removed[member].is_null()) << member;
}

TEST_F(BrandKits, ChosenFilesThatAreNotPicturesOrSoundAreRefusedBeforeTheStore) {
  // The shell takes the argument after the script as $0, so the path needs no quoting inside the
  // script itself.
  engine_test::make({"/bin/sh", "-c", "echo 'just words' > \"$0\"", (root / "logo.png").string()});
  const std::string watermark = "error:Choose a PNG, JPEG or WebP picture for the watermark.";
  const std::string music = "error:Choose an MP3, WAV, M4A or AAC file for the music bed.";
  fs::create_directories(root / "folder.png");
  // The name alone does not decide: text called logo.png is refused. Nor does the content alone:
  // PNG data called named.gif is refused too.
  const struct {
    fs::path logo, music;
    std::string answer;
  } cases[] = {
      {root / "logo.png", {}, watermark},                                   // text named as a picture
      {tone("tone.wav"), {}, watermark},                                    // sound given as the watermark
      {root / "folder.png", {}, watermark},                                 // not a file at all
      {{}, picture("cover.png"), music},                                    // a picture given as the music bed
      {{}, root / "quiet.mp3", "error:That file is not on this machine."},  // nothing there
      {picture("named.gif"), {}, watermark},  // a picture the engine reads, of a kind the form does not offer
  };
  for (const auto& c : cases) EXPECT_EQ(save(R"({"name":"K"})", c.logo, c.music), c.answer) << c.logo << c.music;
  // The store's folder was never made, which shows the files were judged before the database was
  // opened.
  EXPECT_FALSE(fs::exists(app_data / "local"));
}

TEST_F(BrandKits, ADeletedKitsIdIsNeverGivenAgain) {
  const auto first = saved(R"({"name":"One"})")["id"].get<std::int64_t>();
  const auto second = saved(R"({"name":"Two"})")["id"].get<std::int64_t>();
  EXPECT_GT(second, first);
  // The kit deleted is the one with the highest id. Numbering from the highest id still present
  // would hand the same number out again, and the next check would fail.
  EXPECT_EQ(call("delete_brand_kit", R"({"kit":)" + std::to_string(second) + "}"), R"(ok:{"deleted":true})");
  EXPECT_GT(saved(R"({"name":"Three"})")["id"].get<std::int64_t>(), second);
  EXPECT_EQ(answer("list_brand_kit_choices", "{}")["kits"].size(), 2u);
}

TEST_F(BrandKits, PreparationCopiesEachFileOnce) {
  const fs::path logo = picture("logo.png");
  const json::Value kit = saved(R"({"name":"Studio"})", logo, tone("bed.wav"));
  const std::uint64_t id = kit["id"].get<std::uint64_t>();
  const std::string logo_uuid = kit["logo_uuid"].get<std::string>();
  const std::string music_uuid = kit["music_uuid"].get<std::string>();
  const fs::path kit_folder = context.brand / std::to_string(id);
  const auto item = [](const std::string& collection, const std::string& uuid, const std::string& name) {
    return json::Value{{"collection", collection}, {"uuid", uuid}, {"name", name}};
  };
  const auto path_of = [&](const std::string& uuid, const std::string& name) {
    return (kit_folder / uuid / name).string();
  };

  // Asking for no files is a success with an empty answer, and it does not even create the brand
  // folder.
  EXPECT_EQ(prepare(id, json::Value::array()), "ok:{}");
  EXPECT_FALSE(fs::exists(context.brand));

  // An item may be an object or a list in the order collection, uuid, name; the two forms are
  // mixed here. The names are cleaned before they become paths: "..\logo.png" ends as "logo.png",
  // and "/:...", which has nothing usable in it, ends as "file".
  const json::Value both = parse(prepare(id, json::Value::array({item("logo", logo_uuid, "..\\logo.png"),
                                                                 json::Value::array({"music", music_uuid, "/:..."})}))
                                     .substr(3));
  EXPECT_EQ(both, (json::Value{{"logo", path_of(logo_uuid, "logo.png")}, {"music", path_of(music_uuid, "file")}}));
  // Compared with the file first chosen, so the bytes are followed through both copies, into the
  // store and out to the run's folder.
  EXPECT_EQ(engine_test::read_text(both["logo"].get<std::string>()), engine_test::read_text(logo));

  // A copy in place is used again without the store's file.
  fs::remove(kit["logo_path"].get<std::string>());
  // The store's logo is gone by now, so this can succeed only from the copy made by the earlier
  // call.
  EXPECT_EQ(prepare(id, json::Value::array({item("logo", logo_uuid, "logo.png")})),
            "ok:" + json::write_value(json::Value{{"logo", path_of(logo_uuid, "logo.png")}}));

  // Two items of one collection: the answer names the second.
  const json::Value twice =
      parse(prepare(id, json::Value::array({item("music", music_uuid, "a.wav"), item("music", music_uuid, "b.wav")}))
                .substr(3));
  // The answer is keyed by collection and holds one path for each, so b.wav takes the place of
  // a.wav.
  EXPECT_EQ(twice, (json::Value{{"music", path_of(music_uuid, "b.wav")}}));
  // Both items were still copied; a.wav is on disk although the answer no longer mentions it.
  EXPECT_TRUE(fs::is_regular_file(path_of(music_uuid, "a.wav")));
}

TEST_F(BrandKits, PreparationRefusals) {
  const json::Value kit = saved(R"({"name":"Studio"})", picture("logo.png"));
  const std::uint64_t id = kit["id"].get<std::uint64_t>();
  const std::string uuid = kit["logo_uuid"].get<std::string>();
  const auto item = [](const std::string& collection, const std::string& uuid, const std::string& name) {
    return json::Value{{"collection", collection}, {"uuid", uuid}, {"name", name}};
  };
  const std::string unavailable = "error:The file is unavailable.";
  // The first case puts an unknown collection before a valid logo, and the logo must not be copied
  // either. The others try a uuid that is a path, a well-formed uuid the kit does not hold, the
  // logo's uuid under music, and a kit that does not exist.
  const struct {
    std::uint64_t kit;
    json::Value files;
    std::string answer;
  } cases[] = {
      {id, json::Value::array({item("font", uuid, "a.ttf"), item("logo", uuid, "logo.png")}),
       "error:There is no brand kit file called \u201c" + std::string("font") + "\u201d."},
      {id, json::Value::array({item("logo", "../../x", "logo.png")}), unavailable},
      {id, json::Value::array({item("logo", "ABCDEF00-0000-4000-8000-000000000000", "logo.png")}), unavailable},
      {id, json::Value::array({item("music", uuid, "bed.wav")}), "error:" + std::string("The file is unavailable.")},
      {id + 100, json::Value::array({item("logo", uuid, "logo.png")}),
       "error:" + std::string("The brand kit was not found.")},
  };
  for (const auto& c : cases) EXPECT_EQ(prepare(c.kit, c.files), c.answer) << json::write_value(c.files);
  // None of the refusals may leave a folder behind, not even an empty one for the kit.
  EXPECT_FALSE(fs::exists(context.brand));
  // Joined to brand, "../../x" would land at this path; joined to brand/<kit id>, it would land in
  // the data folder, which the next line checks.
  EXPECT_FALSE(fs::exists(root / "x"));
  EXPECT_FALSE(fs::exists(app_data / "x"));

  // Too long a name for the file system: its sentence, and nothing outside the kit's folder.
  const std::string long_answer = prepare(id, json::Value::array({item("logo", uuid, std::string(300, 'n'))}));
  EXPECT_EQ(long_answer, "error:File name too long (os error 36)");
  // The uuid's folder was made before the copy failed, and no partial file may stay in it.
  EXPECT_TRUE(fs::is_empty(context.brand / std::to_string(id) / uuid));

  // A folder standing where the copy goes is not taken for the copy.
  fs::create_directories(context.brand / std::to_string(id) / uuid / "logo.png" / "inside");
  // A plain test for existence would take this folder for a finished copy and answer with its
  // path. Preparation has to fail instead.
  EXPECT_EQ(prepare(id, json::Value::array({item("logo", uuid, "logo.png")})), "error:Is a directory (os error 21)");

  // A removed watermark cannot be prepared any more.
  EXPECT_TRUE(call("save_brand_kit", R"({"kit":)" + std::to_string(id) + R"(,"fields":{"remove_logo":true}})")
                  .starts_with("ok:"));
  // A name not asked for before, because logo.png is now a folder and no finished copy can answer
  // for other.png.
  EXPECT_EQ(prepare(id, json::Value::array({item("logo", uuid, "other.png")})),
            "error:" + std::string("The file is unavailable."));
}

TEST_F(BrandKits, PreparationsAtOnceLeaveOneWholeCopy) {
  // Two million bytes make each copy take longer, so the runs are more likely to overlap.
  const fs::path logo = picture("logo.png", 2'000'000);
  const json::Value kit = saved(R"({"name":"Studio"})", logo);
  const std::uint64_t id = kit["id"].get<std::uint64_t>();
  // The extra pair of braces round the item makes "files" a list holding one object, not the
  // object itself.
  const std::string args = json::write_value(json::Value{
      {"kit", id}, {"files", {{{"collection", "logo"}, {"uuid", kit["logo_uuid"]}, {"name", "logo.png"}}}}});
  std::vector<std::future<std::string>> runs;
  for (int i = 0; i < 8; ++i)
    runs.push_back(std::async(std::launch::async, [&] { return call("prepare_brand_kit", args); }));
  std::vector<std::string> answers;
  for (auto& run : runs) answers.push_back(run.get());
  // Every run must give the same answer, so a run that loses the race still succeeds with the same
  // path.
  for (const auto& got : answers) EXPECT_EQ(got, answers.front());
  const fs::path folder = context.brand / std::to_string(id) / kit["logo_uuid"].get<std::string>();
  // Exactly one entry means no temporary file from any of the eight runs is left beside the copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_EQ(engine_test::read_text(folder / "logo.png"), engine_test::read_text(logo));
}

}  // namespace
}  // namespace quesk::templates::testing
