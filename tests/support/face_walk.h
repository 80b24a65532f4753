#pragma once
// A recording of a face walking across the picture, for the tests of
// following: 1280x720 at 25 frames a second, and its 480-line proxy as the
// analysis leaves it in a job's working folder.

#include <filesystem>

namespace quesk::engine_test {

struct FaceWalk {
  std::filesystem::path recording;
  std::filesystem::path proxy;
  double seconds = 0;
  static constexpr double rate = 25;

  // Where the face is at `seconds`, in fractions of the picture.
  struct Area {
    double x, y, width, height;
  };
  static Area face_at(double seconds);
};

// Made once per run of the suite for each length.
const FaceWalk& face_walk(int seconds);

}  // namespace quesk::engine_test
