#pragma once
// What the engine says about itself: the media tools it uses, the models it
// knows, and the download of one model. Each call is a fresh engine run.

#include <string>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "engine/engine_run.h"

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

struct ModelStatus {
  std::string name;
  bool present = false;
  bool english_only = false;
  std::string approximate_size;
  std::string path;

  static const auto& record() {
    using M = ModelStatus;
    static const auto r = json::record<M>(
        "ModelStatus",  //
        json::field("name", &M::name), json::field("present", &M::present).or_value(false),
        json::field("english_only", &M::english_only).or_value(false),
        json::field("approximate_size", &M::approximate_size).or_default(), json::field("path", &M::path).or_default());
    return r;
  }
};

// `quesk doctor --format json`.
Result<DoctorReport> run_engine_doctor(const EngineSetup& setup);
// `quesk models list --format json`.
Result<std::vector<ModelStatus>> list_engine_models(const EngineSetup& setup);
// `quesk models pull <name> --format json`; the caller registers the work first.
Status pull_engine_model(const EngineSetup& setup, const std::string& name);

}  // namespace quesk::engine
