#pragma once
// A test on folders of its own whose job context runs the real engine and
// keeps what is sent to the page, as "name payload" lines.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/jobs.h"
#include "temp_folder.h"

namespace quesk::editing {

class EngineContextTest : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    context_ = std::make_unique<jobs::JobContext>(
        jobs::JobContext{{root_, root_ / "library", {QUESK_ENGINE_PATH, {.jobs_dir = root_ / "jobs"}}, {}},
                         queue_,
                         jobs::WorkGate::create(),
                         [this](std::string_view name, std::string_view payload) -> Status {
                           sent_.push_back(std::string(name) + " " + std::string(payload));
                           return {};
                         }});
  }

  jobs::WakeChannel wake_;
  jobs::JobQueue queue_{wake_};
  std::unique_ptr<jobs::JobContext> context_;
  std::vector<std::string> sent_;
};

}  // namespace quesk::editing
