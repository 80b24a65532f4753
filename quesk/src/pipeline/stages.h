#pragma once
// The eight stages: each runs, or is reused when the same inputs finished it before.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "records/job_state.h"
#include "records/pipeline.h"

namespace quesk::pipeline {

// A short stable digest of a text, as 16 hex digits.
std::string digest(std::string_view text);

class StageRunner {
 public:
  StageRunner(std::filesystem::path work_dir, std::string source_identity);

  // Runs `work` unless this stage finished before with the same `inputs` (and
  // all stages before it the same way) and its `outputs` are still there.
  void run(records::JobState stage, const std::string& inputs, const std::vector<std::filesystem::path>& outputs,
           const std::function<void()>& work);

  // The key of everything decided so far, for finer reuse inside a stage.
  const std::string& key() const { return key_; }
  const std::vector<records::StageTime>& times() const { return times_; }

 private:
  std::filesystem::path marks_;
  std::string key_;
  std::vector<records::StageTime> times_;
};

// Writes `bytes` into the work folder atomically; failure stops the run.
void write_work_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace quesk::pipeline
