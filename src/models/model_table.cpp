/*
 * Supplies the table of model files and the digests they must match. The built-in table is the
 * default, and the environment can name a JSON file that replaces it. The first call to
 * model_table chooses between the two and keeps the outcome, so later callers share one table or
 * one error. A replacement passes through load_model_table, which compares its names and their
 * order with the built-in ones, so a lookup by name works with either table.
 */
#include "models/models.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/files.h"
#include "core/log.h"

namespace quesk::models {

const ModelTable MODEL_FILES = {{
    {"ggml-large-v3.bin",
     "https://huggingface.co/ggerganov/whisper.cpp/resolve/5359861c739e955e79d9a303bcbc70fb988958b1/"
     "ggml-large-v3.bin",
     "64d182b440b98d5203c4f9bd541544d84c605196c4f7b845dfa11fb23594d1e2"},
    {"face-detector.onnx",
     "https://github.com/onnx/models/raw/main/validated/vision/body_analysis/ultraface/models/version-RFB-320.onnx",
     "34cd7e60aeff28744c657de7a3dc64e872d506741de66987f3426f2b79f88017"},
    {"subject-detector.onnx",
     "https://huggingface.co/onnxmodelzoo/ssd_mobilenet_v1_12/resolve/019281f3fcb151a90e491f3b2f0273f9f31bd6be/"
     "ssd_mobilenet_v1_12.onnx",
     "b8fba5e404077d4048d27fcd1667e85e27e192eb9bf51e696c46a3acd7d21058"},
    {"word-aligner.onnx",
     "https://huggingface.co/Xenova/wav2vec2-base-960h/resolve/a19f851b3d42865797e410752b4c570c871e4825/onnx/"
     "model.onnx",
     "e46614273f03ff4b87923a965e417fa72004825522cb007c9c25633b8475490d"},
}};

namespace {

constexpr std::string_view log_target = "quesk_desktop::models";

// "ggml-large-v3.bin, face-detector.onnx, subject-detector.onnx and word-aligner.onnx"
std::string built_in_names() {
  std::string names;
  for (std::size_t i = 0; i < MODEL_FILES.size(); ++i) {
    // The last name is joined with "and", the earlier ones with a comma: of four names, i = 1 and
    // 2 add ", " and i = 3 adds " and ".
    if (i > 0) names += i + 1 == MODEL_FILES.size() ? " and " : ", ";
    names += MODEL_FILES[i].name;
  }
  return names;
}

// Compares the names alone; a replacement may bring its own URLs and digests.
bool has_built_in_names(const std::vector<ModelFile>& models) {
  if (models.size() != MODEL_FILES.size()) return false;
  for (std::size_t i = 0; i < models.size(); ++i) {
    if (models[i].name != MODEL_FILES[i].name) return false;
  }
  return true;
}

}  // namespace

Result<ModelTable> load_model_table(const std::filesystem::path& path) {
  const auto text = core::read_file(path);
  if (!text) return Error{"The model table could not be read: " + text.error() + "."};
  const auto unusable = [&](const std::string& reason) {
    return Error{"The model table in " + path.string() + " could not be used: " + reason + "."};
  };
  const auto models = json::read_from_bytes<std::vector<ModelFile>>(*text);
  if (!models) return unusable(models.error());
  if (!has_built_in_names(*models)) {
    return unusable("it must list the models " + built_in_names() + ", in this order");
  }
  // The name check has already proved the list as long as the array, so the copy fills each slot
  // and cannot run past the end.
  ModelTable table;
  std::copy(models->begin(), models->end(), table.begin());
  return table;
}

const Result<ModelTable>& model_table() {
  // Initialised once even when threads race to call it first; a later change of the variable has
  // no effect.
  static const Result<ModelTable> table = []() -> Result<ModelTable> {
    const char* override_path = std::getenv("QUESK_MODEL_TABLE");
    if (override_path == nullptr || *override_path == '\0') return MODEL_FILES;
    auto loaded = load_model_table(override_path);
    if (!loaded) {
      core::log_warn(log_target, "the model table named by QUESK_MODEL_TABLE is not used",
                     {{"path", override_path}, {"error", loaded.error()}});
    }
    // A failed load is kept as the answer too, with no fall back to the built-in table.
    return loaded;
  }();
  return table;
}

}  // namespace quesk::models
