#pragma once
// `quesk doctor`: the media tools the engine uses.

#include <string>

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

}  // namespace quesk::engine
