#pragma once
// `quesk models`: the models the engine knows, and the download of one.

#include <string>
#include <vector>

#include "core/json_record.h"
#include "core/result.h"
#include "engine/run.h"

namespace quesk::engine {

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

Result<std::vector<ModelStatus>> list_engine_models(const EngineSetup& setup);
// The caller registers the work first.
Status pull_engine_model(const EngineSetup& setup, const std::string& name);

}  // namespace quesk::engine
