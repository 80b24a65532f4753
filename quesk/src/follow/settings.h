#pragma once
// The subject tracker's settings, shipped as the model file subject-tracker.onnx
// in the models folder: the tracker's knobs per kind of subject and the
// likeness below which a followed box counts as unsure or lost.

#include <filesystem>
#include <map>
#include <string>

namespace quesk::follow {

struct KindSettings {
  float psr_threshold = 0.035f;  // the tracker's own give-up point
  bool use_segmentation = true;
  float template_size = 200;
};

struct TrackerSettings {
  std::map<std::string, KindSettings, std::less<>> kinds;
  double unsure_below = 0.45;  // likeness to the anchored box, -1 to 1
  double lost_below = 0.2;

  // An unknown kind is followed as "object".
  KindSettings for_kind(std::string_view kind) const;

  // Throws Failure with a sentence when the file is missing or unreadable.
  static TrackerSettings read(const std::filesystem::path& models_dir);
};

}  // namespace quesk::follow
