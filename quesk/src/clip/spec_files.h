#pragma once
// A clip's spec document and the files that sit beside it, named by its stem:
// <job>/clips/<stem>.spec.json, <stem>.mp4, <stem>.jpg, <stem>.srt and
// <stem>.rendered.json; the job folder is the parent of the clips folder.

#include <filesystem>
#include <string>

#include "core/json.h"

namespace quesk::clip {

struct SpecFiles {
  std::filesystem::path spec;
  std::filesystem::path job;
  std::string stem;

  // Refuses a path that is not valid UTF-8 or does not end in ".spec.json".
  static SpecFiles of(const std::filesystem::path& spec);
  std::filesystem::path beside(std::string_view ending) const {
    return spec.parent_path() / (stem + std::string(ending));
  }
  std::filesystem::path video() const { return beside(".mp4"); }
  std::filesystem::path cover() const { return beside(".jpg"); }
  std::filesystem::path subtitles() const { return beside(".srt"); }
  std::filesystem::path rendered() const { return beside(".rendered.json"); }
};

// The spec document as read; a sentence for the user when it cannot be.
json::Value read_spec(const std::filesystem::path& spec);

// Whether the clip's file was made from a spec of this digest.
bool needs_render(const SpecFiles& files, const json::Value& spec);

}  // namespace quesk::clip
