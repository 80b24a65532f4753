/*
 * Makes a video of a face photo moving along a fixed path over a plain background, then a smaller
 * copy of that video, and tells where the face is at a given time. The path is written twice, as
 * C++ in face_at and as ffmpeg text in the overlay, so the two must change together, as must the
 * sizes.
 */
#include "face_walk.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "engine_support.h"

namespace quesk::engine_test {

namespace {

constexpr int width = 1280, height = 720;
constexpr int face_width = 200, face_height = 218;  // the crop of messi5.jpg below, scaled

}  // namespace

// At 0 s, x is 80 / 1280 = 0.0625 and y is 250 / 720, about 0.347. Nothing is clamped: after about
// 7.1 s the right edge passes 1.
FaceWalk::Area FaceWalk::face_at(double seconds) {
  return {(80 + 140 * seconds) / width, (250 + 60 * std::sin(seconds)) / height,
          static_cast<double>(face_width) / width, static_cast<double>(face_height) / height};
}

const FaceWalk& face_walk(int seconds) {
  static std::mutex mutex;
  static std::map<int, FaceWalk> made;
  const std::lock_guard lock(mutex);
  if (const auto found = made.find(seconds); found != made.end()) return found->second;
  const std::string name = "face-walk-" + std::to_string(seconds);
  const auto folder = shared_folder(name, [&](const std::filesystem::path& into) {
    const auto seconds_text = std::to_string(seconds);
    make({"ffmpeg",
          "-hide_banner",
          "-loglevel",
          "error",
          "-y",
          "-f",
          "lavfi",
          "-i",
          "color=c=0x406080:s=1280x720:r=25",
          "-loop",
          "1",
          "-i",
          "file:/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
          "-filter_complex",
          "[1:v]crop=110:120:190:35,scale=200:218[f];[0:v][f]overlay=x='80+140*t':y='250+60*sin(t)',format=yuv420p[v]",
          "-map",
          "[v]",
          "-t",
          seconds_text,
          "-c:v",
          "libx264",
          "-preset",
          "ultrafast",
          "file:" + (into / "recording.mp4").string()});
    make({"ffmpeg",
          "-hide_banner",
          "-loglevel",
          "error",
          "-y",
          "-i",
          "file:" + (into / "recording.mp4").string(),
          "-vf",
          "scale=-2:480,setsar=1",
          "-c:v",
          "libx264",
          "-preset",
          "veryfast",
          "-crf",
          "26",
          "-pix_fmt",
          "yuv420p",
          "-movflags",
          "+faststart",
          "file:" + (into / "proxy.mp4").string()});
  });
  // A map does not move its entries when it grows, so references returned earlier stay valid.
  return made[seconds] = {folder / "recording.mp4", folder / "proxy.mp4", static_cast<double>(seconds)};
}

}  // namespace quesk::engine_test
