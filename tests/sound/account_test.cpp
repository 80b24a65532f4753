// Stock sounds on the account road, against a scripted server on 127.0.0.1;
// a fetched sound is prepared by the real engine into a real project.

#include "sound/account.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "http_server.h"
#include "job_fixture.h"
#include "repository/project_store.h"

namespace quesk::sound {
namespace {

namespace fs = std::filesystem;
using jobs::test::JobsTest;
using test::HttpServer;
using test::RecordedRequest;
using test::ScriptedAnswer;

// Checks sound search, fetching and renaming against a TLS server on loopback whose answers the
// tests script. Server and client share one certificate set, made on first use: the server
// presents it, and the road from trusting() carries its authority, without which the handshake
// fails. Search tests compare the request sent and the sentence each status gives. Fetch tests
// follow a sound from download through preparation into the stored project, then show that a
// refused fetch leaves folder and project empty. The rename test needs no server, only a project
// record saved in a temporary folder.
const test::TestCertificates& certificates() {
  static const auto made = test::make_test_certificates({"sounds.test"});
  return made;
}

// The limit is a parameter so that a test can set it just below a small body, as 1999 against 2000
// bytes, instead of sending a huge one.
footage::Road trusting(std::uint64_t size_limit = sound_size_limit) {
  footage::Road road{.size_limit = size_limit};
  road.client.roots_pem = certificates().ca_pem;
  return road;
}

// The spaces around title and credit and the hyphen in the id are deliberate: later checks expect
// the name trimmed and the hyphen gone from the file name.
records::Sound rain(const std::string& download) { return {"s-1", "  Rain ", "p", download, 3000, "Jo "}; }

TEST(StockSounds, ASearchSendsItsAgentBearerAndBodyAndAnswersEachStatus) {
  ScriptedAnswer answer = ScriptedAnswer::text(200, R"({"sounds":[["s1","Rain","p","d",0,"Jo"]],"more":true})");
  // The handler captures the answer by reference, so assigning to it between calls changes what
  // the running server says next.
  HttpServer server([&](const RecordedRequest&) { return answer; }, certificates());
  const offline_settings::Credentials account{server.origin(), "secret-token"};
  auto found = search_sounds(account, "rain", "music", trusting());
  ASSERT_TRUE(found.ok()) << found.error();
  // A sound arrives as a bare array, so position alone decides which field a value fills.
  EXPECT_EQ(*found, (std::vector<records::Sound>{{"s1", "Rain", "p", "d", 0, "Jo"}}));
  const RecordedRequest sent = server.requests().at(0);
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.target, "/api/desktop/sounds");
  EXPECT_EQ(sent.header("authorization"), "Bearer secret-token");
  EXPECT_EQ(sent.header("user-agent"), "quesk-desktop/1.0.1");
  // The body is compared as text, so key order matters: kind comes before query although the call
  // passes the query first.
  EXPECT_EQ(sent.body, R"({"kind":"music","query":"rain"})");

  // A 401 has its own sentence and ignores the site's message. Other refusals repeat a message
  // word for word, outer spaces included, unless it is blank or the body is not JSON; then the
  // status line stands in. A 200 still fails when `sounds` is missing or given twice.
  const std::pair<ScriptedAnswer, std::string> cases[] = {
      {ScriptedAnswer::text(401, R"({"message":"ignored"})"),
       "This machine's access has been withdrawn; pair it again."},
      {ScriptedAnswer::text(403, R"({"message":"  Not for you "})"), "  Not for you "},
      {ScriptedAnswer::text(404, R"({"message":"   "})"), "The site answered with 404 Not Found."},
      {ScriptedAnswer::text(429, "slow down"), "The site answered with 429 Too Many Requests."},
      {ScriptedAnswer::text(460, ""), "The site answered with 460 <unknown status code>."},
      {ScriptedAnswer::text(200, R"({"other":[]})"), "error decoding response body: missing field `sounds`"},
      {ScriptedAnswer::text(200, R"({"sounds":[],"sounds":[]})"),
       "error decoding response body: duplicate field `sounds`"},
  };
  for (const auto& [scripted, sentence] : cases) {
    answer = scripted;
    auto refused = search_sounds(account, "rain", "music", trusting());
    ASSERT_FALSE(refused.ok()) << sentence;
    // Only the start is compared, which leaves room for detail after the sentence, such as a
    // position in the body.
    EXPECT_TRUE(refused.error().starts_with(sentence)) << refused.error();
  }
  // Without trusting() the client does not know the test authority, so the call fails before any
  // status is read and gets the unreachable sentence.
  auto untrusted = search_sounds(account, "rain", "music");
  ASSERT_FALSE(untrusted.ok());
  EXPECT_TRUE(untrusted.error().starts_with("The site could not be reached: ")) << untrusted.error();
}

TEST(StockSounds, TheAddressNamesTheExtension) {
  // Case is ignored, and related endings share one name: oga and opus give ogg, wave gives wav,
  // aac gives m4a. A query, fragment or closing slash is dropped first. An ending that is absent,
  // empty or unknown gives mp3, and so does a bare host.
  const std::pair<const char*, const char*> cases[] = {
      {"https://s.test/rain.OGA", "ogg"},
      {"https://s.test/rain.opus", "ogg"},
      {"https://s.test/rain.Wave", "wav"},
      {"https://s.test/rain.aac", "m4a"},
      {"https://s.test/rain", "mp3"},
      {"https://s.test/.mp3", "mp3"},
      {"https://s.test/rain.", "mp3"},
      {"https://s.test/rain.mp3x", "mp3"},
      {"https://s.test/track.flac?x=1", "flac"},
      {"https://s.test/a.ogg/", "ogg"},
      {"https://s.test/a.wav#t=1", "wav"},
      {"https://s.test", "mp3"},
  };
  for (const auto& [download, extension] : cases) EXPECT_EQ(sound_extension(download), extension) << download;
  // With title and credit both empty the separator still stands, with its two spaces.
  EXPECT_EQ(sound_media_name({"s", "", "p", "d", 0, ""}), " \u2014 ");
}

class FetchedSounds : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    project = create(engine_test::media().talk);
    ASSERT_EQ(queue.pop_next_queued(), project.id);  // the worker never runs here
    // The fixture only works out this path and does not create the folder; the fetch has to do
    // that.
    folder = context->paths.engine.tools.media_dir / project.id.to_string() / "stock";
  }

  records::Project project;
  fs::path folder;
};

TEST_F(FetchedSounds, ASoundBecomesAPreparedItemNamedAfterItsTitleAndCredit) {
  // Real audio is served because the engine has to read the download to prepare it; filler bytes
  // would fail there.
  const auto wav = std::make_shared<const std::string>(engine_test::read_text(engine_test::media().tone));
  HttpServer server([&](const RecordedRequest&) { return ScriptedAnswer{.body = wav}; }, certificates());
  // The query must survive in source_url yet stay out of the extension, so rain.wav?sig=1 is saved
  // as a .wav file.
  auto media = fetch_sound_into(*context, project.id, rain(server.url("/rain.wav?sig=1")), folder, trusting());
  ASSERT_TRUE(media.ok()) << media.error();
  EXPECT_EQ(media->name, "Rain \u2014 Jo");
  EXPECT_EQ(media->kind, "audio");
  EXPECT_EQ(media->source_url, server.url("/rain.wav?sig=1"));
  EXPECT_EQ(fs::path(media->path).parent_path(), folder);
  // The id s-1 appears as s1. What follows the last hyphen is left open, so the test does not
  // depend on it.
  EXPECT_TRUE(fs::path(media->path).filename().string().starts_with("stock-sound-s1-"));
  EXPECT_EQ(fs::path(media->path).extension(), ".wav");
  EXPECT_FALSE(media->peaks.empty());
  EXPECT_EQ(server.requests().at(0).header("user-agent"), "quesk-desktop/1.0.1");
  const auto stored = load(project.id).media;
  ASSERT_EQ(stored.size(), 1u);
  // The caller gets the same record that was saved, so it can be used without loading the project
  // again.
  EXPECT_EQ(stored[0], *media);
}

TEST_F(FetchedSounds, RefusedFetchesLeaveNoFileAndNoItem) {
  ScriptedAnswer answer;
  HttpServer server([&](const RecordedRequest&) { return answer; }, certificates());
  const auto body = std::make_shared<const std::string>(std::string(2000, 's'));
  const std::string too_large = "That file is larger than a clip could need. Pick a smaller one.";
  // 52428801 is 50 * 1024 * 1024 + 1, and that answer is cut after one byte, so the refusal must
  // come from the declared length. The chunked answer declares none, so the bytes have to be
  // counted: 2000 passes 1999. The last case is within the limit but stops at 500 of 2000 bytes,
  // so it must not be kept as a whole file.
  const struct {
    const char* label;
    ScriptedAnswer answer;
    std::uint64_t limit;
    std::string sentence;
  } cases[] = {
      {"not found", ScriptedAnswer::text(404, "no"), sound_size_limit,
       "That sound could not be fetched: the library answered 404 Not Found."},
      {"declared one byte over",
       {.headers = {{"Content-Length", "52428801"}}, .body = body, .cut_after = 1},
       sound_size_limit,
       too_large},
      {"streamed past a smaller limit", {.body = body, .chunked = true}, 1999, too_large},
      {"cut short", {.body = body, .cut_after = 500}, sound_size_limit, "That sound could not be fetched: "},
  };
  for (const auto& c : cases) {
    answer = c.answer;
    auto media = fetch_sound_into(*context, project.id, rain(server.url("/rain.mp3")), folder, trusting(c.limit));
    ASSERT_FALSE(media.ok()) << c.label;
    EXPECT_TRUE(media.error().starts_with(c.sentence)) << c.label << ": " << media.error();
    // is_empty throws on a missing path, so this also shows that the folder was made, even for a
    // 404, and that no partial file stayed in it.
    EXPECT_TRUE(fs::is_empty(folder)) << c.label;
  }
  EXPECT_TRUE(load(project.id).media.empty());

  // Plain http, or no address at all, is refused before any folder is made.
  const fs::path elsewhere = folder.parent_path() / "never";
  // The three are a wrong scheme, no scheme at all, and the right scheme without a host.
  for (const auto& download : {"http://sounds.test/rain.mp3", "rain.mp3", "https://"}) {
    auto media = fetch_sound_into(*context, project.id, rain(download), elsewhere, trusting());
    ASSERT_FALSE(media.ok()) << download;
    EXPECT_EQ(media.error(), "That sound is not somewhere this app fetches from.");
  }
  EXPECT_FALSE(fs::exists(elsewhere));
}

TEST(FetchedSound, IsNamedInItsProject) {
  // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer, and the
  // string holds the real path afterwards.
  auto pattern = (fs::temp_directory_path() / "quesk-sound-XXXXXX").string();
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
  // The sound sits second, so a rename that simply took the first item would show.
  project.media = {other, sound};
  ASSERT_TRUE(repository::save_project_record(library, project).ok());

  const std::string name = "Morning light \u2014 Ann Example";
  // The sound passed in still has its old name; its id finds the item, and the new name comes from
  // the last argument.
  auto named = update_project_for_sound(library, project.id, sound, name);
  ASSERT_TRUE(named.ok()) << named.error();
  EXPECT_EQ(named->name, name);
  const auto saved = repository::load_project(library, project.id);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(saved->media[0].name, "other.mp3");
  EXPECT_EQ(saved->media[1].name, name);

  // A sound the project does not hold changes nothing; a missing project is an error.
  records::ProjectMedia stranger = sound;
  // The stranger copies everything but the id, which proves that kind and name do not count as a
  // match.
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
}  // namespace quesk::sound
