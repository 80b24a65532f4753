#pragma once
// The tools and folders the application names in the environment.

#include <filesystem>
#include <string>

namespace quesk::runtime {

struct Environment {
  std::string ffmpeg;  // a path, or a bare name looked up on PATH
  std::string ffprobe;
  std::filesystem::path models_dir;
  std::filesystem::path work_dir;
  std::filesystem::path presets_dir;
  std::filesystem::path fonts_dir;  // the caption typefaces the build puts beside the engine

  static Environment from_process();
};

}  // namespace quesk::runtime
