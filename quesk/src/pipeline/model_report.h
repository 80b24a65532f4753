#pragma once
// Which of the models a run will use, and why: each file is checked as the
// stages check it before a run, without running a model.

#include <vector>

#include "runtime/models.h"

namespace quesk::pipeline {

std::vector<runtime::Model> assess_models(const runtime::Environment& env);

}  // namespace quesk::pipeline
