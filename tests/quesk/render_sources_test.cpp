// The engine's `render` of a clip the editor made of a real film, and of the
// same document over recordings as phones, screen recorders and cameras make
// them: each file plays the document's length, picture and sound, at a
// standard rate, and the first piece's sound is heard.

#include <gtest/gtest.h>

#include <regex>

#include "core/files.h"
#include "engine_support.h"

namespace quesk::engine_test {
namespace {

namespace fs = std::filesystem;

// A document of two pieces, 0.26 s and 7.5 s, letterboxed, with a music bed.
const fs::path film_document = fs::path(QUESK_TEST_DATA_DIR) / "film-two-pieces.spec.json";
const fs::path film = "/usr/share/doc/opencv-doc/examples/data/Megamind.avi";
constexpr double clip_seconds = 7.76;

std::string replaced(std::string text, const std::string& mark, const std::string& with) {
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + with.size()))
    text.replace(at, mark.size(), with);
  return text;
}

struct Stream {
  double seconds = 0;
  std::string rate;  // as ffprobe writes it, "30000/1001"
};

// The first stream of `kind` ("v" or "a") in `file`.
Stream stream_of(const fs::path& file, const std::string& kind) {
  const auto run = run_program({"ffprobe", "-v", "error", "-select_streams", kind + ":0", "-show_entries",
                                "stream=duration,r_frame_rate", "-of", "csv=p=0", "--", "file:" + file.string()});
  const auto comma = run.out.find(',');
  if (run.exit_code != 0 || comma == std::string::npos) return {};
  std::string rest = run.out.substr(comma + 1);
  rest.erase(rest.find_last_not_of(" \n") + 1);
  return {std::stod(rest), run.out.substr(0, comma)};
}

// The mean level of a file's sound from `from` for `length` seconds, in dB.
double mean_level_db(const fs::path& file, double from, double length) {
  const auto run = run_program({"ffmpeg", "-hide_banner", "-nostdin", "-ss", std::to_string(from), "-t",
                                std::to_string(length), "-i", "file:" + file.string(), "-vn", "-af", "volumedetect",
                                "-f", "null", "-"});
  std::smatch found;
  static const std::regex mean(R"(mean_volume: (-?[\d.]+|-inf) dB)");
  if (!std::regex_search(run.err, found, mean) || found[1] == "-inf") return -200;
  return std::stod(found[1]);
}

// A recording of 10 s: a test picture and a steady tone, as `output` options make it.
void make_recording(const fs::path& file, const std::string& size_and_rate, const std::vector<std::string>& output) {
  std::vector<std::string> args{"-f", "lavfi", "-i", "testsrc2=size=" + size_and_rate, "-f", "lavfi",
                                "-i", "sine=frequency=440:sample_rate=48000", "-t", "10"};
  args.insert(args.end(), output.begin(), output.end());
  args.push_back(file.string());
  ffmpeg(args);
}

TEST(RenderSources, TheFilmsClipAndItsDocumentOverEveryKindOfRecordingRenderWhole) {
  const auto folder = temp_folder("render-sources");
  // Silence, so that the level heard in the first piece is the recording's own.
  const auto music = folder / "music.mp3";
  ffmpeg({"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo", "-t", "40", "-c:a", "libmp3lame", music.string()});
  const auto phone = folder / "phone.mov";
  make_recording(phone, "1280x720:rate=30",
                 {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-metadata:s:v:0",
                  "rotate=90"});
  const auto camera = folder / "camera.ts";
  make_recording(camera, "720x576:rate=25", {"-c:v", "mpeg2video", "-q:v", "4", "-c:a", "mp2", "-f", "mpegts"});
  const auto ntsc = folder / "ntsc.mp4";
  make_recording(ntsc, "640x480:rate=30000/1001",
                 {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
  // A screen recorder's: 24 frames a second, then 60.
  const auto screen = folder / "screen.mp4";
  for (const auto& [rate, piece] : {std::pair{"24", "slow.mkv"}, std::pair{"60", "fast.mkv"}})
    make_recording(folder / piece, std::string("1280x720:rate=") + rate,
                   {"-t", "5", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
  ASSERT_TRUE(core::write_file_atomically(folder / "pieces.txt", "file 'slow.mkv'\nfile 'fast.mkv'\n"));
  ffmpeg({"-f", "concat", "-i", (folder / "pieces.txt").string(), "-c", "copy", screen.string()});
  const struct {
    std::string name;
    fs::path recording;
    std::string rate;
  } cases[] = {
      {"the film: MPEG-4 part 2 in AVI at 2997/125, AC-3", film, "2997/125"},
      {"a phone's H.264 and AAC in MOV, turned a quarter", phone, "30/1"},
      {"a camera's MPEG-2 and MP2 in MPEG-TS at 25, starting late", camera, "25/1"},
      {"H.264 in MP4 at 30000/1001", ntsc, "30000/1001"},
      {"a screen recorder's H.264 whose rate varies from 24 to 60", screen, "60/1"},
  };
  const auto template_text = read_text(film_document);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto clips = folder / c.recording.stem() / "clips";
    fs::create_directories(clips);
    const auto spec = clips / "clip-01-9x16.spec.json";
    const auto document = replaced(replaced(template_text, "@MEDIA@", c.recording.string()), "@MUSIC@", music.string());
    ASSERT_TRUE(core::write_file_atomically(spec, document));
    const auto run = run_engine({"render", spec.string(), "--format", "json"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const auto video = clips / "clip-01-9x16.mp4";
    const auto picture = stream_of(video, "v"), sound = stream_of(video, "a");
    const auto slash = c.rate.find('/');
    const double frame = std::stod(c.rate.substr(slash + 1)) / std::stod(c.rate.substr(0, slash));
    EXPECT_EQ(picture.rate, c.rate);
    EXPECT_NEAR(picture.seconds, clip_seconds, frame + 0.001);
    EXPECT_NEAR(sound.seconds, clip_seconds, frame + 0.001);
    // The first piece, 0.26 s, is heard: the film's first word, the recordings' tone.
    EXPECT_GT(mean_level_db(video, 0.05, 0.15), -60);
  }
}

}  // namespace
}  // namespace quesk::engine_test
