#pragma once
// `quesk doctor`: the media tools and the models the engine uses.

#include <string>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "engine/run.h"

namespace quesk::engine {

struct DoctorReport {
  std::string ffmpeg_path;
  std::string ffprobe_path;
  std::string ffmpeg_version;
  std::string ffprobe_version;

  static const auto& record() {
    using D = DoctorReport;
    static const auto r = json::record<D>("DoctorReport",  //
                                          json::field("ffmpeg_path", &D::ffmpeg_path).or_default(),
                                          json::field("ffprobe_path", &D::ffprobe_path).or_default(),
                                          json::field("ffmpeg_version", &D::ffmpeg_version).or_default(),
                                          json::field("ffprobe_version", &D::ffprobe_version).or_default());
    return r;
  }
};

Result<DoctorReport> run_engine_doctor(const EngineSetup& setup);

// What one model the engine knows does on this computer: used for its role,
// or not, and why not.
struct ModelUse {
  std::string name;  // the engine's name, e.g. "large-v3"
  std::string role;  // "speech", "faces", "subjects", "alignment"
  bool present = false;
  bool in_use = false;
  bool loads = false;
  std::string fault;  // why it does not load or run; "" when it does

  friend bool operator==(const ModelUse&, const ModelUse&) = default;

  static const auto& record() {
    using M = ModelUse;
    static const auto r = json::record<M>(
        "ModelUse",  //
        json::field("name", &M::name), json::field("role", &M::role).or_default(),
        json::field("present", &M::present).or_value(false), json::field("in_use", &M::in_use).or_value(false),
        json::field("loads", &M::loads).or_value(false), json::field("fault", &M::fault).or_default());
    return r;
  }
};

// The `models` of the same doctor run, in the engine's order.
Result<std::vector<ModelUse>> run_engine_model_use(const EngineSetup& setup);

}  // namespace quesk::engine
