#include "pipeline/model_report.h"

#include <algorithm>
#include <optional>

#include <opencv2/core/version.hpp>

#include "pipeline/analysis.h"
#include "pipeline/whisper_recogniser.h"

namespace quesk::pipeline {
namespace {

// The name must be in the table. The reference points into the vector, so the table must not grow
// or be reordered while one is held.
runtime::Model& named(std::vector<runtime::Model>& table, std::string_view name) {
  return *std::find_if(table.begin(), table.end(), [&](const runtime::Model& m) { return m.name == name; });
}

std::string reason_of(const std::optional<std::string>& fault, const std::filesystem::path& path) {
  return fault ? fault_reason(*fault, path) : std::string();
}

// A preferred model over its packaged stand-in: the first when it loads.
void choose(runtime::Model& preferred, runtime::Model& packaged, const std::optional<std::string>& fault,
            const std::string& stand_in_role) {
  preferred.fault = reason_of(fault, preferred.path);
  // A missing model is never tried and so has no fault either; presence has to be checked as well.
  preferred.loads = preferred.present() && !fault;
  preferred.in_use = preferred.loads;
  packaged.loads = packaged.present();
  packaged.in_use = !preferred.in_use;
  if (preferred.in_use)
    preferred.why = "used";
  else
    preferred.why = "not used: " + (fault ? "it does not load: " + *fault : std::string("it is not installed"));
  packaged.why = packaged.in_use ? "used " + stand_in_role + ", because " + preferred.name + " " +
                                       (preferred.present() ? "does not load" : "is not installed")
                                 : "not used: " + preferred.name + " is used";
}

}  // namespace

// Cuts each mention of the model's path out of the fault, so "cannot read: /m/a.bin" becomes
// "cannot read". The form with the colon goes first, as the shorter one would match inside it and
// leave the colon behind.
std::string fault_reason(const std::string& fault, const std::filesystem::path& model) {
  std::string reason = fault;
  for (const auto& with_path : {": " + model.string(), " " + model.string()})
    for (auto at = reason.find(with_path); at != std::string::npos; at = reason.find(with_path))
      reason.erase(at, with_path.size());
  return reason;
}

std::vector<runtime::Model> assess_models(const runtime::Environment& env) {
  auto table = runtime::model_table(env);
  auto& whisper = named(table, "large-v3");
  choose(whisper, named(table, "pocketsphinx-en-us"),
         whisper.present() ? whisper_model_fault(whisper.path) : std::nullopt, "for English speech only");
  auto& face = named(table, "face-detector");
  choose(face, named(table, "face-cascade"), face.present() ? face_detector_fault(face.path) : std::nullopt,
         "for faces");

  // The published detection graph ends in NonMaxSuppression, a layer OpenCV's
  // dnn lacks, and the aligner's word times would only replace Whisper's own.
  const auto unused = [](runtime::Model& model, const std::string& instead) {
    // Tried even though it stays unused, so that the report can tell whether it would load.
    const auto fault = model.present() ? onnx_import_fault(model.path) : std::nullopt;
    model.fault = reason_of(fault, model.path);
    model.loads = model.present() && !fault;
    model.why = "not used: " + instead +
                (!model.present() ? "; it is not installed"
                 : fault          ? "; OpenCV " CV_VERSION " cannot run it: " + *fault
                                  : "");
  };
  unused(named(table, "subject-detector"), "subjects are the faces found");
  unused(named(table, "word-aligner"), "word times come from the recogniser");
  return table;
}

}  // namespace quesk::pipeline
