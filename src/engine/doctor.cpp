/*
 * Runs the same `doctor` command for two questions, each call with its own run, and reads the JSON
 * answer into a different record: the tool paths and versions, or the models.
 */
#include "engine/doctor.h"

namespace quesk::engine {

Result<DoctorReport> run_engine_doctor(const EngineSetup& setup) {
  return EngineRun(setup, {"doctor", "--format", "json"}).read_answer<DoctorReport>();
}

namespace {

// Reads `models` alone, so run_engine_model_use needs nothing of DoctorReport.
struct DoctorModels {
  std::vector<ModelUse> models;

  static const auto& record() {
    static const auto r =
        json::record<DoctorModels>("DoctorModels", json::field("models", &DoctorModels::models).or_default());
    return r;
  }
};

}  // namespace

Result<std::vector<ModelUse>> run_engine_model_use(const EngineSetup& setup) {
  auto answer = EngineRun(setup, {"doctor", "--format", "json"}).read_answer<DoctorModels>();
  if (!answer) return Error{answer.error()};
  return std::move(answer->models);
}

}  // namespace quesk::engine
