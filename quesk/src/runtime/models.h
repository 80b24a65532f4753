#pragma once
// The models the engine knows: where each lives and whether it is on disk.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/environment.h"

namespace quesk::runtime {

struct Model {
  std::string name;
  std::string role;  // "speech" or "faces"
  bool english_only = false;
  std::filesystem::path path;
  std::uint64_t expected_bytes = 0;  // for the size shown while it is missing
  bool in_use = false;               // what a run reads for its role
  bool loads = false;                // read whole, or taken by its runtime
  std::string why;                   // why it is used or not
  std::string fault;                 // why it does not load or run, "" when it does
  bool present() const;
};

// In order: the speech models, then the face detectors.
std::vector<Model> model_table(const Environment& env);

std::filesystem::path pocketsphinx_model_dir();
std::filesystem::path face_cascade_path();
std::filesystem::path face_detector_onnx(const Environment& env);

// "3.1 GB", "45 MB"...
std::string size_text(std::uint64_t bytes);

}  // namespace quesk::runtime
