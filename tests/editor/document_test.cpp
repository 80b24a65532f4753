// The audio, frame and media sections and the whole document, with the files
// they look at made in a fresh folder.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "editor/clip_document.h"
#include "editor/sections.h"
#include "temp_folder.h"

namespace quesk::editor {
namespace {

namespace fs = std::filesystem;

Value parse(std::string_view text) { return json::parse_value(text).value(); }
std::string compact(const Value& value) { return json::write_value(value); }
// An empty pointer gives the whole value. "(absent)" keeps a missing member apart from one that is
// there and null.
std::string part_of(const Value& value, const char* pointer) {
  const Value* found = at(value, pointer);
  return found ? compact(*found) : "(absent)";
}

// Records made here share one id, so the tests tell them apart by path.
records::ProjectMedia media_item(std::string path) {
  records::ProjectMedia media;
  media.id = core::Uuid::parse("11111111-2222-4333-8444-555555555555").value();
  media.kind = "audio";
  media.name = "Song";
  media.path = std::move(path);
  return media;
}

TEST(AudioSection, LayersMusicMixAndCleanUp) {
  const char* default_mix = R"({"effects":{"gainDb":0.0,"muted":false},"music":{"gainDb":0.0,"muted":false},)"
                            R"("speech":{"gainDb":0.0,"muted":false},"voiceover":{"gainDb":0.0,"muted":false}})";
  // Two records share the path a.wav but get different beats below. The layer is expected to show
  // 100 and 200, so the first record with a matching path wins.
  std::vector<records::ProjectMedia> media = {media_item("a.wav"), media_item("a.wav"), media_item("m.mp3"),
                                              media_item("d.mp3")};
  media[0].beats_ms = {100, 200};
  media[1].beats_ms = {999};
  media[3].duration_ms = 610;

  // Members of the wrong type fall back to defaults instead of failing the section: from_ms "9"
  // gives 0.0 and muted 1 gives false. A layer that is the number 5 still becomes a default layer,
  // which keeps the numbering of those after it, while an envelope point that is not an object is
  // dropped. A negative from_ms passes through as it is.
  const struct {
    const char* what;
    const char* spec;
    const char* pointer;
    std::string expected;
  } cases[] = {
      {"no audio", "{}", "",
       std::string(
           R"({"cleanup":{"compress":false,"denoise":false,"enhance":false,"normalize":false},"layers":[],"mix":)") +
           default_mix + R"(,"music":null,"speechGainDb":0.0})"},
      {"a number then a layer", R"({"audio":{"layers":[5,{"path":"a.wav","kind":""}]}})", "/layers",
       R"([{"beatsMs":[],"envelope":[],"fadeInMs":0.0,"fadeOutMs":0.0,"fromMs":0.0,"gainDb":0.0,"id":"layer-0",)"
       R"("kind":"voiceover","muted":false,"path":"","range":{"end":0.0,"start":0.0},"url":"asset://localhost/"},)"
       R"({"beatsMs":[100,200],"envelope":[],"fadeInMs":0.0,"fadeOutMs":0.0,"fromMs":0.0,"gainDb":0.0,"id":"layer-1",)"
       R"("kind":"","muted":false,"path":"a.wav","range":{"end":0.0,"start":0.0},"url":"asset://localhost/a.wav"}])"},
      {"from 250", R"({"audio":{"layers":[{"from_ms":250}]}})", "/layers/0/fromMs", "250.0"},
      {"from 250.0", R"({"audio":{"layers":[{"from_ms":250.0}]}})", "/layers/0/fromMs", "250.0"},
      {"from -40", R"({"audio":{"layers":[{"from_ms":-40}]}})", "/layers/0/fromMs", "-40.0"},
      {"from text", R"({"audio":{"layers":[{"from_ms":"9"}]}})", "/layers/0/fromMs", "0.0"},
      {"muted as 1", R"({"audio":{"layers":[{"muted":1}]}})", "/layers/0/muted", "false"},
      {"an envelope", R"({"audio":{"layers":[{"envelope":[{"at_ms":0,"gain_db":-6},"x",{"at_ms":900}]}]}})",
       "/layers/0/envelope", R"([{"atMs":0.0,"gainDb":-6.0},{"atMs":900.0,"gainDb":0.0}])"},
      {"empty music", R"({"audio":{"music":{}}})", "/music",
       R"({"beatsMs":[],"ducking":true,"durationMs":null,"fadeInMs":0.0,"fadeOutMs":0.0,"gainDb":-18.0,"path":"","url":"asset://localhost/"})"},
      {"null music", R"({"audio":{"music":null}})", "/music", "null"},
      {"music that is a number", R"({"audio":{"music":3}})", "/music/gainDb", "-18.0"},
      {"ducking off", R"({"audio":{"music":{"ducking":{"enabled":false}}}})", "/music/ducking", "false"},
      {"music without a duration", R"({"audio":{"music":{"path":"m.mp3"}}})", "/music/durationMs", "null"},
      {"music with a duration", R"({"audio":{"music":{"path":"d.mp3"}}})", "/music/durationMs", "610"},
      {"the mix", R"({"audio":{"mix":{"music":{"gain_db":-3,"muted":true},"speech":4}}})", "/mix",
       R"({"effects":{"gainDb":0.0,"muted":false},"music":{"gainDb":-3.0,"muted":true},)"
       R"("speech":{"gainDb":0.0,"muted":false},"voiceover":{"gainDb":0.0,"muted":false}})"},
      {"clean-up", R"({"audio":{"cleanup":{"denoise":true,"enhance":"yes","other":true}}})", "/cleanup",
       R"({"compress":false,"denoise":true,"enhance":false,"normalize":false})"},
  };
  for (const auto& c : cases) EXPECT_EQ(part_of(audio_section(parse(c.spec), media), c.pointer), c.expected) << c.what;
}

class FrameSection : public testing::TempFolderTest {};

TEST_F(FrameSection, SizesZonesManualFramingMarkerAndFiller) {
  // The first segment names a media file, so it is not used for turning keyframe times into source
  // times, although its output range covers 150 as well. The second has none and is the one that
  // counts.
  const std::string segments =
      R"("source":{"span":{"start":100},"edit":{"segments":[{"media":0,"output":{"start":0,"end":500},"source":{"start":0}},)"
      R"({"output":{"start":0,"end":300},"source":{"start":420}}]}})";
  // Builds a spec with one keyframe and gives back the time the section reports for it, so that
  // version, manual framing and time can be varied alone.
  const auto keyframe_at = [&](const std::string& version, const char* manual, double time) {
    const std::string spec = "{" + version + segments + R"(,"frame":{"manual":)" + manual +
                             R"(,"reframe":{"keyframes":[{"time":)" + json::format_float(time) + "}]}}}";
    return (part_of(frame_section(parse(spec), {}), "/keyframes/0/timeMs"));
  };
  // From version 7 on, keyframe times are passed on as they stand, and 7.0 counts as 7.
  for (const char* version : {R"("version":7,)", R"("version":7.0,)", R"("version":12,)"})
    EXPECT_EQ(keyframe_at(version, "{}", 150), "150.0") << version;
  // Any other version, or none, has its times converted: 150 lies 150 into the second segment,
  // whose source starts at 420, and less the span's start of 100 that makes 470.
  for (const char* version : {R"("version":6,)", R"("version":6.5,)", R"("version":-1,)", R"("version":"7",)", ""})
    EXPECT_EQ(keyframe_at(version, "{}", 150), "470.0") << version;
  // The end of a segment still belongs to it: 420 + 300 - 100 is 620.
  EXPECT_EQ(keyframe_at("", "{}", 300), "620.0") << "a time at a segment's end";
  EXPECT_EQ(keyframe_at("", "{}", 800), "800.0") << "outside every segment";
  EXPECT_EQ(keyframe_at("", "3", 150), "150.0") << "no manual framing";

  // An empty spec still gives a full section, so these are the defaults a reader of the section
  // can count on.
  EXPECT_EQ(compact(frame_section(parse("{}"), {})),
            R"({"aspectRatio":"9:16","cropHeight":1.0,"cropWidth":1.0,"fallback":null,"filler":null,"frameStrip":0.0,)"
            R"("height":1920.0,"keyframes":[],"layout":"blurred_background","manual":null,"marker":null,"panes":[],)"
            R"("safeZones":{"bottom":0.18,"left":0.05,"right":0.12,"top":0.08},"subjectCoverage":0.0,"width":1080.0})");

  // Whole numbers are asked for where the expected text has them: an aspect width of 4.0 is
  // ignored for the default 9, and source_ms of -5 or 12.5 becomes 0. Marker times are cut towards
  // zero instead, so 123.9 gives 123 and -2.5 gives -2. A manual keyframe that is no object
  // becomes a default one, while such a marker point is dropped. Safe zones are filled in one by
  // one, so setting top keeps the other three.
  const struct {
    const char* what;
    const char* spec;
    const char* pointer;
    const char* expected;
  } cases[] = {
      {"an aspect width of 4.0", R"({"frame":{"reframe":{"aspect_ratio":{"width":4.0,"height":5}}}})", "/aspectRatio",
       R"("9:5")"},
      {"manual keyframes",
       R"({"version":7,"frame":{"manual":{"keyframes":[{"source_ms":-5},{"source_ms":12.5},3,)"
       R"({"source_ms":40,"center":{"x":0.2},"punch":2}],"zoom":2}}})",
       "/manual",
       R"({"automatic":"blurred_background","keyframes":[{"punch":1.0,"sourceMs":0,"x":0.5,"y":0.5},)"
       R"({"punch":1.0,"sourceMs":0,"x":0.5,"y":0.5},{"punch":1.0,"sourceMs":0,"x":0.5,"y":0.5},)"
       R"({"punch":2.0,"sourceMs":40,"x":0.2,"y":0.5}],"zoom":2.0})"},
      {"marker paths", R"({"frame":{"marker":{"paths":[[{"time":123.9,"x":1},{"time":-2.5},4],"x"]}}})", "/marker",
       R"({"paths":[[{"size":0.0,"timeMs":123,"x":1.0,"y":0.0},{"size":0.0,"timeMs":-2,"x":0.0,"y":0.0}],[]]})"},
      {"zones, coverage, fallback",
       R"({"frame":{"width":720,"reframe":{"safe_zones":{"top":0.1},"subject_coverage":0.5,"fallback":{}}}})", "",
       R"({"aspectRatio":"9:16","cropHeight":1.0,"cropWidth":1.0,"fallback":{},"filler":null,"frameStrip":0.0,)"
       R"("height":1920.0,"keyframes":[],"layout":"blurred_background","manual":null,"marker":null,"panes":[],)"
       R"("safeZones":{"bottom":0.18,"left":0.05,"right":0.12,"top":0.1},"subjectCoverage":0.5,"width":720.0})"},
  };
  for (const auto& c : cases) EXPECT_EQ(part_of(frame_section(parse(c.spec), {}), c.pointer), c.expected) << c.what;

  // Filler: a missing file keeps its name, a present one with a record whose proxy is gone.
  const fs::path filler = root_ / "below.mp4";
  testing::write_text(filler, "v");
  records::ProjectMedia below = media_item(filler.string());
  below.name = "Below";
  // This file is never made, so the record names a proxy that must come out as null.
  below.proxy_path = (root_ / "gone.mp4").string();
  below.duration_ms = 4000;
  const auto filler_of = [&](const std::string& path, const char* from) {
    return (part_of(
        frame_section(parse(R"({"frame":{"filler":{"path":")" + path + R"(","from_ms":)" + from + "}}}"), {below}),
        "/filler"));
  };
  // No such file and no record for it: the name is the last part of the path, the url is null, and
  // the negative start becomes 0.
  EXPECT_EQ(filler_of("/nowhere/x.mp4", "-4"),
            R"({"durationMs":null,"fromMs":0,"name":"x.mp4","path":"/nowhere/x.mp4","proxyUrl":null,"url":null})");
  // A start of 2.5 is not a whole number and counts as 0.
  EXPECT_EQ(filler_of(filler.string(), "2.5").find(R"("fromMs":0)") != std::string::npos, true);
  // With the file present, its name and duration come from the record with the same path.
  EXPECT_EQ(filler_of(filler.string(), "300"), R"({"durationMs":4000,"fromMs":300,"name":"Below","path":")" +
                                                   filler.string() + R"(","proxyUrl":null,"url":"asset://localhost/)" +
                                                   filler.string() + R"("})");
  EXPECT_EQ(filler_of(root_.string(), "0").find(R"("url":null)") != std::string::npos, true) << "a folder";
}

class ClipDocument : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    project_.id = core::Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e").value();
    project_.name = "Talk";
    project_.job.working_directory = root_ / "job";
    project_.job.state = records::JobState::completed;
    project_.job.source_duration_ms = 90000;
    // The clips folder is not made here, so the clip's video and spec are missing until a test
    // writes them.
    fs::create_directories(project_.job.working_directory);
    records::Clip clip;
    clip.rank = 3;
    clip.title = "First";
    clip.hashtags = {"a", "b"};
    clip.excerpt = "Hello";
    clip.score = 0.5;
    clip.path = root_ / "clips" / "c.mp4";
    clip.spec_path = root_ / "clips" / "c.spec.json";
    project_.clips = {clip};
  }

  Value build(const char* spec, const char* audio = nullptr) {
    // A local value, because build_clip_document takes the audio by pointer. A null pointer means
    // there is no audio analysis at all, which is not the same as an empty one.
    const Value audio_value = audio ? parse(audio) : Value();
    return build_clip_document(project_, 3, parse(spec), audio ? &audio_value : nullptr);
  }

  records::Project project_;
};

TEST_F(ClipDocument, TheTwentyFourMembersOfAPlainClip) {
  const Value document = build(R"({"source":{"span":{"start":1000,"end":5000}}})");
  std::vector<std::string> names;
  for (const auto& [name, value] : document.items()) names.push_back(name);
  // The members come out in alphabetical order, so a new one belongs at its place in this list and
  // not at the end.
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "audio",  "brollSlots", "capabilities", "captions", "clip",    "cover",    "edit",        "editedAtMs",
                "follow", "frame",      "markers",      "media",    "origin",  "overlays", "preparing",   "project",
                "render", "revision",   "sequence",     "shapes",   "silence", "source",   "transcribed", "waveform"}));
  // The id is the project's id with the rank after it.
  EXPECT_EQ(
      part_of(document, "/clip"),
      R"({"description":null,"excerpt":"Hello","hashtags":["a","b"],"id":"0f8fad5b-d9cb-469f-a165-70867728950e-3",)"
      R"("rank":3,"score":0.5,"scored":true,"title":"First"})");
  EXPECT_EQ(part_of(document, "/source"),
            R"({"durationMs":90000,"frameRate":null,"height":0,"spanEndMs":5000.0,"spanStartMs":1000.0,"width":0})");
  // needsRender is false although the clip's file does not exist, since this spec carries neither
  // a render digest nor an edit time to compare with. The url is given without looking for the
  // file.
  EXPECT_EQ(
      part_of(document, "/render"),
      R"({"coverUrl":null,"failure":null,"needsRender":false,"previewMadeAt":null,"previewUrl":null,"progress":null,)"
      R"("url":"asset://localhost/)" +
          std::string(percent_encode_path(project_.clips[0].path.string())) + R"(","working":false})");
  EXPECT_EQ(
      part_of(document, "/capabilities"),
      R"({"canAddMedia":true,"canChangeAspectRatio":true,"canFindFootage":true,"canFollow":false,"canPreview":true,"rerenderable":true})");
  EXPECT_EQ(part_of(document, "/project"), R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","name":"Talk"})");
  // A single thing that is not there is null.
  for (const char* pointer : {"/waveform", "/silence", "/follow", "/cover", "/editedAtMs", "/preparing"})
    EXPECT_EQ(part_of(document, pointer), "null") << pointer;
  // A list with nothing in it is empty and not null, so the page can walk through it without a
  // check.
  for (const char* pointer : {"/sequence", "/media", "/overlays", "/markers", "/shapes", "/brollSlots"})
    EXPECT_EQ(part_of(document, pointer), "[]") << pointer;
  EXPECT_EQ(part_of(document, "/revision"), "0");
  EXPECT_EQ(part_of(document, "/origin"), R"("generated_clip")");
  EXPECT_EQ(part_of(document, "/transcribed"), "true");
}

TEST_F(ClipDocument, OriginSourceAndSequence) {
  // Ranges chosen by hand make the clip an upload and also mean it was not scored.
  project_.options.clip_ranges = {records::ClipRange{1000, 2000}};
  EXPECT_EQ(part_of(build("{}"), "/origin"), R"("manual_upload")");
  EXPECT_EQ(part_of(build("{}"), "/clip/scored"), "false");
  // Cleared so that clip_length stands alone: a full-length clip has the upload origin too, yet
  // still counts as scored.
  project_.options.clip_ranges.clear();
  project_.options.clip_length = "full";
  EXPECT_EQ(part_of(build("{}"), "/origin"), R"("manual_upload")");
  EXPECT_EQ(part_of(build("{}"), "/clip/scored"), "true");

  const fs::path media_json = project_.job.working_directory / "media.json";
  // A quarter turn swaps the coded sides, so 1920x1080 is shown as 1080x1920. The nominal rate of
  // 0/1 is of no use, and the average rate is taken instead.
  testing::write_text(media_json, R"({"video":{"rotation":"quarter","coded_width":1920,"coded_height":1080,)"
                                  R"("nominal_frame_rate":{"numerator":0,"denominator":1},)"
                                  R"("average_frame_rate":{"numerator":30000,"denominator":1001}}})");
  EXPECT_EQ(part_of(build("{}"), "/source/width"), "1080");
  EXPECT_EQ(part_of(build("{}"), "/source/height"), "1920");
  EXPECT_EQ(build("{}")["source"]["frameRate"].get<double>(), 30000.0 / 1001.0);
  // The rate stored with the job goes before the one in media.json.
  project_.job.source_frame_rate = 25;
  EXPECT_EQ(part_of(build("{}"), "/source/frameRate"), "25.0");
  // A width written as 1920.0 is not a whole number and counts as 0, without spoiling the height
  // beside it.
  testing::write_text(media_json, R"({"video":{"rotation":"none","coded_width":1920.0,"coded_height":1080}})");
  EXPECT_EQ(part_of(build("{}"), "/source/width"), "0");
  EXPECT_EQ(part_of(build("{}"), "/source/height"), "1080");
  // Stored 853x479 with 4:3 pixels: the stage is laid out for the picture players show, as the file is drawn.
  testing::write_text(media_json, R"({"video":{"rotation":"none","coded_width":853,"coded_height":479,)"
                                  R"("width":1138,"height":480}})");
  // Where the file gives width and height, they go before coded_width and coded_height.
  EXPECT_EQ(part_of(build("{}"), "/source/width"), "1138");
  EXPECT_EQ(part_of(build("{}"), "/source/height"), "480");

  // The sequence is empty for a plain cut and has one entry for each segment otherwise. A speed
  // within a tiny distance of 1 is plain, and so are settings written out at their defaults, such
  // as linked audio or contrast 1.0. Segments that go back in the source, from 5000 to 1000, are
  // no plain cut, but two with the same start are. A filled media list counts as well, an empty
  // one does not.
  const struct {
    const char* spec;
    std::size_t entries;  // 0 for a plain cut
  } sequences[] = {
      {R"({"source":{"edit":{"segments":[{"speed":1.0000000005},{}]}}})", 0},
      {R"({"source":{"edit":{"segments":[{"speed":1.01}]}}})", 1},
      {R"({"source":{"edit":{"segments":[{"source":{"start":5000}},{"source":{"start":1000}}]}}})", 2},
      {R"({"source":{"edit":{"segments":[{"source":{"start":1000}},{"source":{"start":1000}}]}}})", 0},
      {R"({"source":{"media":["/m.mp4"],"edit":{"segments":[{}]}}})", 1},
      {R"({"source":{"media":[],"edit":{"segments":[{"audio":{"kind":"linked"},"framing":{"kind":"auto"}}]}}})", 0},
      {R"({"source":{"edit":{"segments":[{"colour":{"contrast":1.0,"look":null}}]}}})", 0},
      {R"({"source":{"edit":{"segments":[{"colour":{"look":"warm"}}]}}})", 1},
      {R"({"source":{"edit":{"segments":[{"transition":{"kind":"fade"}}]}}})", 1},
      {R"({"source":{"edit":{"segments":[{"audio":{"kind":"muted"}}]}}})", 1},
      {R"({"source":{"edit":{"segments":[{"framing":{"kind":"fit"}}]}}})", 1},
  };
  for (const auto& s : sequences) EXPECT_EQ(build(s.spec)["sequence"].size(), s.entries) << s.spec;

  // An empty removal is kept as a zero range with an empty reason, so removals keep their places,
  // and an output without a start begins at 0.
  EXPECT_EQ(
      part_of(build(R"({"source":{"edit":{"segments":[{"source":{"start":1,"end":2},"output":{"end":1}}],)"
                    R"("removals":[{"range":{"start":2,"end":3},"reason":"by_hand"},{}]}}})"),
              "/edit"),
      R"({"removals":[{"range":{"end":3.0,"start":2.0},"reason":"by_hand"},{"range":{"end":0.0,"start":0.0},"reason":""}],)"
      R"("segments":[{"output":{"end":1.0,"start":0.0},"source":{"end":2.0,"start":1.0}}]})");
}

TEST_F(ClipDocument, MarkersRevisionCoverWaveformAndSilence) {
  // Even the number 7 becomes a default marker, and the id is the marker's place in the list.
  EXPECT_EQ(
      part_of(build(R"({"markers":[{},7]})"), "/markers"),
      R"([{"atMs":0,"category":"general","description":"","durationMs":0,"id":"marker-0","name":"","notes":[],"resolved":false},)"
      R"({"atMs":0,"category":"general","description":"","durationMs":0,"id":"marker-1","name":"","notes":[],"resolved":false}])");
  // An empty category stays empty: "general" is filled in when the member is missing. A note that
  // is no object is dropped.
  EXPECT_EQ(part_of(build(R"({"markers":[{"at_ms":5,"category":"","notes":[{"text":"n"},1],"resolved":true}]})"),
                    "/markers/0"),
            R"({"atMs":5,"category":"","description":"","durationMs":0,"id":"marker-0","name":"",)"
            R"("notes":[{"atMs":0,"author":"","text":"n"}],"resolved":true})");
  // A revision must be a whole number of 0 or more. Anything else reads as 0, the same as a
  // document without one.
  for (const char* revision : {"3.0", "-1", R"("4")"})
    EXPECT_EQ(part_of(build((std::string(R"({"revision":)") + revision + "}").c_str()), "/revision"), "0");
  EXPECT_EQ(part_of(build(R"({"revision":4,"edited_at_ms":1200,"cover":{"at_ms":1.5}})"), "/revision"), "4");
  EXPECT_EQ(part_of(build(R"({"edited_at_ms":1200})"), "/editedAtMs"), "1200");
  // The cover time may have a fraction, but a text in its place leaves no cover.
  EXPECT_EQ(part_of(build(R"({"cover":{"at_ms":1.5}})"), "/cover"), R"({"atMs":1.5})");
  EXPECT_EQ(part_of(build(R"({"cover":{"at_ms":"1"}})"), "/cover"), "null");
  // The slots are handed on untouched, whatever their type.
  for (const char* slots : {R"("x")", "4", R"({"a":1})"})
    EXPECT_EQ(part_of(build((std::string(R"({"broll_slots":)") + slots + "}").c_str()), "/brollSlots"), slots);

  std::string levels = "[";
  // Each level is minus its index modulo 50, so a level in the result tells which window it came
  // from.
  for (int i = 0; i < 9000; ++i) levels += (i ? "," : "") + std::to_string(-(i % 50));
  levels += "]";
  const std::string audio = R"({"envelope":{"window":100,"levels_db":)" + levels +
                            R"(},"silence":[{"range":{"start":2000,"end":2100}},{"range":{"start":1,"end":2}}]})";
  const Value short_span = build(R"({"source":{"span":{"start":2050,"end":4020}}})", audio.c_str());
  // With windows of 100 ms, 2050 falls in window 20 and 4020 in window 40. Both ends are included,
  // which makes 21 levels.
  EXPECT_EQ(short_span["waveform"]["levelsDb"].size(), 21u);
  EXPECT_EQ(part_of(short_span, "/waveform/windowMs"), "100.0");
  EXPECT_EQ(part_of(short_span, "/waveform/detail"), "null");
  EXPECT_EQ(part_of(short_span, "/waveform/levelsDb/0"), "-20.0");
  // The first silence is cut to the span's start at 2050. The other, from 1 to 2, lies before the
  // span and is left out.
  EXPECT_EQ(part_of(short_span, "/silence"), R"([{"end":2100.0,"start":2050.0}])");
  const Value long_span = build(R"({"source":{"span":{"start":0,"end":900000}}})", audio.c_str());
  // The span covers 9000 windows, too many for the overview, so six are joined into one of 600 ms.
  EXPECT_EQ(part_of(long_span, "/waveform/windowMs"), "600.0");
  EXPECT_EQ(part_of(long_span, "/waveform/detail/windowMs"), "200.0");
  // The finer list joins two windows into one of 200 ms, so 9000 levels become 4500.
  EXPECT_EQ(long_span["waveform"]["detail"]["levelsDb"].size(), 4500u);
  // A span that runs backwards or is missing has no windows to show.
  for (const char* span : {R"({"source":{"span":{"start":5000,"end":1000}}})", "{}"})
    EXPECT_EQ(part_of(build(span, audio.c_str()), "/waveform"), "null") << span;
  // A window of 0 ms cannot divide the span, so there is no waveform.
  EXPECT_EQ(part_of(build("{}", R"({"envelope":{"window":0,"levels_db":[1]}})"), "/waveform"), "null");
  // Once there is an analysis, silence of the wrong type gives an empty list and not null.
  EXPECT_EQ(part_of(build("{}", R"({"silence":3})"), "/silence"), "[]");
}

TEST_F(ClipDocument, RenderStateAndCapabilities) {
  const fs::path clip_file = project_.clips[0].path;
  testing::write_text(clip_file, "mp4");
  // The digest of the last render lies beside the spec, with .rendered.json in place of
  // .spec.json, and is compared with the spec's render_digest.
  testing::write_text(root_ / "clips" / "c.rendered.json", R"({"spec_digest":"abc"})");
  EXPECT_EQ(part_of(build(R"({"render_digest":"abc"})"), "/render/needsRender"), "false");
  EXPECT_EQ(part_of(build(R"({"render_digest":"abd"})"), "/render/needsRender"), "true");
  // The digest files under both names hold a matching value, yet neither is used for a spec path
  // with another ending, so the clip counts as not rendered.
  project_.clips[0].spec_path = root_ / "clips" / "c.json";
  testing::write_text(root_ / "clips" / "c.json.rendered.json", R"({"spec_digest":"abc"})");
  EXPECT_EQ(part_of(build(R"({"render_digest":"abc"})"), "/render/needsRender"), "true") << "not a .spec.json";
  project_.clips[0].spec_path = root_ / "clips" / "c.spec.json";
  fs::remove(clip_file);
  EXPECT_EQ(part_of(build(R"({"render_digest":"abc"})"), "/render/needsRender"), "true") << "the clip file is gone";

  testing::write_text(clip_file, "mp4");
  // Sets the time the clip's file was last written, since a spec without a render digest is judged
  // by comparing that time with its edit time.
  const auto at_second = [&](std::int64_t seconds, int millis) {
    const std::chrono::sys_time<std::chrono::milliseconds> time{std::chrono::milliseconds(seconds * 1000 + millis)};
    fs::last_write_time(clip_file, std::chrono::file_clock::from_sys(time));
  };

  at_second(1700000000, 900);
  // The file is 400 ms newer than the edit and still counts as older: its time is taken in whole
  // seconds, and 1700000000000 is less than 1700000000500.
  EXPECT_EQ(part_of(build(R"({"edited_at_ms":1700000000500})"), "/render/needsRender"), "true");
  at_second(1700000001, 0);
  // One whole second on, the file's time of 1700000001000 is past the edit.
  EXPECT_EQ(part_of(build(R"({"edited_at_ms":1700000000500})"), "/render/needsRender"), "false");

  project_.clips[0].cover_path = "C:\\clips\\a b.mp4";
  // Colons, backslashes and spaces are encoded. The cover is not looked for on disk, so its url is
  // given even for a path like this one.
  EXPECT_EQ(part_of(build("{}"), "/render/coverUrl"), R"("asset://localhost/C%3A%5Cclips%5Ca%20b.mp4")");
  project_.job.state = records::JobState::rendering;
  EXPECT_EQ(part_of(build("{}"), "/render/working"), "true");
  // No clip has rank 9, so there is no url, but working comes from the job and stays true.
  EXPECT_EQ(
      part_of(build_clip_document(project_, 9, parse("{}"), nullptr), "/render"),
      R"({"coverUrl":null,"failure":null,"needsRender":false,"previewMadeAt":null,"previewUrl":null,"progress":null,"url":null,"working":true})");
  // The rank and the id come from the argument, and the rest falls back to defaults instead of
  // failing.
  EXPECT_EQ(part_of(build_clip_document(project_, 9, parse("{}"), nullptr), "/clip"),
            R"({"description":null,"excerpt":"","hashtags":[],"id":"0f8fad5b-d9cb-469f-a165-70867728950e-9",)"
            R"("rank":9,"score":0.0,"scored":true,"title":null})");

  // Following needs the source file, a proxy.mp4 in the job's folder, and a source not marked as
  // removed. The lines below add these one at a time.
  project_.source_path = root_ / "talk.mp4";
  testing::write_text(project_.source_path, "v");
  EXPECT_EQ(part_of(build("{}"), "/capabilities/canFollow"), "false") << "no proxy";
  fs::create_directories(project_.job.working_directory / "proxy.mp4");
  EXPECT_EQ(part_of(build("{}"), "/capabilities/canFollow"), "false") << "a folder named proxy.mp4";
  // The folder has to go first, or no file of that name could be written.
  fs::remove(project_.job.working_directory / "proxy.mp4");
  testing::write_text(project_.job.working_directory / "proxy.mp4", "v");
  EXPECT_EQ(part_of(build("{}"), "/capabilities/canFollow"), "true");
  // Both files are still there, so the mark of removal alone is enough to turn following off.
  project_.source_removed_at_ms = 5;
  EXPECT_EQ(part_of(build("{}"), "/capabilities/canFollow"), "false");
}

TEST_F(ClipDocument, MediaEntries) {
  // The name mixes characters that must be encoded, the space and the colon, with - . _ ~ that
  // must stay as they are.
  const fs::path present = root_ / "a b:c-._~.mp4";
  testing::write_text(present, "v");
  records::ProjectMedia record = media_item(present.string());
  record.kind = "video";
  record.proxy_path = "/p.mp4";
  record.frame_rate = 30;
  record.audio_codec = "aac";
  record.peaks = {0.5};
  record.beats_ms = {7};
  record.width = 640;
  project_.media = {record};
  // Five entries go in and four come out, because the number 3 is no path and is skipped. The
  // indexes below count without it.
  const std::string spec = R"({"source":{"media":[")" + present.string() + R"(",3,"/gone/x.mov",")" + root_.string() +
                           R"(",")" + (root_ / "A B:C-._~.mp4").string() + R"("]}})";
  const Value media = build(spec.c_str())["media"];
  ASSERT_EQ(media.size(), 4u);
  EXPECT_EQ(
      compact(media[0]),
      R"({"audioChannels":null,"audioCodec":"aac","audioSampleRate":null,"beatsMs":[7],"durationMs":null,"failure":null,)"
      R"("frameRate":30.0,"hasAudio":true,"height":null,"id":"11111111-2222-4333-8444-555555555555","kind":"video",)"
      R"("name":"Song","path":")" +
          present.string() +
          R"(","peaks":[0.5],"proxyUrl":"asset://localhost//p.mp4","sizeBytes":null,"sourceUrl":null,"state":"ready",)"
          R"("thumbnailColumns":null,"thumbnailRows":null,"thumbnailsUrl":null,"url":"asset://localhost/)" +
          percent_encode_path(present.string()) + R"(","videoCodec":null,"width":640})");
  EXPECT_NE(compact(media[0]).find("a%20b%3Ac-._~.mp4"), std::string::npos);
  // Without a record, the id and the name are the last part of the path. The url is given even
  // though the file is missing.
  EXPECT_EQ(
      compact(media[1]),
      R"({"audioChannels":null,"audioCodec":null,"audioSampleRate":null,"beatsMs":[],"durationMs":null,)"
      R"("failure":"This file is not where the project last saw it.","frameRate":null,"hasAudio":true,"height":null,)"
      R"("id":"x.mov","kind":"video","name":"x.mov","path":"/gone/x.mov","peaks":[],"proxyUrl":null,"sizeBytes":null,)"
      R"("sourceUrl":null,"state":"missing","thumbnailColumns":null,"thumbnailRows":null,"thumbnailsUrl":null,)"
      R"("url":"asset://localhost//gone/x.mov","videoCodec":null,"width":null})");
  EXPECT_EQ(media[2]["state"], "missing") << "a folder";
  // Its state is not compared, because whether such a file is found depends on whether the file
  // system tells capitals apart.
  EXPECT_EQ(media[3]["kind"], "video") << "a path differing in case is not the record's";
  EXPECT_EQ(media[3]["audioCodec"], nullptr);
}

}  // namespace
}  // namespace quesk::editor
