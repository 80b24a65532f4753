#pragma once
// Runs the built engine and makes test media with ffmpeg and espeak-ng.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/json.h"

namespace quesk::engine_test {

struct Run {
  int exit_code = -1;
  std::string out;
  std::string err;
  std::vector<std::string> err_lines() const;
  // The lines of a `--log-json` run, parsed.
  std::vector<json::Value> events() const;
  std::string last_err_line() const;
};

// Runs a program with an argument vector; `on_err_line` may stop it by returning false
// (the process group is then sent SIGTERM).
Run run_program(const std::vector<std::string>& argv, const std::function<bool(const std::string&)>& on_err_line = {});

Run run_engine(const std::vector<std::string>& args, const std::function<bool(const std::string&)>& on_err_line = {});
// The engine reading its models from `models_dir`.
Run run_engine_with_models(const std::filesystem::path& models_dir, const std::vector<std::string>& args);

// Runs a tool that must succeed (ffmpeg, espeak-ng).
void make(const std::vector<std::string>& argv);

json::Value read_json(const std::filesystem::path& path);
std::string read_text(const std::filesystem::path& path);

struct StreamFacts {
  int width = 0, height = 0;
  double duration_s = 0;
  double frame_rate = 0;
  std::string sample_aspect;
};
StreamFacts video_facts(const std::filesystem::path& file);

// Gray pixels of one frame at `seconds`, at 160x? size.
std::vector<unsigned char> frame_pixels(const std::filesystem::path& file, double seconds, int width, int height);

// A fresh folder of this test process.
std::filesystem::path temp_folder(const std::string& name);
// A folder shared by the test processes of one run of the suite (one parent,
// one engine build), filled once by `fill` under a lock.
std::filesystem::path shared_folder(const std::string& name,
                                    const std::function<void(const std::filesystem::path&)>& fill);

// Small stand-in files for the four models, written into `models_dir`. The first
// call also writes a model table naming their digests and points
// QUESK_MODEL_TABLE at it for this process, so that runs may start.
void install_test_models(const std::filesystem::path& models_dir);

}  // namespace quesk::engine_test

namespace quesk::engine_test {

// Runs ffmpeg with `args`, quietly and over any file it writes; it must succeed.
void ffmpeg(const std::vector<std::string>& args);

// Encodes what `inputs` (ffmpeg's inputs, filters and maps) give into `file`:
// H.264 at `preset` with AAC sound.
void encode(const std::vector<std::string>& inputs, const std::filesystem::path& file,
            const std::string& preset = "ultrafast");

// How a talk looks: its frame, and the face moving across it.
struct TalkLook {
  std::string size = "640x360";
  int rate = 25;
  int face_width = 260;
  std::string face_x = "100+80*sin(t)";  // an ffmpeg expression of t
  int face_y = 40;
  std::string preset = "ultrafast";
};

// A talk of `seconds`: a face moving over a plain background and a voice
// saying `spoken`, again and again to the end.
void make_talk(const std::filesystem::path& file, const std::string& spoken, int seconds, const TalkLook& look = {});
// The same with a voice already made, looped to the end.
void make_talk_from_voice(const std::filesystem::path& file, const std::filesystem::path& voice, int seconds,
                          const TalkLook& look = {});

// Where a voice is heard, in ms from the start of its sound, and what it says there.
struct SpokenStretch {
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::string text;
};

struct PausedPhrase {
  std::uint64_t pause_ms = 0;  // of silence before it
  std::string text;
};

// A voice whose every stretch is known: each phrase spoken by espeak-ng on its
// own, trimmed to what is heard, after its pause. Written to `wav`.
std::vector<SpokenStretch> speak_phrases(const std::filesystem::path& wav, const std::vector<PausedPhrase>& phrases);

// Made once per test program, in a temporary folder.
struct Media {
  std::filesystem::path folder;
  std::filesystem::path talk;    // 12 s, 640x360, a face moving over a plain background, spoken words
  std::filesystem::path silent;  // picture without sound
  std::filesystem::path short_clip;
  std::filesystem::path tone;   // sound without picture
  std::filesystem::path still;  // a picture
  std::filesystem::path text;   // not media at all
  std::filesystem::path noise;  // random bytes, which ffprobe reads as text art
  std::string spoken;           // what the voice says
};

const Media& media();

}  // namespace quesk::engine_test
