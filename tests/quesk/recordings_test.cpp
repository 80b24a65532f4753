// Recordings as phones, screen recorders and cameras make them: the run
// hears the track that holds the speech, reads the picture as players show
// it, and renders at a standard rate; one with nothing to hear says so.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <future>
#include <thread>

#include "core/files.h"
#include "core/json_record.h"
#include "engine_support.h"
#include "pipeline_runs.h"
#include "waiting.h"

namespace quesk::engine_test {
namespace {

// Each but the short talk made from the same spoken words, 12 s long.
struct Recordings {
  std::filesystem::path screen_two_tracks;  // a silent system track first, the microphone second
  std::filesystem::path silent;             // one track, and nothing on it
  std::filesystem::path wide_pixels;        // 960x720 stored, 4:3 pixels: 1280x720 shown, a square in the middle
  std::filesystem::path odd_444;            // 853x479, H.264 4:4:4
  std::filesystem::path odd_ffv1;           // 853x479, FFV1 in Matroska
  std::filesystem::path mixed_rates;        // 24 fps, then 60 fps
  std::filesystem::path phone;              // stored on its side with a rotation: upright, a bright band on top
  std::filesystem::path telephone;          // the sound sampled at 8 kHz
  std::filesystem::path short_talk;         // 4.5 s: silence, a few words, silence
};

// Every recording with_voice makes is cut to this length. The one with mixed rates is joined from
// two pieces of 6 s, so a longer value here needs longer pieces there.
constexpr int seconds = 12;
// The square's side as shown, in the middle of the 1280x720 picture.
constexpr int square_side = 240;

// A static local: the recordings are made on the first call, and later calls in the same process
// get the same object. The builder passed to shared_folder writes the files by name into `into`,
// and the return below finds them by the same names in the folder it gives back.
const Recordings& recordings() {
  static const Recordings made = [] {
    const auto folder = shared_folder("recordings", [](const std::filesystem::path& into) {
      const auto voice = into / "voice.wav";
      // "--" ends the options, so spoken words that begin with a dash are still read as text.
      make({"espeak-ng", "-s", "150", "-w", voice.string(), "--", media().spoken});
      const std::string length = std::to_string(seconds);
      // -stream_loop acts on the input that follows it and must stand before its -i. The voice
      // then repeats without end, so each output that uses it needs a -t to stop.
      const std::vector<std::string> looped_voice{"-stream_loop", "-1", "-i", "file:" + voice.string()};
      // Builds one ffmpeg command in the order ffmpeg needs: the picture's inputs, the voice, the
      // maps and length, the output options in `rest`, and the file last, because options apply to
      // the next file named.
      const auto with_voice = [&](std::vector<std::string> picture, std::vector<std::string> rest,
                                  const std::filesystem::path& file) {
        // The voice follows the picture's inputs; a picture made by a graph is its output [v].
        const auto voice_input = std::count(picture.begin(), picture.end(), "-i");
        const bool graph = std::count(picture.begin(), picture.end(), "-filter_complex") > 0;
        // The "-i" count is taken before the voice is added, which makes it the voice's own index,
        // since ffmpeg numbers inputs from 0. One picture input puts the voice at 1:a; the mixed
        // recording has two, so its voice is 2:a.
        picture.insert(picture.end(), looped_voice.begin(), looped_voice.end());
        picture.insert(picture.end(), {"-map", graph ? "[v]" : "0:v", "-map", std::to_string(voice_input) + ":a", "-t",
                                       length});
        picture.insert(picture.end(), rest.begin(), rest.end());
        picture.push_back("file:" + file.string());
        ffmpeg(picture);
      };
      const std::vector<std::string> h264{"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"};

      // Input 0 is the picture, 1 the silence and 2 the voice, mapped in that order. The silent
      // track comes first and is marked as the default, so a reader that takes the first or the
      // default track hears nothing.
      ffmpeg({"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=30", "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo",
              "-stream_loop", "-1", "-i", "file:" + voice.string(), "-map", "0:v", "-map", "1:a", "-map", "2:a", "-t",
              length, "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-disposition:a:0", "default",
              "-disposition:a:1", "0", "file:" + (into / "screen.mp4").string()});
      // Both the test picture and the silence are endless sources; -t is what ends the file.
      ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono",
              "-t", length, "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
              "file:" + (into / "silent.mp4").string()});
      // Drawn in stored pixels, each 4/3 as wide as it is tall: a square as shown is 3/4 as wide stored.
      const int stored_side = square_side * 3 / 4;
      // With a shown side of 240 the stored side is 180, placed at x = (960 - 180) / 2 = 390 and y
      // = (720 - 240) / 2 = 240. The 4/3 pixel shape set at the end stretches 960 to 1280 and 180
      // back to 240 when shown.
      with_voice({"-f", "lavfi", "-i",
                  "color=c=0x202020:s=960x720:r=25,drawbox=x=" + std::to_string((960 - stored_side) / 2) +
                      ":y=" + std::to_string((720 - square_side) / 2) + ":w=" + std::to_string(stored_side) +
                      ":h=" + std::to_string(square_side) + ":color=white:t=fill,setsar=4/3"},
                 h264, into / "wide-pixels.mp4");
      // With 4:2:0 colour, H.264 needs even sides; 4:4:4 keeps colour at full size, which lets
      // both sides stay odd.
      with_voice({"-f", "lavfi", "-i", "testsrc=size=853x479:rate=25"},
                 {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p", "-c:a", "aac"},
                 into / "odd-444.mp4");
      with_voice({"-f", "lavfi", "-i", "testsrc=size=853x479:rate=25"}, {"-c:v", "ffv1", "-c:a", "flac"},
                 into / "odd-ffv1.mkv");
      // The pieces hold 6 x 24 = 144 and 6 x 60 = 360 frames. The vfr mode keeps their own times;
      // a constant rate would repeat or drop frames and the change of rate would be gone.
      with_voice({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=24:duration=6", "-f", "lavfi", "-i",
                  "testsrc=size=640x360:rate=60:duration=6", "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]"},
                 {"-fps_mode", "vfr", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}, into / "mixed.mp4");
      // Upright, a bright band on top; stored turned a quarter, as a phone held upright stores it.
      const auto sideways = into / "sideways.mp4";
      // The band is drawn on the upright 360x640 picture first and the quarter turn comes last in
      // the chain, so what is encoded is 640x360.
      with_voice({"-f", "lavfi", "-i",
                  "color=c=0x202020:s=360x640:r=30,drawbox=x=0:y=0:w=360:h=120:color=white:t=fill,transpose=1"},
                 h264, sideways);
      // The streams are copied, not encoded again: the pixels stay on their side and the rotation
      // is carried beside them, for a reader to apply.
      ffmpeg({"-i", "file:" + sideways.string(), "-c", "copy", "-metadata:s:v:0", "rotate=90",
              "file:" + (into / "phone.mp4").string()});
      with_voice({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25"},
                 {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-ar", "8000"}, into / "telephone.mp4");
      const auto phrase = into / "phrase.wav";
      make({"espeak-ng", "-s", "150", "-w", phrase.string(), "--", "Nobody judges a book by its cover."});
      // The phrase starts after 0.7 s of silence, on every channel. apad adds silence after it
      // without end, so -t alone sets the length of 4.5 s, however long the phrase takes to say.
      ffmpeg({"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-i", "file:" + phrase.string(), "-map", "0:v",
              "-map", "1:a", "-af", "adelay=700:all=1,apad", "-t", "4.5", "-c:v", "libx264", "-preset", "ultrafast",
              "-c:a", "aac", "file:" + (into / "short-talk.mp4").string()});
    });
    // Filled by position in the order of the struct's fields. All of them are paths, so two in the
    // wrong order would still compile and the cases would test the wrong recordings.
    return Recordings{folder / "screen.mp4",   folder / "silent.mp4", folder / "wide-pixels.mp4",
                      folder / "odd-444.mp4",  folder / "odd-ffv1.mkv", folder / "mixed.mp4",
                      folder / "phone.mp4",    folder / "telephone.mp4", folder / "short-talk.mp4"};
  }();
  return made;
}

// Gray pixels of the clip's frame at 4 s, at `width` x `height`.
struct Frame {
  int width, height;
  std::vector<unsigned char> pixels;
  // Rows lie one after another: in a frame 90 wide, x = 5 and y = 2 is pixel 2 * 90 + 5 = 185. The
  // drawn white lies well above 160 and the dark 0x20 ground, about 32, well below. Neither
  // coordinate is checked, so both must be inside the frame.
  bool bright(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)] > 160; }
};

Frame frame_of(const std::filesystem::path& clip, int width, int height) {
  // The clip must last beyond 4 s for this frame to exist.
  return {width, height, frame_pixels(clip, 4, width, height)};
}

// The bright square's width over its height.
double square_shape(const Frame& f) {
  // The edges start inside out, so the first bright pixel sets all four. With no bright pixel they
  // stay that way and the answer is 0, which no check for a square accepts.
  int left = f.width, right = -1, top = f.height, bottom = -1;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (f.bright(x, y)) left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                          bottom = std::max(bottom, y);
  if (right < left || bottom < top) return 0;
  // Both edges are bright themselves, hence the + 1. In a 320x180 frame of the whole 1280x720
  // picture the square spans columns 130 to 189 and rows 60 to 119: 60 / 60 = 1. With the pixel
  // shape ignored it would keep its stored 180 / 240 = 0.75.
  return static_cast<double>(right - left + 1) / (bottom - top + 1);
}

// The share of bright pixels in rows [from, to) of the frame.
double bright_share(const Frame& f, int from, int to) {
  int bright = 0;
  for (int y = from; y < to; ++y)
    for (int x = 0; x < f.width; ++x) bright += f.bright(x, y);
  // `to` must be greater than `from`, or the division is by zero.
  return static_cast<double>(bright) / ((to - from) * f.width);
}

// Compares text, not values: the rate must be written as ffprobe reduces it, so "60/1" passes and
// "120/2" would not.
bool is_standard_rate(const std::string& rate) {
  const std::vector<std::string> standard{"24000/1001", "24/1",       "25/1",       "30000/1001",
                                          "30/1",       "50/1",       "60000/1001", "60/1"};
  return std::find(standard.begin(), standard.end(), rate) != standard.end();
}

// The output format leaves out section wrappers and key names, so what is printed is the bare
// value and a line end, which is trimmed. The exit code is not looked at: when nothing is printed
// the result is empty, which equals no expected rate.
std::string stream_member(const std::filesystem::path& file, const std::string& entry) {
  const auto run = run_program({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                "stream=" + entry, "-of", "default=nw=1:nk=1", "file:" + file.string()});
  std::string out = run.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(Recordings, EachGivesClipsOrTheSentenceThatSaysWhyNot) {
  const auto& r = recordings();
  const std::string no_speech_start = "No speech was heard in this recording, so there are no words to cut clips from.";
  struct Case {
    std::string name;
    std::filesystem::path source;
    std::vector<std::string> extra;
    std::string refused;  // the run's last sentence; empty when it cuts clips
    // May be empty; the loop then makes only the checks common to all clips.
    std::function<void(const std::filesystem::path& clip, const engine_test::Run& run, const std::filesystem::path& work)> check;
  };
  const std::vector<Case> cases{
      {"speech on the second track",
       r.screen_two_tracks,
       {},
       "",
       [](const std::filesystem::path& clip, const engine_test::Run& run, const std::filesystem::path& work) {
         const auto events = run.events();
         EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const json::Value& e) {
           return e["fields"]["message"] == "hearing sound track 2 of 2";
         })) << run.err;
         // Tracks are counted from 1 here, as in the message above, while ffmpeg would call this
         // one a:1.
         EXPECT_EQ(read_json(work / "audio.json")["sound_track"], 2);
         // The clip carries the voice, not the silent track.
         const auto level = run_program({"ffmpeg", "-nostdin", "-i", "file:" + clip.string(), "-map", "0:a", "-af",
                                         "volumedetect", "-f", "null", "-"});
         // volumedetect reports on the error stream. The mark is 12 characters long, so the number
         // starts at + 12, and stod stops at the " dB" after it. A silent track would measure far
         // below -30.
         const auto at = level.err.find("max_volume: ");
         ASSERT_NE(at, std::string::npos) << level.err;
         EXPECT_GT(std::stod(level.err.substr(at + 12)), -30.0) << level.err.substr(at, 30);
       }},
      {"silence only", r.silent, {}, no_speech_start, {}},
      {"4:3 pixels",
       r.wide_pixels,
       {"--aspect", "16:9", "--no-subject-tracking", "--no-captions"},
       "",
       [](const std::filesystem::path& clip, const engine_test::Run&, const std::filesystem::path&) {
         EXPECT_NEAR(square_shape(frame_of(clip, 320, 180)), 1.0, 0.1);
       }},
      {"853x479 in H.264 4:4:4", r.odd_444, {"--no-subject-tracking"}, "", {}},
      {"853x479 in FFV1", r.odd_ffv1, {"--no-subject-tracking"}, "", {}},
      {"24 and 60 fps pieces",
       r.mixed_rates,
       {"--no-subject-tracking"},
       "",
       [](const std::filesystem::path& clip, const engine_test::Run&, const std::filesystem::path&) {
         // The recording averages (144 + 360) / 12 = 42 frames a second, so this expects the
         // faster piece's rate and not the mean.
         EXPECT_EQ(stream_member(clip, "avg_frame_rate"), "60/1");
         EXPECT_TRUE(is_standard_rate(stream_member(clip, "r_frame_rate")));
       }},
      {"a phone held upright",
       r.phone,
       {"--no-subject-tracking", "--no-captions"},
       "",
       [](const std::filesystem::path& clip, const engine_test::Run&, const std::filesystem::path&) {
         // The band is 120 of 640 rows, which is 30 of 160 here. Rows 0 to 19 lie inside it and
         // rows 60 to 159 well below it, so a small shift or a soft edge does not matter, but a
         // picture left on its side or upside down fails.
         const auto frame = frame_of(clip, 90, 160);
         EXPECT_GT(bright_share(frame, 0, 20), 0.9);
         EXPECT_LT(bright_share(frame, 60, 160), 0.05);
       }},
      {"telephone sound",
       r.telephone,
       {"--no-subject-tracking"},
       "",
       [](const std::filesystem::path&, const engine_test::Run& run, const std::filesystem::path&) {
         // Sound sampled at 8000 Hz can hold frequencies up to half of that, the 4000 Hz the
         // message names.
         const auto events = run.events();
         EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const json::Value& e) {
           return e["level"] == "WARN" && e["fields"]["message"].get<std::string>().starts_with(
                                              "the sound is narrow-band (up to 4000 Hz");
         })) << run.err;
       }},
      // Shorter than the 5 s a short clip lasts at least, and its words end well before it does.
      {"a talk shorter than the clip length asked for",
       r.short_talk,
       {"--no-subject-tracking"},
       "",
       [](const std::filesystem::path& clip, const engine_test::Run&, const std::filesystem::path& work) {
         const auto outcome = outcome_in(work);
         const auto& warnings = (*outcome.clips.front().explanation)["warnings"];
         EXPECT_NE(std::find(warnings.begin(), warnings.end(), "The recording is shorter than the clip length asked for."),
                   warnings.end())
             << json::write_value(warnings);
         EXPECT_LT(video_facts(clip).duration_s, 4.5);
       }},
  };
  // Each case runs in a work folder of its own. A failed ASSERT in this loop ends the whole test,
  // so the cases after it are not run, while a failed EXPECT lets them go on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto work = temp_folder("recordings " + c.name) / "work";
    const auto run = run_engine(pipeline_args(c.source, work, c.extra));
    // A refused run must end with the error as its last event and leave no work folder. There is
    // no clip to look at, so the checks below are skipped.
    if (!c.refused.empty()) {
      EXPECT_NE(run.exit_code, 0);
      const auto events = run.events();
      ASSERT_FALSE(events.empty()) << run.err;
      EXPECT_EQ(events.back()["level"], "ERROR");
      EXPECT_TRUE(events.back()["fields"]["message"].get<std::string>().starts_with(c.refused)) << run.err;
      EXPECT_FALSE(std::filesystem::exists(work));
      continue;
    }
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto outcome = outcome_in(work);
    ASSERT_FALSE(outcome.clips.empty());
    const auto& clip = outcome.clips.front().path;
    // Every clip is an even-sided picture at a standard rate.
    const auto facts = video_facts(clip);
    EXPECT_EQ(facts.width % 2, 0);
    EXPECT_EQ(facts.height % 2, 0);
    EXPECT_EQ(facts.sample_aspect, "1:1");
    EXPECT_EQ(video_facts(work / "proxy.mp4").sample_aspect, "1:1");
    if (c.check) c.check(clip, run, work);
  }
}

TEST(Recordings, AFailureOnTheWayLeavesNoHalfMadeFolder) {
  const auto folder = temp_folder("failed on the way");
  const auto work = folder / "work";
  const auto pid_file = folder / "stand-in.pid";
  // ffmpeg stops while it prepares the video, after the run has begun to fill its folder.
  const ScopedVariable ffmpeg("QUESK_TOOLS__FFMPEG", hanging_ffmpeg(folder, "*speech.wav", pid_file).string());
  auto run = std::async(std::launch::async, [&] { return run_engine(pipeline_args(media().talk, work)); });
  ASSERT_TRUE(testing::wait_until([&] {
    // The line end shows that the whole number is written. Without it, 4127 could be read as 41
    // and the signal would go to another process.
    const auto pid = core::read_file(pid_file);
    return pid && pid->ends_with("\n");
  }));
  // Shows that the folder was there and partly filled before the kill; without this, its absence
  // at the end would prove nothing.
  EXPECT_TRUE(std::filesystem::exists(work / "source.json"));
  ::kill(std::stoi(read_text(pid_file)), SIGKILL);
  const auto stopped = run.get();
  EXPECT_EQ(stopped.exit_code, 1) << stopped.err;
  EXPECT_TRUE(stopped.last_err_line().find("ffmpeg could not prepare the video for analysis") != std::string::npos)
      << stopped.err;
  EXPECT_FALSE(std::filesystem::exists(work));
}

TEST(Recordings, EveryCommandAnswersHelpWithItsOwnOptions) {
  struct Case {
    std::string command;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases{
      {"pipeline", {"--output <value>", "--threads <value>", "--preset <value>", "--no-captions"}},
      {"probe", {"--format <value>"}},
      {"prepare", {"--into <value>", "--quick"}},
      {"edit", {"--format <value>", "--requests <value>"}},
      {"render", {"--preview", "--format <value>"}},
      {"export", {"--spec <value>", "--into <value>", "--work-dir <value>"}},
      {"track", {"--request <value>", "--work-dir <value>", "--threads <value>"}},
      {"doctor", {"--format <value>"}},
      {"models", {"--format <value>"}},
  };
  const auto endless = temp_folder("help") / "stdin";
  // The shell takes the pipe's path as $1, shifts it away and runs the rest with the pipe as
  // standard input. Opened with <> for both reading and writing, it neither waits for a writer nor
  // reaches an end. A command that does read is killed after 30 s, and its exit code fails the
  // check.
  ASSERT_EQ(::mkfifo(endless.c_str(), 0600), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Standard input is a pipe that never ends: a command that read it would wait for ever.
    const auto run = run_program({"timeout", "-s", "KILL", "30", "sh", "-c", "f=$1; shift; exec \"$@\" <> \"$f\"",
                                  "sh", endless.string(), QUESK_ENGINE_PATH, c.command, "--help"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("quesk " + c.command + ": ")) << run.out;
    EXPECT_NE(run.out.find("Usage: quesk " + c.command), std::string::npos) << run.out;
    // The two spaces before and the line end after make this match an option that closes its line,
    // not one that is followed by more text.
    for (const auto& option : c.options) EXPECT_NE(run.out.find("  " + option + "\n"), std::string::npos) << option;
  }
}

TEST(Recordings, AThreadCountAboveTheCoresIsHeldToThemWithAWarning) {
  const auto work = temp_folder("many threads") / "work";
  const auto run = run_engine(pipeline_args(media().talk, work, {"--no-transcription", "--no-subject-tracking"}, 9999));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto events = run.events();
  // The warning is known by its "asked" field, not its wording, so other warnings in the same run
  // are passed over.
  const auto warning = std::find_if(events.begin(), events.end(), [](const json::Value& e) {
    return e["level"] == "WARN" && e["fields"].contains("asked");
  });
  ASSERT_NE(warning, events.end()) << run.err;
  EXPECT_EQ((*warning)["fields"]["asked"], 9999);
  const auto used = (*warning)["fields"]["used"].get<unsigned>();
  // hardware_concurrency may answer 0 when the count is not known; the expected number is then 1.
  EXPECT_EQ(used, std::max(1u, std::thread::hardware_concurrency()));
  EXPECT_NE((*warning)["fields"]["message"].get<std::string>().find("using " + std::to_string(used)),
            std::string::npos);
}

}  // namespace
}  // namespace quesk::engine_test
