/*
 * Lists the models with their expected sizes, at paths under the environment's models directory or
 * under directories compiled in through macros, and words byte counts for people. The table leaves
 * `in_use`, `loads`, `why` and `fault` at their defaults.
 */
#include "runtime/models.h"

#include <cmath>
#include <system_error>

#include "core/json.h"

namespace quesk::runtime {

std::filesystem::path pocketsphinx_model_dir() { return std::filesystem::path(QUESK_POCKETSPHINX_MODEL_DIR) / "en-us"; }

std::filesystem::path face_cascade_path() {
  return std::filesystem::path(QUESK_OPENCV_DATA_DIR) / "haarcascades" / "haarcascade_frontalface_alt2.xml";
}

std::filesystem::path face_detector_onnx(const Environment& env) { return env.models_dir / "face-detector.onnx"; }

// The error-code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool Model::present() const {
  std::error_code error;
  return !path.empty() && std::filesystem::exists(path, error);
}

// Units are decimal: 3'095'033'483 bytes are 3095.03 MB, which round to 31 tenths, so 3.1 GB.
// Anything under 1 kB, zero included, shows as 1 kB.
std::string size_text(std::uint64_t bytes) {
  const double mb = static_cast<double>(bytes) / 1e6;
  if (mb >= 1000) return json::format_float(std::round(mb / 100.0) / 10.0) + " GB";
  if (mb >= 1) return json::format_float(std::round(mb)) + " MB";
  return json::format_float(std::max(1.0, std::round(static_cast<double>(bytes) / 1e3))) + " kB";
}

std::vector<Model> model_table(const Environment& env) {
  return {
      {"large-v3", "speech", false, env.models_dir / "ggml-large-v3.bin", 3'095'033'483},
      {"pocketsphinx-en-us", "speech", true, pocketsphinx_model_dir(), 48'000'000},
      {"face-detector", "faces", false, face_detector_onnx(env), 1'270'000},
      {"face-cascade", "faces", false, face_cascade_path(), 540'000},
      {"subject-detector", "subjects", false, env.models_dir / "subject-detector.onnx", 28'000'000},
      {"word-aligner", "alignment", true, env.models_dir / "word-aligner.onnx", 378'000'000},
  };
}

}  // namespace quesk::runtime
