/*
 * Pins the exact command line build_pipeline_args makes from a Project, along with safe_file_stem
 * and write_source_chapters. The line has a fixed head ending in the --length value, then the
 * optional arguments, then a fixed tail from --first-pass on. The tests start from sample_project,
 * change a few options and compare the whole line, its optional part or one value. The chapter
 * tests also touch the disk: write_source_chapters leaves the JSON file that --chapters names, so
 * both must agree on its path.
 */
#include "engine/pipeline_args.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/paths.h"
#include "temp_folder.h"

namespace quesk::engine {
namespace {

using records::JobOptions;
using records::Project;
using Args = std::vector<std::string>;

Project sample_project() {
  Project project;
  project.source_path = "/videos/talk.mp4";
  project.job.working_directory = "/data/jobs/5f0c";
  project.options = records::default_job_options();
  // The default options ask for 9:16, which would add --aspect to each line. Without it the sample
  // has no optional arguments, so what a test finds there comes from its own change.
  project.options.aspect_ratios.clear();
  return project;
}

Args args_with(const std::function<void(JobOptions&)>& change) {
  Project project = sample_project();
  change(project.options);
  return build_pipeline_args(project);
}

// The optional arguments: everything between `--length <value>` and `--first-pass`.
Args optional_part(const Args& args) {
  const auto length = std::find(args.begin(), args.end(), "--length");
  const auto first_pass = std::find(args.begin(), args.end(), "--first-pass");
  // Both ends must exist and be in order before the range is built, as a backwards iterator pair
  // is undefined behaviour. The marker cannot be mistaken for an empty list, which several rows
  // expect.
  if (length == args.end() || first_pass == args.end() || length + 2 > first_pass) return {"<malformed>"};
  return {length + 2, first_pass};
}

std::string value_of(const Args& args, std::string_view option) {
  const auto found = std::find(args.begin(), args.end(), option);
  // An option standing last has no value and counts as absent, which also keeps the read inside
  // the vector.
  return found == args.end() || found + 1 == args.end() ? "<absent>" : *(found + 1);
}

// The sample project's whole command line: its fixed arguments around `optional`.
Args whole_line(const std::string& count, const std::string& length, const Args& optional) {
  Args args{"pipeline",        "/videos/talk.mp4",
            "--output",        "/data/jobs/5f0c",
            "--preset",        "podcast",
            "--caption-style", "spotlight",
            "--pace",          "natural",
            "--model",         "large-v3",
            "--count",         count,
            "--length",        length};
  args.insert(args.end(), optional.begin(), optional.end());
  args.insert(args.end(), {"--first-pass", "--format", "json", "--log-json", "--exit-with-parent"});
  return args;
}

// More than one range is needed to see the comma that joins them: these give 1000-5000,8000-12000.
const std::vector<records::ClipRange> two_ranges{{1000, 5000}, {8000, 12000}};

TEST(PipelineArgs, FullCommandLineInOrder) {
  Project project = sample_project();
  // One chapter is enough to add --chapters. Its path is worked out from the working directory,
  // and the file need not exist for the line to be built.
  project.source_chapters = {{"Intro", 0, 5000}};
  JobOptions& o = project.options;
  o.clip_length = "short";
  // The 3 asked for here appears as --count 1, because the combined range below makes a single
  // clip.
  o.clip_count = 3;
  o.aspect_ratios = {"9:16", "1:1"};
  o.clip_ranges = {{0, 60000}};
  o.combine_clip_ranges = true;
  // The padding here and around the logo path below is gone from the expected line.
  o.layout = " split ";
  o.pin_first_speaker = true;
  o.allowed_layouts = std::vector<std::string>{"split", "single"};
  o.language = "en";
  o.translate = {"de", "fr"};
  o.prompt = "the funny bits";
  o.brand_highlight = "#ff0";
  o.brand_text = "#fff";
  o.brand_outline = "#000";
  o.brand_uppercase = true;
  o.brand_scale = 1.25;
  o.brand_logo_path = " /brand/logo.png ";
  o.brand_logo_corner = "top_left";
  o.brand_logo_scale = 0.2;
  o.brand_logo_opacity = 1.0;
  o.brand_music_path = "/brand/music.mp3";
  o.brand_music_gain = -12.5;
  o.brand_ducking = false;
  o.brand_hook_card = true;
  o.brand_hook_seconds = 2.0;
  o.subject_tracking = false;
  o.captions = false;
  o.transcribe = false;
  o.preview = true;
  // Set so that the comparison proves that neither the kit id nor describe_clips leaves a trace on
  // the line.
  o.brand_kit_id = 4;
  o.describe_clips = true;
  EXPECT_EQ(build_pipeline_args(project), whole_line("1", "short",
                                                     {"--chapters",
                                                      "/data/jobs/5f0c/source-chapters.json",
                                                      "--aspect",
                                                      "9:16,1:1",
                                                      "--span",
                                                      "0-60000",
                                                      "--combine-spans",
                                                      "--layout",
                                                      "split",
                                                      "--pin-first-speaker",
                                                      "--allowed-layouts",
                                                      "split,single",
                                                      "--language",
                                                      "en",
                                                      "--translate",
                                                      "de,fr",
                                                      "--prompt",
                                                      "the funny bits",
                                                      "--brand-highlight",
                                                      "#ff0",
                                                      "--brand-text",
                                                      "#fff",
                                                      "--brand-outline",
                                                      "#000",
                                                      "--brand-uppercase",
                                                      "true",
                                                      "--brand-scale",
                                                      "1.25",
                                                      "--logo",
                                                      "/brand/logo.png",
                                                      "--logo-corner",
                                                      "top_left",
                                                      "--logo-scale",
                                                      "0.2",
                                                      "--logo-opacity",
                                                      "1",
                                                      "--music",
                                                      "/brand/music.mp3",
                                                      "--music-gain",
                                                      "-12.5",
                                                      "--no-ducking",
                                                      "--hook-card",
                                                      "--hook-seconds",
                                                      "2",
                                                      "--no-subject-tracking",
                                                      "--no-captions",
                                                      "--no-transcription",
                                                      "--preview"}));
}

TEST(PipelineArgs, PlainProjectHasOnlyTheFixedArguments) {
  EXPECT_EQ(build_pipeline_args(sample_project()), whole_line("5", "auto", {}));
}

// The count of 5 is the sample's own. It becomes 1 for the exact length "full", while "Full" and
// "full " stay at 5, and for combined ranges when there is at least one range: combining an empty
// list changes nothing.
TEST(PipelineArgs, ClipCountIsOneForAWholeVideoOrCombinedRanges) {
  const struct {
    const char* clip_length;
    std::vector<records::ClipRange> ranges;
    bool combine;
    const char* count;
  } cases[] = {
      {"full", {}, false, "1"},         {"Full", {}, false, "5"},        {"full ", {}, false, "5"},
      {"auto", two_ranges, false, "5"}, {"auto", two_ranges, true, "1"}, {"auto", {}, true, "5"},
  };
  for (const auto& c : cases) {
    const Args args = args_with([&](JobOptions& o) {
      o.clip_length = c.clip_length;
      o.clip_ranges = c.ranges;
      o.combine_clip_ranges = c.combine;
    });
    EXPECT_EQ(value_of(args, "--count"), c.count)
        << c.clip_length << " ranges " << c.ranges.size() << " combine " << c.combine;
  }
}

// Some options depend on another: corner, scale and opacity need a logo path that is not blank,
// gain and --no-ducking need music, and --hook-seconds needs the hook card to be true, not merely
// unset. Without that they are left out silently.
TEST(PipelineArgs, OptionalArgumentsFollowTheirConditions) {
  // Numbers use the fewest digits that read back as the same double, and no exponent: 0.1 + 0.2
  // gives 0.30000000000000004, 1e-7 gives 0.0000001 and 1.0 gives 1.
  const struct {
    const char* what;
    std::function<void(JobOptions&)> change;
    // Blank text drops --layout, --language, --prompt and --logo, but brand text is passed exactly
    // as stored, even when empty, so an empty string differs from an unset one. Uppercase likewise
    // sends true or false, while a bare flag appears for one value only, such as --no-ducking when
    // ducking is false.
    Args expected;
  } cases[] = {
      {"separate ranges", [](JobOptions& o) { o.clip_ranges = two_ranges; }, {"--span", "1000-5000,8000-12000"}},
      {"combined ranges",
       [](JobOptions& o) {
         o.clip_ranges = two_ranges;
         o.combine_clip_ranges = true;
       },
       {"--span", "1000-5000,8000-12000", "--combine-spans"}},
      {"combine without ranges", [](JobOptions& o) { o.combine_clip_ranges = true; }, {}},
      {"blank layout", [](JobOptions& o) { o.layout = "   "; }, {}},
      {"blank language", [](JobOptions& o) { o.language = "  "; }, {}},
      {"blank prompt", [](JobOptions& o) { o.prompt = " \t "; }, {}},
      {"padded language", [](JobOptions& o) { o.language = " en "; }, {"--language", "en"}},
      {"empty allowed layouts", [](JobOptions& o) { o.allowed_layouts = std::vector<std::string>{}; }, {}},
      {"empty brand text", [](JobOptions& o) { o.brand_text = ""; }, {"--brand-text", ""}},
      {"brand text kept as stored", [](JobOptions& o) { o.brand_text = " #fff "; }, {"--brand-text", " #fff "}},
      {"uppercase off", [](JobOptions& o) { o.brand_uppercase = false; }, {"--brand-uppercase", "false"}},
      {"whole brand scale", [](JobOptions& o) { o.brand_scale = 1.0; }, {"--brand-scale", "1"}},
      {"fractional brand scale", [](JobOptions& o) { o.brand_scale = 0.75; }, {"--brand-scale", "0.75"}},
      {"shortest digits", [](JobOptions& o) { o.brand_scale = 0.1 + 0.2; }, {"--brand-scale", "0.30000000000000004"}},
      {"no exponent", [](JobOptions& o) { o.brand_scale = 1e-7; }, {"--brand-scale", "0.0000001"}},
      {"logo options without a logo",
       [](JobOptions& o) {
         o.brand_logo_corner = "top_left";
         o.brand_logo_scale = 0.5;
         o.brand_logo_opacity = 0.5;
       },
       {}},
      {"blank logo path",
       [](JobOptions& o) {
         o.brand_logo_path = "  ";
         o.brand_logo_corner = "top_left";
       },
       {}},
      {"logo with an empty corner",
       [](JobOptions& o) {
         o.brand_logo_path = "/logo.png";
         o.brand_logo_corner = "";
       },
       {"--logo", "/logo.png", "--logo-corner", ""}},
      {"music, ducking unset", [](JobOptions& o) { o.brand_music_path = "/m.mp3"; }, {"--music", "/m.mp3"}},
      {"music, ducking off",
       [](JobOptions& o) {
         o.brand_music_path = "/m.mp3";
         o.brand_music_gain = 3.0;
         o.brand_ducking = false;
       },
       {"--music", "/m.mp3", "--music-gain", "3", "--no-ducking"}},
      {"music, ducking on",
       [](JobOptions& o) {
         o.brand_music_path = "/m.mp3";
         o.brand_ducking = true;
       },
       {"--music", "/m.mp3"}},
      {"ducking off without music",
       [](JobOptions& o) {
         o.brand_ducking = false;
         o.brand_music_gain = 3.0;
       },
       {}},
      {"hook seconds, card off",
       [](JobOptions& o) {
         // False rather than unset, so a check that only asks whether the option has a value would
         // be caught.
         o.brand_hook_card = false;
         o.brand_hook_seconds = 3.0;
       },
       {}},
      {"hook seconds, card unset", [](JobOptions& o) { o.brand_hook_seconds = 3.0; }, {}},
      {"hook card alone", [](JobOptions& o) { o.brand_hook_card = true; }, {"--hook-card"}},
      {"cloud-only options stay off the line",
       [](JobOptions& o) {
         o.brand_kit_id = 9;
         o.describe_clips = false;
       },
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(optional_part(args_with(c.change)), c.expected) << c.what;
}

// The stored choice is ignored: tiny goes in and large-v3 comes out.
TEST(PipelineArgs, ModelIsAlwaysTheOneTheEngineRuns) {
  EXPECT_EQ(value_of(args_with([](JobOptions& o) { o.model = "tiny"; }), "--model"), "large-v3");
}

TEST(PipelineArgs, RelativePathsReachTheEngineAbsolute) {
  Project project = sample_project();
  project.source_path = "-talk.mp4";  // never to be taken for an option
  project.job.working_directory = "jobs/1";
  const auto args = build_pipeline_args(project);
  // Index 1 is the source and index 3 the value of --output, as pipeline and --output take 0 and
  // 2. Joined to the current folder, the source no longer begins with a dash.
  EXPECT_EQ(args[1], (std::filesystem::current_path() / "-talk.mp4").string());
  EXPECT_EQ(args[3], (std::filesystem::current_path() / "jobs/1").string());
}

// The byte 0xFF is never valid in UTF-8, so it must come out as U+FFFD and not as a raw byte in
// the argument.
TEST(PipelineArgs, PathsWithInvalidBytesAreWrittenAsText) {
  Project project = sample_project();
  project.source_path = "/videos/\xff.mp4";
  EXPECT_EQ(build_pipeline_args(project)[1], "/videos/\xEF\xBF\xBD.mp4");
}

TEST(PipelineArgs, AProjectStoredWithoutTranscriptionAsksForNoCaptions) {
  Project project = sample_project();
  // Puts back the untouched defaults, including the 9:16 ratio that sample_project clears, which
  // is why --aspect is expected below.
  project.options = records::default_job_options();
  project.options.transcribe = false;
  project.options.captions = false;
  project.options.describe_clips = false;
  project.options.brand_text = "#fff";
  // The count belongs to the fixed head, so 7 must not show up in the optional part.
  project.options.clip_count = 7;
  EXPECT_EQ(optional_part(build_pipeline_args(project)),
            (Args{"--aspect", "9:16", "--brand-text", "#fff", "--no-captions", "--no-transcription"}));
}

// Ü and é are dropped, not replaced by U and e, and so are spaces and punctuation. The limit of 64
// counts the characters kept, not those read: the 64 dashes cost nothing, then ab and 62 of the 70
// sevens fill the stem. A title with nothing left becomes unnamed, so the stem is not empty.
TEST(SafeFileStem, KeepsAsciiLettersAndDigits) {
  const struct {
    std::string title;
    std::string stem;
  } cases[] = {
      {"Über café - 2024!", "bercaf2024"},
      {"???", "unnamed"},
      {"", "unnamed"},
      {std::string(100, 'q'), std::string(64, 'q')},
      {std::string(64, '-') + "ab" + std::string(70, '7'), "ab" + std::string(62, '7')},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_file_stem(c.title), c.stem) << c.title;
}

// Adds nothing to the fixture but a suite name of its own; root_ comes from TempFolderTest.
class SourceChapters : public testing::TempFolderTest {};

TEST_F(SourceChapters, WrittenCompactIntoTheWorkFolder) {
  Project project = sample_project();
  project.job.working_directory = root_ / "jobs" / "5f0c";
  // The accent and the quotes test the encoding: é stays as plain UTF-8, the quotes are escaped,
  // and the members come in the order title, start_ms, end_ms without spaces between them.
  project.source_chapters = {{"Intro", 0, 5000}, {"Café \"talk\"", 5000, 90000}};
  const auto file = project.job.working_directory / "source-chapters.json";
  testing::write_text(file, "an older, longer file that must not leave a tail behind");

  const auto written = write_source_chapters(project);
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(
      testing::read_text(file),
      R"([{"title":"Intro","start_ms":0,"end_ms":5000},{"title":"Café \"talk\"","start_ms":5000,"end_ms":90000}])");
  // Ties the writer and the command line together: the engine is pointed at the very file that was
  // just written.
  EXPECT_EQ(value_of(build_pipeline_args(project), "--chapters"), core::display_path(file));
}

TEST_F(SourceChapters, NothingIsWrittenForAProjectWithoutChapters) {
  Project project = sample_project();
  project.job.working_directory = root_ / "jobs" / "5f0c";
  ASSERT_TRUE(write_source_chapters(project).ok());
  // Without chapters not even the working folder is created. This has to be checked before the
  // older file is put there further down.
  EXPECT_FALSE(std::filesystem::exists(project.job.working_directory));
  EXPECT_EQ(value_of(build_pipeline_args(project), "--chapters"), "<absent>");

  // An older file stays where it is.
  const auto file = project.job.working_directory / "source-chapters.json";
  testing::write_text(file, "[]");
  // The call succeeds without removing the leftover. As the check above shows, a project without
  // chapters has no --chapters on its line, so nothing there refers to that file.
  ASSERT_TRUE(write_source_chapters(project).ok());
  EXPECT_EQ(testing::read_text(file), "[]");
}

TEST_F(SourceChapters, FailureNamesTheFileAndTheSystemError) {
  // A regular file in place of the parent folder makes the write fail for every user, even root,
  // which a permission bit would not.
  testing::write_text(root_ / "occupied", "a file where the jobs folder should be");
  Project project = sample_project();
  project.job.working_directory = root_ / "occupied" / "5f0c";
  project.source_chapters = {{"Intro", 0, 5000}};
  const auto written = write_source_chapters(project);
  ASSERT_FALSE(written.ok());
  const std::string prefix =
      "could not write " + core::display_path(project.job.working_directory / "source-chapters.json") + ": ";
  // Only the start is compared in full, since the system's wording and error number differ between
  // platforms. The last check merely asks that the system error part is there.
  EXPECT_EQ(written.error().substr(0, prefix.size()), prefix);
  EXPECT_NE(written.error().find("(os error "), std::string::npos) << written.error();
}

}  // namespace
}  // namespace quesk::engine
